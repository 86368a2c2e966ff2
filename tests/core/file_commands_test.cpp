// The catalogue file commands: compaction in place, the consistent copy of
// Save As, and Open, Save As and Compact with their dialogs and messages.
#include "catalogue/file_commands.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/scripted_dialogs.h"
#include "support/catalogue_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::catalogue {
namespace {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

std::int64_t Count(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  const std::int64_t n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return n;
}

std::string IntegrityOf(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
  std::string result = sqlite3_step(stmt) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)) : "";
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return result;
}

off_t SizeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Holds a write lock on a catalogue from another connection while it lives.
class OtherWriter {
 public:
  explicit OtherWriter(const std::string& path) {
    sqlite3_open(path.c_str(), &db_);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~OtherWriter() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }

 private:
  sqlite3* db_ = nullptr;
};

class FileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CreateCatalogue(path);
    // 2,000 tracks, then most of them gone again: the file keeps free pages.
    test::ExecSql(path,
                  "INSERT INTO Category VALUES (1, 'Rock');"
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                  "INSERT INTO Track (TrackID, CategoryID, ArtistID, AlbumID, TrackTitle, TrackDirectory, TrackName) "
                  "SELECT i, 1, -1, -1, printf('Title %05d', i), '/music/some/long/directory/', "
                  "printf('%05d.mp3', i) FROM n;"
                  "DELETE FROM Track WHERE TrackID > 100;");
  }
  test::TempDir dir;
  std::string path = dir.File("Music Collection.mdb");
};

TEST_F(FileCommandsTest, CompactionShrinksTheFileAndKeepsEverythingInIt) {
  ::chmod(path.c_str(), 0640);
  test::WriteFile(dir.File(kCompactTempName), "left over from an earlier run");
  const off_t before = SizeOf(path);
  const Status status = CompactCatalogue(path);
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_LT(SizeOf(path), before);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM Track"), 100);
  EXPECT_EQ(Count(path, "SELECT sum(TrackID) FROM Track"), 5050);
  EXPECT_EQ(Count(path, "PRAGMA user_version"), 1);
  EXPECT_EQ(IntegrityOf(path), "ok");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(::access(dir.File(kCompactTempName).c_str(), F_OK), -1) << "no temporary file stays";
  EXPECT_TRUE(Catalogue::Open(path).ok());
}

TEST_F(FileCommandsTest, CompactionIsRefusedWhileTheCatalogueIsInUse) {
  const std::string bytes = test::ReadFile(path);
  {
    auto open = Catalogue::Open(path);
    ASSERT_TRUE(open.ok());
    const Status status = CompactCatalogue(path);
    EXPECT_EQ(status.message(), "Cannot compact " + path + ":\n" + path + ": the catalogue is open in Trackwise");
  }
  {
    OtherWriter writer(path);
    const Status status = CompactCatalogue(path);
    EXPECT_EQ(status.code(), Status::Code::kBusy);
    EXPECT_EQ(status.message(), "Cannot compact " + path + ":\nthe file is locked by another program");
  }
  EXPECT_EQ(test::ReadFile(path), bytes);

  // The reverse: while a compaction holds the file, nobody opens it.
  auto alone = platform::InUseLock::Exclusive(path);
  ASSERT_TRUE(alone.ok());
  const auto refused = Catalogue::Open(path);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.status().message(), path + ": the catalogue is being compacted");
}

TEST_F(FileCommandsTest, CompactionOfWhatIsNoCatalogueLeavesItAlone) {
  const std::string noise = dir.File("noise.mdb");
  test::WriteFile(noise, std::string(5000, '\x5a'));
  const Status status = CompactCatalogue(noise);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message().rfind("Cannot compact " + noise + ":\n", 0), 0u) << status.message();
  EXPECT_EQ(test::ReadFile(noise), std::string(5000, '\x5a'));
  EXPECT_EQ(::access(dir.File(kCompactTempName).c_str(), F_OK), -1);

  ::chmod(path.c_str(), 0444);
  EXPECT_EQ(CompactCatalogue(path).code(), Status::Code::kReadOnly);
  EXPECT_EQ(CompactCatalogue(dir.File("missing.mdb")).code(), Status::Code::kIo);
}

TEST_F(FileCommandsTest, SaveAsCopiesByteForByteAndReplacesWholly) {
  const std::string copy = dir.File("copy.mdb");
  test::WriteFile(copy, "an older file of that name");
  ASSERT_TRUE(CopyCatalogue(path, copy).ok());
  EXPECT_EQ(test::ReadFile(copy), test::ReadFile(path));
  EXPECT_EQ(::access((copy + ".partial").c_str(), F_OK), -1);
  EXPECT_TRUE(CopyCatalogue(path, path).ok()) << "onto itself: nothing to do";
  EXPECT_EQ(IntegrityOf(path), "ok");

  // A target open in Trackwise is not replaced under its feet.
  auto open = Catalogue::Open(copy);
  ASSERT_TRUE(open.ok());
  test::ExecSql(path, "DELETE FROM Track WHERE TrackID = 1;");
  const Status refused = CopyCatalogue(path, copy);
  EXPECT_EQ(refused.message(), "Cannot save " + copy + ":\n" + copy + ": the catalogue is open in Trackwise");
  EXPECT_EQ(Count(copy, "SELECT count(*) FROM Track"), 100);

  const Status nowhere = CopyCatalogue(path, dir.File("no/such/dir/x.mdb"));
  EXPECT_FALSE(nowhere.ok());
}

