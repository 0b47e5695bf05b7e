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

#include "tests/tools/cli_fixture.hpp"

namespace {

using Tolvane::Testing::Ran;
using Outcome = Tolvane::Testing::Ran;
using Tolvane::Testing::TolvaneCli;

TEST_F(TolvaneCli, QueryPrintsAnAlignedTableAndCountsOnStandardError) {
  const std::string db = database();
  Ran run = tolvane({"query", db, "SELECT id, name, price, data FROM t ORDER BY id"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out,
            "id  name       price  data\n"
            "--  ---------  -----  -------\n"
            " 1  O'Brien      1.5  x'00FF'\n"
            " 2  NULL         0.1  NULL\n"
            " 3  tab\\there    2.0  x\n");
  EXPECT_NE(run.err.find("3 rows in "), std::string::npos) << run.err;
}

TEST_F(TolvaneCli, MachineFormatsKeepEveryValue) {
  const std::string db = database();
  Ran tsv = tolvane({"query", db, "SELECT name, price, data FROM t ORDER BY id", "--format", "tsv"});
  ASSERT_EQ(tsv.exit_code, 0) << tsv.err;
  EXPECT_EQ(tsv.out, "name\tprice\tdata\nO'Brien\t1.5\t\\\\x00FF\n\\N\t0.1\t\\N\ntab\\there\t2.0\tx\n");
  Ran json = tolvane({"query", db, "SELECT id, name, data, 1 AS id FROM t WHERE id < 3 ORDER BY id", "--format",
                      "json-lines"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(json.out, "{\"id\":1,\"name\":\"O'Brien\",\"data\":\"AP8=\",\"id:2\":1}\n"
                      "{\"id\":2,\"name\":null,\"data\":null,\"id:2\":1}\n");
}

TEST_F(TolvaneCli, FailuresGiveOneLineAndTheirExitCode) {
  const std::string db = database();
  Ran missing = tolvane({"query", file("nowhere.db"), "SELECT 1"});
  EXPECT_EQ(missing.exit_code, 3);
  EXPECT_NE(missing.err.find("no database file at"), std::string::npos) << missing.err;
  EXPECT_FALSE(g_file_test(file("nowhere.db").c_str(), G_FILE_TEST_EXISTS)) << "no empty database made";

  Ran syntax = tolvane({"query", db, "SELEC 1"});
  EXPECT_EQ(syntax.exit_code, 1);
  EXPECT_NE(syntax.err.find("syntax error"), std::string::npos) << syntax.err;
  EXPECT_NE(syntax.err.find("(code 1)"), std::string::npos) << syntax.err;

  Tolvane::Testing::write_text(file("text.db"), "this is not a database, only text\n");
  Ran not_a_database = tolvane({"query", file("text.db"), "SELECT 1"});
  EXPECT_EQ(not_a_database.exit_code, 3);
  EXPECT_NE(not_a_database.err.find("(code 26)"), std::string::npos) << not_a_database.err;

  EXPECT_EQ(tolvane({"query", db}).exit_code, 2);
  EXPECT_EQ(tolvane({"nonsense"}).exit_code, 2);
}

TEST_F(TolvaneCli, EncryptedDatabasesNeedTheirKey) {
  const std::string db = file("secret.db");
  ASSERT_EQ(tolvane({"script", db, "--create", "--key", "k3y"}, "CREATE TABLE s(v); INSERT INTO s VALUES ('x');")
                .exit_code,
            0);
  EXPECT_EQ(tolvane({"query", db, "SELECT v FROM s"}).exit_code, 3);
  Ran keyed = tolvane({"query", db, "SELECT v FROM s", "--format", "tsv"}, "", {{"TOLVANE_KEY", "k3y"}});
  EXPECT_EQ(keyed.exit_code, 0) << keyed.err;
  EXPECT_EQ(keyed.out, "v\nx\n");
  EXPECT_EQ(tolvane({"query", db, "SELECT 1", "--key", "a;b"}).exit_code, 3) << "a wrong key, not a refused one";
}

TEST_F(TolvaneCli, ProfilesAreSavedPrivatelyAndNeverShowSecrets) {
  const std::string db = database();
  Ran added = tolvane({"profile", "add", "shop", db, "--key", "s3cret", "--group", "work"});
  ASSERT_EQ(added.exit_code, 0) << added.err;
  Ran shown = tolvane({"profile", "show", "shop"});
  EXPECT_EQ(shown.exit_code, 0);
  EXPECT_EQ(shown.out.find("s3cret"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("key         (set)"), std::string::npos) << shown.out;
  EXPECT_NE(tolvane({"profile", "list"}).out.find("work/shop\t"), std::string::npos);

  GStatBuf info;
  ASSERT_EQ(g_stat(file("config/tolvane/servers.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);

  EXPECT_EQ(tolvane({"profile", "add", "shop", db}).exit_code, 4) << "titles are unique";
  EXPECT_EQ(tolvane({"profile", "show", "nobody"}).exit_code, 4);
  EXPECT_EQ(tolvane({"profile", "remove", "shop"}).exit_code, 0);
  EXPECT_NE(tolvane({"profile", "list"}).out.find("no saved profiles"), std::string::npos);
}

TEST_F(TolvaneCli, ASavedProfileOpensByTitle) {
  const std::string db = database();
  ASSERT_EQ(tolvane({"profile", "add", "mine", db}).exit_code, 0);
  Ran run = tolvane({"query", "mine", "SELECT count(*) AS n FROM t", "--format", "tsv"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "n\n3\n");
}

TEST_F(TolvaneCli, FormatLaysOutAndMinifiesSql) {
  Ran pretty = tolvane({"format"}, "select a, b from t where x = 1 and y = 2\n");
  EXPECT_EQ(pretty.exit_code, 0);
  EXPECT_EQ(pretty.out, "SELECT a,\n         b\nFROM t\nWHERE x = 1\n        AND y = 2\n");
  Ran small = tolvane({"format", "--minify"}, "SELECT  a ,\n b FROM t ( x )");
  EXPECT_EQ(small.out, "SELECT a , b FROM t( x)\n");
  Tolvane::Testing::write_text(file("q.sql"), "select a from t");
  Ran from_file = tolvane({"format", file("q.sql")});
  EXPECT_EQ(from_file.exit_code, 0) << from_file.err;
  EXPECT_EQ(from_file.out, "SELECT a\nFROM t\n");
}

TEST_F(TolvaneCli, DemoBuildsItsDatabaseAndTours) {
  Ran run = tolvane({"demo", "--dir", file("demo")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(g_file_test(file("demo/demo.db").c_str(), G_FILE_TEST_EXISTS));
  EXPECT_NE(run.out.find("file is not a database (code 26)"), std::string::npos);
  EXPECT_NE(run.out.find("opened with the key: only with the key"), std::string::npos);
  Ran count = tolvane({"query", file("demo/demo.db"), "SELECT count(*) FROM orders", "--format", "tsv"});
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
