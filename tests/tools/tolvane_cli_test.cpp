// The tolvane command, run as its users run it: arguments in, text and an exit
// code out, with its own folders under a temporary home.

#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "tests/support/temp_dir.hpp"

namespace {

struct Outcome {
  int exit_code = -1;
  std::string out;
  std::string err;
};

class TolvaneCli : public ::testing::Test {
 protected:
  Outcome tolvane(std::vector<std::string> arguments, const std::string& input = "",
              std::vector<std::pair<std::string, std::string>> extra_environment = {}) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(TOLVANE_BINARY));
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    gchar** envp = g_get_environ();
    envp = g_environ_setenv(envp, "XDG_STATE_HOME", m_home.file("state").c_str(), TRUE);
    envp = g_environ_setenv(envp, "XDG_CONFIG_HOME", m_home.file("config").c_str(), TRUE);
    envp = g_environ_setenv(envp, "XDG_DATA_HOME", m_home.file("data").c_str(), TRUE);
    envp = g_environ_unsetenv(envp, "TOLVANE_KEY");
    envp = g_environ_unsetenv(envp, "TOLVANE_PASSWORD");
    for (const auto& [name, value] : extra_environment) {
      envp = g_environ_setenv(envp, name.c_str(), value.c_str(), TRUE);
    }
    const std::string input_file = m_home.file("stdin.txt");
    Tolvane::Testing::write_text(input_file, input);
    // Standard input comes from a file through a shell-free redirection: run
    // the program with its input file descriptor set by a child setup.
    Outcome run;
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    struct Setup {
      static void redirect(gpointer file) {
        FILE* in = std::fopen(static_cast<const char*>(file), "rb");
        if (in != nullptr) {
          dup2(fileno(in), 0);
        }
      }
    };
    const gboolean ran = g_spawn_sync(nullptr, argv.data(), envp, G_SPAWN_DEFAULT, Setup::redirect,
                                      const_cast<char*>(input_file.c_str()), &out, &err, &status, &error);
    g_strfreev(envp);
    EXPECT_TRUE(ran) << (error != nullptr ? error->message : "");
    g_clear_error(&error);
    run.out = out != nullptr ? out : "";
    run.err = err != nullptr ? err : "";
    g_free(out);
    g_free(err);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  std::string database() {
    const std::string path = m_home.file("t.db");
    if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
      Outcome made = tolvane({"script", path, "--create"},
                         "CREATE TABLE t(id INTEGER, name TEXT, price REAL, data BLOB);"
                         "INSERT INTO t VALUES (1, 'O''Brien', 1.5, x'00ff'), (2, NULL, 0.1, NULL),"
                         " (3, 'tab\there', 2, 'x');");
      EXPECT_EQ(made.exit_code, 0) << made.err;
    }
    return path;
  }

  Tolvane::Testing::TempDir m_home;
};

