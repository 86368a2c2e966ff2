// Making a file the current catalogue, and refusing files that are not one.
#include "catalogue/load_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/catalogue_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::catalogue {
namespace {

using test::ExecSql;

// Stands in for the window that LoadDatabase reports to: each call's argument is appended, so a
// test can compare the whole sequence of captions, recent-file entries and saved settings
// afterwards.
class RecordingHost : public CatalogueHost {
 public:
  void SetCaption(const std::string& caption) override { captions.push_back(caption); }
  void AddMRU(const std::string& path) override { recent.push_back(path); }
  void SaveDatabaseSetting(const std::string& path) override { saved.push_back(path); }
  std::vector<std::string> captions, recent, saved;
};

class LoadDatabaseTest : public ::testing::Test {
 protected:
  // Every test starts with a complete catalogue holding two categories. Blues sorts before Rock,
  // so a sorted category recordset open on this file shows Blues first.
  void SetUp() override {
    test::CreateCatalogue(good);
    ExecSql(good, "INSERT INTO Category VALUES (1, 'Rock'), (2, 'Blues');");
  }

  test::TempDir dir;
  // dir is declared before good, so it is built first and File can already use it here.
  std::string good = dir.File("Music Collection.mdb");
  CurrentCatalogue current;
  RecordingHost host;
};

TEST_F(LoadDatabaseTest, OpensTheFileAndNamesItInTheCaption) {
  current.DatabasePath = good;
  ASSERT_TRUE(LoadDatabase(current, host).ok());
  // The first caption is set before the file is opened, and the second names only the file, not
  // its folder.
  EXPECT_EQ(host.captions, (std::vector<std::string>{" Trackwise - Retrieving data",
                                                     " Trackwise 'Music Collection.mdb'"}));
  EXPECT_EQ(host.recent, std::vector<std::string>{good});
  EXPECT_EQ(host.saved, std::vector<std::string>{good});
  ASSERT_TRUE(current.CatalogueDb);
  EXPECT_EQ(current.CatalogueDb->rsCategorySorted().Field("CategoryName").ToText(), "Blues");

  // Loading the same file again opens it afresh.
  Catalogue* first = current.CatalogueDb.get();
  ASSERT_TRUE(LoadDatabase(current, host).ok());
  // A second load of the same path builds a new catalogue object and calls AddMRU again, so the
  // host now holds two recent entries.
  EXPECT_NE(current.CatalogueDb.get(), first);
  EXPECT_EQ(host.recent.size(), 2u);
}

TEST_F(LoadDatabaseTest, AnEmptyCatalogueLoads) {
  current.DatabasePath = dir.File("empty.mdb");
  test::CreateCatalogue(current.DatabasePath);
  ASSERT_TRUE(LoadDatabase(current, host).ok());
  EXPECT_EQ(host.captions.back(), " Trackwise 'empty.mdb'");
  // A catalogue with no rows loads, and its sorted recordset starts at EOF instead of failing.
  EXPECT_TRUE(current.CatalogueDb->rsCategorySorted().IsEOF());
}

// Holds an exclusive lock on `path` from a child process until the returned
// descriptor is closed.
pid_t LockInChild(const std::string& path, int& release) {
  // The child writes one byte on ready once it holds the lock. Nothing is ever written on done:
  // the child's read on done returns only when the parent closes its write end.
  int ready[2], done[2];
  if (pipe(ready) != 0 || pipe(done) != 0) return -1;
  const pid_t pid = fork();
  // The child closes the ends it does not use, so once the parent closes release no writer is left
  // on done and the child's read sees end of file.
  if (pid == 0) {
    close(ready[0]);
    close(done[1]);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    char c = 1;
    (void)!write(ready[1], &c, 1);
    (void)!read(done[0], &c, 1);
    // _exit ends the child without running the test framework's exit handlers or the parent's
    // destructors.
    _exit(0);
  }
  // The parent blocks on ready until the child has taken the exclusive lock, so the load that
  // follows always meets a locked file.
  char c;
  (void)!read(ready[0], &c, 1);
  close(ready[0]);
  close(ready[1]);
  close(done[0]);
  // The caller owns release. Closing it ends the child, which must then be reaped with waitpid.
  release = done[1];
  return pid;
}

TEST_F(LoadDatabaseTest, BadFilesFailQuietlyAndLeaveThePreviousCatalogueCurrent) {
  struct BadFile {
    const char* name;
    std::function<void(const std::string&)> make;
  };
  // Each entry builds one kind of unusable file at its path, and "missing" builds nothing at all.
  const BadFile cases[] = {
      {"missing", [](const std::string&) {}},
      {"random bytes", [](const std::string& p) { test::WriteFile(p, std::string(4096, '\x5a') + "noise"); }},
      {"empty file", [](const std::string& p) { test::WriteFile(p, ""); }},
      {"no tables", [](const std::string& p) { ExecSql(p, "CREATE TABLE Other (x);"); }},
      {"one table missing",
       [](const std::string& p) {
         test::CreateCatalogue(p);
         ExecSql(p, "DROP TABLE Album;");
       }},
      {"one field missing",
       [](const std::string& p) {
         test::CreateCatalogue(p);
         ExecSql(p, "ALTER TABLE Track DROP COLUMN TrackTime;");
       }},
      {"read-only",
       [](const std::string& p) {
         test::CreateCatalogue(p);
         chmod(p.c_str(), 0444);
       }},
  };

  current.DatabasePath = good;
  ASSERT_TRUE(LoadDatabase(current, host).ok());
  Catalogue* previous = current.CatalogueDb.get();

  for (const BadFile& bad : cases) {
    SCOPED_TRACE(bad.name);
    const std::string path = dir.File(std::string(bad.name) + ".mdb");
    // For this case the path is opened and closed through sqlite3 before make adds an unrelated
    // table.
    if (std::string(bad.name) == "no tables") {
      sqlite3* db = nullptr;
      sqlite3_open(path.c_str(), &db);
      sqlite3_close(db);
    }
    bad.make(path);
    // The file's presence and bytes are recorded before loading, so the checks below can show that
    // the load neither creates nor changes it.
    const bool existed = std::filesystem::exists(path);
    const std::string before = test::ReadFile(path);
    // Clearing the host leaves only this load's calls for the checks below.
    host.captions.clear();
    host.recent.clear();
    host.saved.clear();

    current.DatabasePath = path;
    const Status status = LoadDatabase(current, host);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(host.captions, std::vector<std::string>{" Trackwise - Retrieving data"});
    EXPECT_TRUE(host.recent.empty());
    EXPECT_TRUE(host.saved.empty());
    EXPECT_EQ(current.CatalogueDb.get(), previous);
    // DatabasePath was set to the bad path, but a failed load with a catalogue already open puts
    // it back to the open file.
    EXPECT_EQ(current.DatabasePath, good);
    EXPECT_EQ(current.CatalogueDb->rsCategorySorted().Field("CategoryName").ToText(), "Blues");
    // The search uses lower-case "rock" and still matches the stored Rock, showing that the kept
    // catalogue still answers queries.
    EXPECT_TRUE(current.CatalogueDb->rsCategory().FindFirst(Criterion("CategoryName", "rock")));
    EXPECT_EQ(std::filesystem::exists(path), existed) << "no file is created";
    EXPECT_EQ(test::ReadFile(path), before) << "nothing is written to the bad file";
  }
}

TEST_F(LoadDatabaseTest, AFileLockedByAnotherProcessFailsToLoad) {
  const std::string locked = dir.File("locked.mdb");
  test::CreateCatalogue(locked);
  int release = -1;
  const pid_t child = LockInChild(locked, release);
  ASSERT_GT(child, 0);
  current.DatabasePath = locked;
  const Status status = LoadDatabase(current, host);
  // The lock is released only after the load returns, so the whole load ran against the held lock.
  close(release);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(status.code(), Status::Code::kBusy) << status.message();
  EXPECT_EQ(host.captions.back(), " Trackwise - Retrieving data");
  // No catalogue was open before, so after the busy failure none is.
  EXPECT_FALSE(current.CatalogueDb);
  EXPECT_EQ(current.DatabasePath, locked) << "with nothing open, the path stays as chosen";
}

}  // namespace
}  // namespace trackwise::catalogue
