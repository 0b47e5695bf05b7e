// RSA key pairs, checked against the `openssl` command as an independent
// implementation of PEM and OAEP.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "orvel/supports/crypto/openssl_asymmetric_cipher.hpp"
#include "tests/support/glib_log_capture.hpp"
#include "tests/support/temp_dir.hpp"

namespace Tolvane::Orvel::Supports::Crypto {
namespace {

using Contracts::Crypto::Bytes;
using Testing::read_text;
using Testing::TempDir;
using Testing::write_text;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Runs the openssl command with `input` on its standard input (a file);
// returns its standard output, or nothing when it failed.
std::optional<std::string> openssl(const TempDir& dir, std::vector<std::string> arguments, const std::string& input) {
  write_text(dir.file("stdin"), input);
  arguments.insert(arguments.begin(), "openssl");
  arguments.push_back("-in");
  arguments.push_back(dir.file("stdin"));
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gint status = 0;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr,
                    &out, nullptr, &status, nullptr)) {
    return std::nullopt;
  }
  Core::GCharPtr owned(out);
  if (!g_spawn_check_wait_status(status, nullptr)) {
    return std::nullopt;
  }
  // Text output only: binary results go to a file ("-out").
  return std::string(out);
}

class AsymmetricCipher : public ::testing::Test {
 protected:
  // One key pair for the whole suite: making one takes a while.
  static void SetUpTestSuite() {
    s_cipher = OpenSSLAsymmetricCipher::create();
    ASSERT_TRUE(s_cipher->initialize().has_value());
  }
  static void TearDownTestSuite() { s_cipher.reset(); }

  static inline OpenSSLAsymmetricCipherPtr s_cipher;
  TempDir m_dir;
};

TEST_F(AsymmetricCipher, SavesTheKeyPairAsPemTextsEndingInAZeroByte) {
  auto pems = s_cipher->save_key();
  ASSERT_TRUE(pems.has_value());
  ASSERT_FALSE(pems->public_key.empty());
  ASSERT_FALSE(pems->private_key.empty());
  EXPECT_EQ(pems->public_key.back(), 0);
  EXPECT_EQ(pems->private_key.back(), 0);
  EXPECT_EQ(text_of(pems->public_key).rfind("-----BEGIN PUBLIC KEY-----\n", 0), 0u);
  EXPECT_EQ(text_of(pems->private_key).rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u) << "unencrypted PKCS#8";
  EXPECT_TRUE(s_cipher->is_generated());
  EXPECT_TRUE(s_cipher->sign().empty());
}

TEST_F(AsymmetricCipher, KeyFilesArePrivateAndWorkWithTheOpensslCommand) {
  const std::string public_file = m_dir.file("public.pem");
  const std::string private_file = m_dir.file("private.pem");
  ASSERT_TRUE(s_cipher->save_key_file(public_file, private_file).has_value());
  struct stat info {};
  ASSERT_EQ(::stat(private_file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string private_pem = read_text(private_file);
  EXPECT_EQ(private_pem.find('\0'), std::string::npos) << "the zero byte is not written";
  EXPECT_EQ(private_pem, text_of(s_cipher->save_key()->private_key).substr(0, private_pem.size()));

  // Ours encrypts, the command decrypts.
  auto encrypted = s_cipher->encrypt(bytes_of("for your eyes only"));
  ASSERT_TRUE(encrypted.has_value());
  EXPECT_EQ(encrypted->size(), 256u);
  auto opened = openssl(m_dir, {"pkeyutl", "-decrypt", "-inkey", private_file, "-pkeyopt", "rsa_padding_mode:oaep"},
                        text_of(*encrypted));
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(*opened, "for your eyes only");

  // The command encrypts with the saved public key, a loaded private key decrypts.
  const std::string cipher_file = m_dir.file("cipher.bin");
  auto sealed = openssl(m_dir,
                        {"pkeyutl", "-encrypt", "-pubin", "-inkey", public_file, "-pkeyopt", "rsa_padding_mode:oaep",
                         "-out", cipher_file},
                        "from the command");
  ASSERT_TRUE(sealed.has_value());
  auto reader = OpenSSLAsymmetricCipher::create();
  testing::internal::CaptureStdout();
  ASSERT_TRUE(reader->load_private_key(private_file).has_value());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "loading a key never prints it";
  EXPECT_FALSE(reader->is_generated());
  const std::string cipher_text = read_text(cipher_file);
  auto plain = reader->decrypt(bytes_of(cipher_text));
  ASSERT_TRUE(plain.has_value()) << plain.error().message;
  EXPECT_EQ(text_of(*plain), "from the command");
}

TEST_F(AsymmetricCipher, APublicKeyAloneEncryptsButCannotDecrypt) {
  const std::string public_file = m_dir.file("public.pem");
  ASSERT_TRUE(s_cipher->save_key_file(public_file, m_dir.file("private.pem")).has_value());
  auto sender = OpenSSLAsymmetricCipher::create();
  ASSERT_TRUE(sender->load_public_key(public_file).has_value());
  auto encrypted = sender->encrypt(bytes_of("x"));
  ASSERT_TRUE(encrypted.has_value());
  auto back = s_cipher->decrypt(*encrypted);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(text_of(*back), "x");
  auto refused = sender->decrypt(*encrypted);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().domain, "Crypto");
}

TEST_F(AsymmetricCipher, FailedLoadsDropTheKey) {
  auto cipher = OpenSSLAsymmetricCipher::create();
  ASSERT_TRUE(cipher->initialize().has_value());
  auto missing = cipher->load_private_key(m_dir.file("missing.pem"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), (Core::Error{"Crypto", -1, "Failed to load private key."}));
  auto without_key = cipher->encrypt(bytes_of("x"));
  ASSERT_FALSE(without_key.has_value());
  EXPECT_EQ(without_key.error(), (Core::Error{"Crypto", -1, "Failed to create public key context."}));

  // A pass-phrase-protected key is refused rather than asked for on the terminal.
  const std::string private_file = m_dir.file("private.pem");
  ASSERT_TRUE(s_cipher->save_key_file(m_dir.file("public.pem"), private_file).has_value());
  const std::string protected_file = m_dir.file("protected.pem");
  ASSERT_TRUE(openssl(m_dir, {"pkey", "-aes256", "-passout", "pass:x", "-out", protected_file}, read_text(private_file))
                  .has_value());
  auto locked = cipher->load_private_key(protected_file);
  ASSERT_FALSE(locked.has_value());
  EXPECT_EQ(locked.error().message, "Failed to load private key.");

  write_text(m_dir.file("garbage.pem"), "-----BEGIN PUBLIC KEY-----\nnope\n-----END PUBLIC KEY-----\n");
  EXPECT_EQ(cipher->load_public_key(m_dir.file("garbage.pem")).error().message, "Failed to load public key.");

  Testing::GLibLogCapture log;
  EXPECT_FALSE(s_cipher->save_key_file(std::nullopt, private_file).has_value());
  EXPECT_TRUE(log.has_critical("public_key != NULL"));
}

}  // namespace
}  // namespace Tolvane::Orvel::Supports::Crypto