// The window's side of the commands, recorded.
class RecordingHost : public CatalogueHost {
 public:
  void SetCaption(const std::string& caption) override { this->caption = caption; }
  void AddMRU(const std::string& path) override { recent.push_back(path); }
  void SaveDatabaseSetting(const std::string&) override {}
  std::string caption;
  std::vector<std::string> recent;
};

class FileMenuTest : public FileCommandsTest {
 protected:
  void SetUp() override {
    FileCommandsTest::SetUp();
    current.DatabasePath = path;
    ASSERT_TRUE(LoadDatabase(current, host).ok());
  }
  CurrentCatalogue current;
  RecordingHost host;
  platform::ScriptedDialogs dialogs;
  int refreshes = 0;
  FileCommands commands{current, host, dialogs, [this] { ++refreshes; }};
};

TEST_F(FileMenuTest, OpenLoadsTheChosenFileOrSaysWhyNot) {
  dialogs.AnswerFile(std::nullopt);
  commands.mnuFileOpen_Click();
  EXPECT_EQ(refreshes, 0);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  const auto& options = dialogs.shown()[0].options;
  EXPECT_EQ(options.title, "Open Trackwise database");
  EXPECT_EQ(options.fileName, path);
  EXPECT_EQ(options.filter, "Trackwise Files (*.MDB)|*.mdb|All Files (*.*)|*.*");
  EXPECT_EQ(options.defaultExt, "MDB");

  const std::string other = dir.File("Other.mdb");
  test::CreateCatalogue(other);
  dialogs.AnswerFile(other);
  commands.mnuFileOpen_Click();
  EXPECT_EQ(current.CatalogueDb->path(), other);
  EXPECT_EQ(host.caption, " Trackwise 'Other.mdb'");
  EXPECT_EQ(refreshes, 1);

  const std::string noise = dir.File("noise.mdb");
  test::WriteFile(noise, std::string(4096, '\x01'));
  dialogs.Clear();
  dialogs.AnswerFile(noise);
  commands.mnuFileOpen_Click();
  ASSERT_EQ(dialogs.shown().size(), 2u);
  EXPECT_EQ(dialogs.shown()[1].text.rfind(noise + ": not a Trackwise catalogue", 0), 0u) << dialogs.shown()[1].text;
  EXPECT_EQ(dialogs.shown()[1].icon, MsgIcon::kExclamation);
  EXPECT_EQ(current.CatalogueDb->path(), other) << "the catalogue open before stays open";
  EXPECT_EQ(current.DatabasePath, other);
}

TEST_F(FileMenuTest, SaveAsMakesTheCopyCurrentAndLeavesTheOldFile) {
  const std::string bytes = test::ReadFile(path);
  const std::string copy = dir.File("Copy.mdb");
  dialogs.AnswerFile(copy);
  commands.mnuFileSaveAs_Click();
  EXPECT_EQ(dialogs.shown().at(0).options.title, "Save Trackwise database as...");
  EXPECT_EQ(current.DatabasePath, copy);
  EXPECT_EQ(current.CatalogueDb->path(), copy);
  EXPECT_EQ(host.recent.back(), copy);
  EXPECT_EQ(test::ReadFile(path), bytes);
  EXPECT_EQ(test::ReadFile(copy), bytes);

  // A copy that cannot be made is reported; nothing else changes.
  dialogs.Clear();
  dialogs.AnswerFile(dir.File("no/such/dir/x.mdb"));
  commands.mnuFileSaveAs_Click();
  ASSERT_EQ(dialogs.shown().size(), 2u);
  EXPECT_EQ(dialogs.shown()[1].text.rfind("Cannot save " + dir.File("no/such/dir/x.mdb"), 0), 0u);
  EXPECT_EQ(current.CatalogueDb->path(), copy);
}

TEST_F(FileMenuTest, CompactAsksFirstAndSaysWhenItIsDone) {
  dialogs.AnswerMessage(MsgAnswer::kNo);
  const off_t before = SizeOf(path);
  commands.mnuFileCompact_Click();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].title, "Compact database?");
  EXPECT_EQ(dialogs.shown()[0].text, "Compact current database?\n[" + path + "]");
  EXPECT_EQ(dialogs.shown()[0].buttons, MsgButtons::kYesNo);
  EXPECT_EQ(SizeOf(path), before);
  EXPECT_NE(current.CatalogueDb, nullptr);

  dialogs.Clear();
  commands.mnuFileCompact_Click();
  ASSERT_EQ(dialogs.shown().size(), 2u);
  EXPECT_EQ(dialogs.shown()[1].text, "Completed!");
  EXPECT_EQ(dialogs.shown()[1].title, "Compact database");
  EXPECT_LT(SizeOf(path), before);
  ASSERT_NE(current.CatalogueDb, nullptr);
  EXPECT_EQ(current.CatalogueDb->rsTrack().RecordCount(), 100);
  EXPECT_EQ(host.caption, " Trackwise 'Music Collection.mdb'");

  // Locked by another program: one message, the catalogue open again as it was.
  dialogs.Clear();
  {
    OtherWriter writer(path);
    commands.mnuFileCompact_Click();
  }
  ASSERT_EQ(dialogs.shown().size(), 2u);
  EXPECT_EQ(dialogs.shown()[1].text, "Cannot compact " + path + ":\nthe file is locked by another program");
  ASSERT_NE(current.CatalogueDb, nullptr);
  EXPECT_EQ(current.CatalogueDb->rsTrack().RecordCount(), 100);
}

}  // namespace
}  // namespace trackwise::catalogue