TEST_F(TolvaneCli, QueryPrintsAnAlignedTableAndCountsOnStandardError) {
  const std::string db = database();
  Outcome run = tolvane({"query", db, "SELECT id, name, price, data FROM t ORDER BY id"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out,
            "id  name       price  data\n"
            "--  ---------  -----  -------\n"
            " 1  O'Brien      1.5  x'00FF'\n"
            " 2  NULL         0.1  NULL\n"
            " 3  tab\\there      2  x\n");
  EXPECT_NE(run.err.find("3 rows in "), std::string::npos) << run.err;
}

TEST_F(TolvaneCli, MachineFormatsKeepEveryValue) {
  const std::string db = database();
  Outcome tsv = tolvane({"query", db, "SELECT name, price, data FROM t ORDER BY id", "--format", "tsv"});
  ASSERT_EQ(tsv.exit_code, 0) << tsv.err;
  EXPECT_EQ(tsv.out, "name\tprice\tdata\nO'Brien\t1.5\t\\\\x00FF\n\\N\t0.1\t\\N\ntab\\there\t2\tx\n");
  Outcome json = tolvane({"query", db, "SELECT id, name, data, 1 AS id FROM t WHERE id < 3 ORDER BY id", "--format",
                      "json-lines"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(json.out, "{\"id\":1,\"name\":\"O'Brien\",\"data\":\"AP8=\",\"id:2\":1}\n"
                      "{\"id\":2,\"name\":null,\"data\":null,\"id:2\":1}\n");
}

TEST_F(TolvaneCli, FailuresGiveOneLineAndTheirExitCode) {
  const std::string db = database();
  Outcome missing = tolvane({"query", m_home.file("nowhere.db"), "SELECT 1"});
  EXPECT_EQ(missing.exit_code, 3);
  EXPECT_NE(missing.err.find("no database file at"), std::string::npos) << missing.err;
  EXPECT_FALSE(g_file_test(m_home.file("nowhere.db").c_str(), G_FILE_TEST_EXISTS)) << "no empty database made";

  Outcome syntax = tolvane({"query", db, "SELEC 1"});
  EXPECT_EQ(syntax.exit_code, 1);
  EXPECT_NE(syntax.err.find("syntax error"), std::string::npos) << syntax.err;
  EXPECT_NE(syntax.err.find("(code 1)"), std::string::npos) << syntax.err;

  Tolvane::Testing::write_text(m_home.file("text.db"), "this is not a database, only text\n");
  Outcome not_a_database = tolvane({"query", m_home.file("text.db"), "SELECT 1"});
  EXPECT_EQ(not_a_database.exit_code, 3);
  EXPECT_NE(not_a_database.err.find("(code 26)"), std::string::npos) << not_a_database.err;

  EXPECT_EQ(tolvane({"query", db}).exit_code, 2);
  EXPECT_EQ(tolvane({"nonsense"}).exit_code, 2);
}

TEST_F(TolvaneCli, ScriptReportsEveryStatementAndFailsWhenOneFailed) {
  const std::string db = database();
  Outcome run = tolvane({"script", db}, "SELECT count(*) AS n FROM t; UPDATE t SET price = 3 WHERE id > 1; "
                                    "INSERT INTO nope VALUES (1); -- done\n");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out,
            "[1] 1 row\nn\n-\n3\n"
            "[2] 2 rows changed\n"
            "[3] error 1: no such table: nope\n"
            "[4] no statement\n");
  EXPECT_NE(run.err.find("1 of 4 statements failed"), std::string::npos) << run.err;

  Tolvane::Testing::write_text(m_home.file("ok.sql"), "UPDATE t SET price = 4 WHERE id = 1;");
  Outcome from_file = tolvane({"script", db, m_home.file("ok.sql")});
  EXPECT_EQ(from_file.exit_code, 0) << from_file.err;
  EXPECT_EQ(from_file.out, "[1] 1 row changed\n");
  EXPECT_EQ(tolvane({"script", db, m_home.file("missing.sql")}).exit_code, 5);
}

TEST_F(TolvaneCli, EncryptedDatabasesNeedTheirKey) {
  const std::string db = m_home.file("secret.db");
  ASSERT_EQ(tolvane({"script", db, "--create", "--key", "k3y"}, "CREATE TABLE s(v); INSERT INTO s VALUES ('x');")
                .exit_code,
            0);
  EXPECT_EQ(tolvane({"query", db, "SELECT v FROM s"}).exit_code, 3);
  Outcome keyed = tolvane({"query", db, "SELECT v FROM s", "--format", "tsv"}, "", {{"TOLVANE_KEY", "k3y"}});
  EXPECT_EQ(keyed.exit_code, 0) << keyed.err;
  EXPECT_EQ(keyed.out, "v\nx\n");
  EXPECT_EQ(tolvane({"query", db, "SELECT 1", "--key", "a;b"}).exit_code, 2);
}

TEST_F(TolvaneCli, ProfilesAreSavedPrivatelyAndNeverShowSecrets) {
  const std::string db = database();
  Outcome added = tolvane({"profile", "add", "shop", db, "--key", "s3cret", "--group", "work"});
  ASSERT_EQ(added.exit_code, 0) << added.err;
  Outcome shown = tolvane({"profile", "show", "shop"});
  EXPECT_EQ(shown.exit_code, 0);
  EXPECT_EQ(shown.out.find("s3cret"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("key         (set)"), std::string::npos) << shown.out;
  EXPECT_NE(tolvane({"profile", "list"}).out.find("work/shop\t"), std::string::npos);

  GStatBuf info;
  ASSERT_EQ(g_stat(m_home.file("config/tolvane/servers.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);

  EXPECT_EQ(tolvane({"profile", "add", "shop", db}).exit_code, 4) << "titles are unique";
  EXPECT_EQ(tolvane({"profile", "show", "nobody"}).exit_code, 4);
  EXPECT_EQ(tolvane({"profile", "remove", "shop"}).exit_code, 0);
  EXPECT_NE(tolvane({"profile", "list"}).out.find("no saved profiles"), std::string::npos);
}

TEST_F(TolvaneCli, ASavedProfileOpensByTitle) {
  const std::string db = database();
  ASSERT_EQ(tolvane({"profile", "add", "mine", db}).exit_code, 0);
  Outcome run = tolvane({"query", "mine", "SELECT count(*) AS n FROM t", "--format", "tsv"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "n\n3\n");
}

TEST_F(TolvaneCli, FormatLaysOutAndMinifiesSql) {
  Outcome pretty = tolvane({"format"}, "select a, b from t where x = 1 and y = 2\n");
  EXPECT_EQ(pretty.exit_code, 0);
  EXPECT_EQ(pretty.out, "SELECT a,\n         b\nFROM t\nWHERE x = 1\n        AND y = 2\n");
  Outcome small = tolvane({"format", "--minify"}, "SELECT  a ,\n b FROM t ( x )");
  EXPECT_EQ(small.out, "SELECT a , b FROM t( x)\n");
}

TEST_F(TolvaneCli, DemoBuildsItsDatabaseAndTours) {
  Outcome run = tolvane({"demo", "--dir", m_home.file("demo")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(g_file_test(m_home.file("demo/demo.db").c_str(), G_FILE_TEST_EXISTS));
  EXPECT_NE(run.out.find("file is not a database (code 26)"), std::string::npos);
  EXPECT_NE(run.out.find("opened with the key: only with the key"), std::string::npos);
  Outcome count = tolvane({"query", m_home.file("demo/demo.db"), "SELECT count(*) FROM orders", "--format", "tsv"});
  EXPECT_EQ(count.out, "count(*)\n2000\n");
}

// Every file under `folder`, recursively, with its content.
std::map<std::string, std::string> files_under(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
    if (entry.is_regular_file()) {
      files[entry.path().string()] = Tolvane::Testing::read_text(entry.path().string());
    }
  }
  return files;
}

unsigned mode_of(const std::string& file) {
  GStatBuf info;
  return g_stat(file.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

TEST_F(TolvaneCli, SavedSecretsAreEncryptedAndNeverLeaveInClear) {
  const std::string db = m_home.file("vault.db");
  ASSERT_EQ(tolvane({"script", db, "--create", "--key", "k3y-Secret"}, "CREATE TABLE s(v); INSERT INTO s VALUES (1);")
                .exit_code,
            0);
  Outcome added = tolvane({"profile", "add", "vault", db, "--group", "work", "--org", "acme", "--user", "bob"}, "",
                          {{"TOLVANE_KEY", "k3y-Secret"}, {"TOLVANE_PASSWORD", "hunter2-Secret"}});
  ASSERT_EQ(added.exit_code, 0) << added.err;
  const std::string profiles = m_home.file("config/tolvane/servers.json");
  const std::string stored = Tolvane::Testing::read_text(profiles);
  EXPECT_EQ(stored.find("k3y-Secret"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("hunter2-Secret"), std::string::npos) << stored;
  EXPECT_NE(stored.find("\"options\" : \"PASSWORD="), std::string::npos) << stored;
  EXPECT_EQ(mode_of(profiles), 0600u);

  for (const std::string name : {"vault", "acme/work/vault"}) {
    Outcome run = tolvane({"query", name, "SELECT v FROM s", "--format", "tsv"});
    EXPECT_EQ(run.exit_code, 0) << name << ": " << run.err;
    EXPECT_EQ(run.out, "v\n1\n") << name;
  }
  Outcome list = tolvane({"profile", "list"});
  EXPECT_EQ(list.out.rfind("acme/work/vault\t", 0), 0u) << list.out;
  Outcome shown = tolvane({"profile", "show", "acme/work/vault"});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_NE(shown.out.find("options     \nkey         (set)\nuser        bob\npassword    (set)\n"), std::string::npos)
      << shown.out;

  // Nothing in clear anywhere: profile folder, logs (also with -v), output.
  Outcome verbose = tolvane({"-v", "query", "vault", "SELECT 1"});
  for (const Outcome& outcome : {added, list, shown, verbose}) {
    EXPECT_EQ(outcome.out.find("k3y-Secret"), std::string::npos);
    EXPECT_EQ(outcome.err.find("k3y-Secret"), std::string::npos);
  }
  for (const auto& [file, content] : files_under(m_home.path())) {
    if (file != db && file.find("stdin") == std::string::npos) {
      EXPECT_EQ(content.find("hunter2-Secret"), std::string::npos) << file;
      EXPECT_EQ(content.find("k3y-Secret"), std::string::npos) << file;
    }
  }
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(m_home.file("config/tolvane"))) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"servers.json", "servers.json.lock"})) << "no temporary left behind";

  EXPECT_EQ(tolvane({"profile", "remove", "acme/work/vault"}).exit_code, 0);
  EXPECT_EQ(tolvane({"profile", "show", "vault"}).exit_code, 4);
}

TEST_F(TolvaneCli, OlderProfileFilesWithClearSecretsOpenAndAreSealed) {
  const std::string db = m_home.file("old.db");
  ASSERT_EQ(tolvane({"script", db, "--create", "--key", "oldkey"}, "CREATE TABLE s(v); INSERT INTO s VALUES (2);")
                .exit_code,
            0);
  const std::string profiles = m_home.file("config/tolvane/servers.json");
  g_mkdir_with_parents(m_home.file("config/tolvane").c_str(), 0700);
  Tolvane::Testing::write_text(profiles, R"({"servers": [{"uuid": "U1", "provider": "SQLite", "title": "old",)"
                                         R"( "filename": ")" + db + R"(", "options": "PASSWORD=oldkey",)"
                                         R"( "password": "plain-pass"}]})");
  Outcome run = tolvane({"query", "old", "SELECT v FROM s", "--format", "tsv"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "v\n2\n");
  const std::string sealed = Tolvane::Testing::read_text(profiles);
  EXPECT_EQ(sealed.find("oldkey"), std::string::npos) << sealed;
  EXPECT_EQ(sealed.find("plain-pass"), std::string::npos) << sealed;
  EXPECT_EQ(mode_of(profiles), 0600u);
  Outcome again = tolvane({"query", "old", "SELECT v FROM s", "--format", "tsv"});
  EXPECT_EQ(again.out, "v\n2\n") << again.err;
}

TEST_F(TolvaneCli, ProfilesAddedByManyProcessesAtOnceAreAllKept) {
  const std::string db = database();
  constexpr int kProcesses = 8;
  for (int round = 0; round < 2; ++round) {
    std::vector<std::thread> adders;
    std::vector<int> codes(kProcesses, -1);
    for (int i = 0; i < kProcesses; ++i) {
      adders.emplace_back([this, &codes, &db, round, i] {
        codes[i] = tolvane({"profile", "add", "p" + std::to_string(round) + "-" + std::to_string(i), db, "--key",
                            "k" + std::to_string(i)})
                       .exit_code;
      });
    }
    for (std::thread& adder : adders) {
      adder.join();
    }
    EXPECT_EQ(codes, std::vector<int>(kProcesses, 0)) << "round " << round;
  }
  Outcome list = tolvane({"profile", "list"});
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < kProcesses; ++i) {
      const std::string title = "p" + std::to_string(round) + "-" + std::to_string(i);
      EXPECT_NE(list.out.find(title + "\t"), std::string::npos) << title << " lost:\n" << list.out;
    }
  }
}

TEST_F(TolvaneCli, AProfileFileNestedTooDeepIsRefused) {
  g_mkdir_with_parents(m_home.file("config/tolvane").c_str(), 0700);
  Tolvane::Testing::write_text(m_home.file("config/tolvane/servers.json"),
                               std::string(100000, '[') + std::string(100000, ']'));
  Outcome run = tolvane({"profile", "list"});
  EXPECT_EQ(run.exit_code, 4);
  EXPECT_NE(run.err.find("nested deeper than 512"), std::string::npos) << run.err;
}

TEST_F(TolvaneCli, SettingsAreShownChangedAndKeptPrivate) {
  const std::string file = m_home.file("config/tolvane/settings.json");
  EXPECT_EQ(tolvane({"settings", "path"}).out, file + "\n");
  Outcome shown = tolvane({"settings", "show"});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_NE(shown.out.find("general.connecton-icon-size = 96.0\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("datagrid.records-limit = 1000\n"), std::string::npos);
  EXPECT_NE(shown.out.find("network.proxy-password = (none)\n"), std::string::npos);

  EXPECT_EQ(tolvane({"settings", "set", "datagrid.records-limit", "500"}).out, "datagrid.records-limit = 500\n");
  EXPECT_EQ(tolvane({"settings", "set", "editor.code-fold", "true"}).exit_code, 0);
  EXPECT_EQ(tolvane({"settings", "get", "datagrid.records-limit"}).out, "500\n");
  EXPECT_EQ(tolvane({"settings", "get", "editor.code_fold"}).out, "true\n");
  const std::string text = Tolvane::Testing::read_text(file);
  EXPECT_NE(text.find("  \"datagrid\" : {\n    \"submit-mode\" : \"live\",\n    \"records-limit\" : 500,"),
            std::string::npos)
      << text;
  EXPECT_EQ(mode_of(file), 0600u);

  Outcome secret = tolvane({"settings", "set", "network.proxy-password", "-"}, "proxy-Secret\n");
  EXPECT_EQ(secret.out, "network.proxy-password = (set)\n");
  EXPECT_EQ(tolvane({"settings", "get", "network.proxy-password"}).out, "(set)\n");
  EXPECT_NE(Tolvane::Testing::read_text(file).find("\"proxy-password\" : \"proxy-Secret\""), std::string::npos);

  EXPECT_EQ(tolvane({"settings", "set", "datagrid.nothing", "1"}).exit_code, 2);
  EXPECT_EQ(tolvane({"settings", "set", "datagrid.records-limit", "many"}).exit_code, 2);
  EXPECT_EQ(tolvane({"settings", "set", "network.proxy-port", "-1"}).exit_code, 2);

  Tolvane::Testing::write_text(file, "{\"editor\": {\"tab-width\": 8,}}");
  Outcome broken = tolvane({"settings", "set", "editor.tab-width", "2"});
  EXPECT_EQ(broken.exit_code, 5);
  EXPECT_NE(broken.err.find("left as it is"), std::string::npos) << broken.err;
  EXPECT_EQ(Tolvane::Testing::read_text(file), "{\"editor\": {\"tab-width\": 8,}}") << "the user's file stays";
}

TEST_F(TolvaneCli, KeygenMakesAPrivateKeyPairOnce) {
  const std::string folder = m_home.file("keys");
  Outcome made = tolvane({"keygen", "--out", folder});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  EXPECT_EQ(mode_of(folder + "/private.pem"), 0600u);
  const std::string private_key = Tolvane::Testing::read_text(folder + "/private.pem");
  EXPECT_EQ(private_key.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);
  EXPECT_EQ(Tolvane::Testing::read_text(folder + "/public.pem").rfind("-----BEGIN PUBLIC KEY-----\n", 0), 0u);
  EXPECT_EQ(made.out.find("PRIVATE KEY"), std::string::npos) << "the key is not printed";

  EXPECT_EQ(tolvane({"keygen", "--out", folder}).exit_code, 5) << "an existing key pair is kept";
  EXPECT_EQ(Tolvane::Testing::read_text(folder + "/private.pem"), private_key);
  EXPECT_EQ(tolvane({"keygen", "--out", folder, "--force"}).exit_code, 0);
  EXPECT_NE(Tolvane::Testing::read_text(folder + "/private.pem"), private_key);
}

}  // namespace
