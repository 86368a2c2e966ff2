// The catalogue file commands: compaction in place, the consistent copy of
// Save As, and Open, Save As and Compact with their dialogs and messages.
#include "catalogue/file_commands.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/file_replace.h"
#include "platform/scripted_dialogs.h"
#include "support/catalogue_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::catalogue {
namespace {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

// Returns the first column of the first row as a number, or -1 when the step yields no row, so a
// query that fails never equals a count a test expects.
std::int64_t Count(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  // Only the first row is read; a query returning several rows reports just the first value.
  const std::int64_t n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return n;
}

// A sound file yields the single row "ok"; the empty string stands for a query that gave no row at
// all.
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

// -1 when stat fails, so a missing file and an empty one both compare as "not grown yet" in the
// race test's poll.
off_t SizeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Whether two catalogue files hold the same pages, byte for byte: a copy
// written through SQLite differs only in the file header's change counters.
bool SamePages(const std::string& a, const std::string& b) {
  // Both whole files are read into memory; the comparison skips the first 100 bytes, where SQLite
  // keeps its header and change counters.
  const std::string x = test::ReadFile(a), y = test::ReadFile(b);
  // The size check comes first, so two files shorter than 101 bytes, empty ones included, never
  // count as the same.
  return x.size() == y.size() && x.size() > 100 && x.compare(100, std::string::npos, y, 100, std::string::npos) == 0;
}

// Holds a write lock on a catalogue from another connection while it lives.
class OtherWriter {
 public:
  // BEGIN IMMEDIATE takes the write lock at once, so while this object lives any other connection
  // that tries to write gets busy.
  explicit OtherWriter(const std::string& path) {
    sqlite3_open(path.c_str(), &db_);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  // Rolling back before closing releases the lock, so the block holding an OtherWriter decides
  // exactly how long the catalogue stays locked.
  ~OtherWriter() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }

 private:
  sqlite3* db_ = nullptr;
};

// Each test gets its own temporary folder and a freshly built catalogue with free pages in it.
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
  // Declared before path on purpose: members are built in declaration order, and path is computed
  // from dir.
  test::TempDir dir;
  std::string path = dir.File("Music Collection.mdb");
};

// After SetUp only TrackIDs 1 to 100 remain, which gives the count of 100 and the sum 1 + 2 + ...
// + 100 = 5050 checked below.
TEST_F(FileCommandsTest, CompactionShrinksTheFileAndKeepsEverythingInIt) {
  ::chmod(path.c_str(), 0640);
  test::WriteFile(dir.File(kCompactTempName), "left over from an earlier run");
  const off_t before = SizeOf(path);
  const Status status = CompactCatalogue(path);
  ASSERT_TRUE(status.ok()) << status.message();
  // The deleted 1,900 rows left free pages, and rebuilding drops them, so the file must get
  // smaller.
  EXPECT_LT(SizeOf(path), before);
  EXPECT_EQ(Count(path, "SELECT count(*) FROM Track"), 100);
  // The sum shows it is exactly IDs 1 to 100 that survive, not just any 100 rows.
  EXPECT_EQ(Count(path, "SELECT sum(TrackID) FROM Track"), 5050);
  // The user_version in the database header has to survive the rebuild as well.
  EXPECT_EQ(Count(path, "PRAGMA user_version"), 1);
  EXPECT_EQ(IntegrityOf(path), "ok");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The permission bits set before compaction (0640) must be kept on the compacted file.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(::access(dir.File(kCompactTempName).c_str(), F_OK), -1) << "no temporary file stays";
  EXPECT_TRUE(Catalogue::Open(path).ok());
}

// Two kinds of use block compaction, a catalogue open in this program and a write lock held by
// another connection, and the lock also works the other way round.
TEST_F(FileCommandsTest, CompactionIsRefusedWhileTheCatalogueIsInUse) {
  const std::string bytes = test::ReadFile(path);
  {
    // Opening the catalogue here marks it in use; the refusal wraps that in-use status, so the
    // path appears twice in the message.
    auto open = Catalogue::Open(path);
    ASSERT_TRUE(open.ok());
    const Status status = CompactCatalogue(path);
    EXPECT_EQ(status.message(), "Cannot compact " + path + ":\n" + path + ": the catalogue is open in Trackwise");
  }
  {
    // The lock comes from a plain SQLite connection, so this refusal has its own code, kBusy, and
    // its own wording.
    OtherWriter writer(path);
    const Status status = CompactCatalogue(path);
    EXPECT_EQ(status.code(), Status::Code::kBusy);
    EXPECT_EQ(status.message(), "Cannot compact " + path + ":\nthe file is locked by another program");
  }
  // Neither refusal may have written a single byte.
  EXPECT_EQ(test::ReadFile(path), bytes);

  // The reverse: while a compaction holds the file, nobody opens it.
  auto alone = platform::InUseLock::Exclusive(path);
  // Holding the exclusive in-use lock stands for a compaction in progress, and Catalogue::Open
  // must then refuse with its own message.
  ASSERT_TRUE(alone.ok());
  const auto refused = Catalogue::Open(path);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.status().message(), path + ": the catalogue is being compacted");
}

// Every case must fail with the "Cannot compact" prefix, must leave regular files byte for byte as
// they were, and must leave no temporary file behind.
TEST_F(FileCommandsTest, OnlyACatalogueIsCompactedAndADamagedOneIsSaidToBeSo) {
  test::WriteFile(dir.File("empty.mdb"), "");
  test::WriteFile(dir.File("noise.mdb"), std::string(5000, '\x5a'));
  test::WriteFile(dir.File("other.sqlite"), "");
  test::WriteFile(dir.File("nofield.mdb"), "");
  // A valid SQLite file, but with none of the catalogue's tables.
  test::ExecSql(dir.File("other.sqlite"), "CREATE TABLE Notes (Text TEXT); INSERT INTO Notes VALUES ('mine');");
  // The four tables, but Track without TrackTime.
  test::ExecSql(dir.File("nofield.mdb"),
                "CREATE TABLE Category (CategoryID INTEGER PRIMARY KEY, CategoryName TEXT);"
                "CREATE TABLE Artist (ArtistID INTEGER PRIMARY KEY, ArtistName TEXT, CategoryID INTEGER);"
                "CREATE TABLE Album (AlbumID INTEGER PRIMARY KEY, ArtistID INTEGER, AlbumTitle TEXT);"
                "CREATE TABLE Track (TrackID INTEGER PRIMARY KEY, CategoryID, ArtistID, AlbumID, TrackTitle,"
                " TrackDirectory, TrackName, TrackNum, TrackBitrate);");
  // A FIFO and a directory check that only regular files are taken for catalogues.
  ASSERT_EQ(::mkfifo(dir.File("fifo.mdb").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.File("folder.mdb").c_str(), 0700), 0);
  // A catalogue with its Track table's root page overwritten.
  const std::string damaged = dir.File("damaged.mdb");
  // The damaged catalogue starts as a byte copy of the healthy fixture file.
  test::WriteFile(damaged, test::ReadFile(path));
  // The Track table's root page number comes from sqlite_master before the damage is done.
  const std::int64_t root = Count(damaged, "SELECT rootpage FROM sqlite_master WHERE name = 'Track'");
  {
    std::string bytes = test::ReadFile(damaged);
    // Page n starts at (n - 1) * 4096 with 4096-byte pages, so root page 2 would mean bytes 4096
    // to 8191 are overwritten.
    bytes.replace(static_cast<std::size_t>((root - 1) * 4096), 4096, std::string(4096, '\xA5'));
    test::WriteFile(damaged, bytes);
  }

  const struct {
    const char* name;
    const char* said;
  } cases[] = {
      {"empty.mdb", "not a Trackwise catalogue"},  {"noise.mdb", "not a Trackwise catalogue"},
      {"other.sqlite", "not a Trackwise catalogue"}, {"nofield.mdb", "not a Trackwise catalogue"},
      {"fifo.mdb", "not a Trackwise catalogue"},   {"folder.mdb", "not a Trackwise catalogue"},
      {"damaged.mdb", "the catalogue is damaged"},
  };
  for (const auto& c : cases) {
    const std::string file = dir.File(c.name);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Opening a FIFO to read it would block until a writer appeared, so only regular files are
    // read for the before-and-after comparison.
    const bool regular = S_ISREG(info.st_mode);  // a FIFO is not read here either
    const std::string before = regular ? test::ReadFile(file) : "";
    const Status status = CompactCatalogue(file);
    ASSERT_FALSE(status.ok()) << c.name;
    // rfind with position 0 returns 0 only when the message begins with the prefix.
    EXPECT_EQ(status.message().rfind("Cannot compact " + file + ":\n", 0), 0u) << status.message();
    EXPECT_NE(status.message().find(c.said), std::string::npos) << status.message();
    if (regular) {
      EXPECT_EQ(test::ReadFile(file), before) << c.name << " is left untouched";
    }
    // No failing case, whichever check stops it, may leave the temporary file behind.
    EXPECT_EQ(::access(dir.File(kCompactTempName).c_str(), F_OK), -1) << c.name;
  }

  ::chmod(path.c_str(), 0444);
  // A file without write permission is refused as read-only before anything else is tried.
  EXPECT_EQ(CompactCatalogue(path).code(), Status::Code::kReadOnly);
  // A missing file is an I/O error, not "not a Trackwise catalogue".
  EXPECT_EQ(CompactCatalogue(dir.File("missing.mdb")).code(), Status::Code::kIo);
}

// The temporary name is shared by every compaction in a folder, so a second one must wait for the
// first or give up, and it must never take the first one's file.
TEST_F(FileCommandsTest, ASecondCompactionInTheFolderWaitsForTheFirstOrIsRefused) {
  const std::string bytes = test::ReadFile(path);
  std::optional<platform::ClaimedFile> other;
  {
    // Claiming the temporary name with no wait plays the part of another compaction already
    // running.
    auto claimed = platform::ClaimedFile::Claim(dir.File(kCompactTempName), std::chrono::milliseconds(0));
    ASSERT_TRUE(claimed.ok()) << claimed.status().message();
    // It is kept in an optional so the helper thread can release the claim later by calling reset.
    other.emplace(std::move(claimed.value()));
  }
  // A zero timeout turns the wait into an immediate refusal.
  const Status refused = CompactCatalogue(path, std::chrono::milliseconds(0));
  EXPECT_EQ(refused.code(), Status::Code::kBusy);
  EXPECT_NE(refused.message().find("in use by another compaction"), std::string::npos) << refused.message();
  EXPECT_EQ(test::ReadFile(path), bytes);
  // The refused compaction must leave the other one's temporary file under its name.
  EXPECT_TRUE(other->StillNamed()) << "the other compaction's file is not taken from it";

  // The claim is released after 200 ms, well inside the 10-second wait below, so the compaction
  // goes ahead once the name is free.
  std::thread finish([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    other.reset();
  });
  const Status waited = CompactCatalogue(path, std::chrono::seconds(10));
  // Joined before the checks, because the thread holds `other` by reference.
  finish.join();
  EXPECT_TRUE(waited.ok()) << waited.message();
  EXPECT_EQ(Count(path, "SELECT count(*) FROM Track"), 100);
}

// Two catalogues in one folder compacted at the same time: the second starts
// while the first is making its copy.
TEST(CompactionRace, TwoCompactionsInOneFolderEachKeepTheirOwnCatalogue) {
  test::TempDir dir;
  const std::string a = dir.File("a.mdb"), b = dir.File("b.mdb");
  // Each catalogue gets 60,000 tracks and then loses the even IDs, leaving 30,000 rows and plenty
  // of free pages, so copying takes long enough for the second compaction to start during the
  // first.
  for (const auto& [file, name] : {std::pair{a, "Alpha"}, std::pair{b, "Beta"}}) {
    test::CreateCatalogue(file);
    test::ExecSql(file, std::string("INSERT INTO Category VALUES (1, '") + name +
                            "');"
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
                            "INSERT INTO Track (TrackID, CategoryID, ArtistID, AlbumID, TrackTitle, TrackDirectory, "
                            "TrackName) SELECT i, 1, -1, -1, printf('Title %06d', i), '/music/" +
                            name + "/', printf('%06d.mp3', i) FROM n; DELETE FROM Track WHERE TrackID % 2 = 0;");
  }
  // Each compaction runs in a forked child that exits 0 on success and 3 on failure; _exit skips
  // the exit handlers and stdio flushing copied from the test process.
  auto compactInChild = [](const std::string& file) {
    const pid_t pid = ::fork();
    if (pid == 0) _exit(CompactCatalogue(file).ok() ? 0 : 3);
    return pid;
  };
  const pid_t first = compactInChild(a);
  const std::string temp = dir.File(kCompactTempName);
  // Polls for up to 10,000 one-millisecond sleeps (about 10 seconds) until the shared temporary
  // file holds data, meaning the first compaction is copying.
  for (int i = 0; i < 10000 && SizeOf(temp) <= 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const pid_t second = compactInChild(b);
  for (pid_t pid : {first, second}) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Each child must have exited normally with status 0, so both compactions succeeded.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // group_concat returns every category name, so a catalogue that got the other's copy would show
  // the wrong name.
  EXPECT_EQ(test::QueryText(a, "SELECT group_concat(CategoryName) FROM Category"), "Alpha");
  EXPECT_EQ(test::QueryText(b, "SELECT group_concat(CategoryName) FROM Category"), "Beta");
  // 30,000 is 60,000 with the even IDs deleted, all in this catalogue's own directory.
  EXPECT_EQ(test::QueryText(a, "SELECT count(*) FROM Track WHERE TrackDirectory = '/music/Alpha/'"), "30000");
  EXPECT_EQ(test::QueryText(b, "SELECT count(*) FROM Track WHERE TrackDirectory = '/music/Beta/'"), "30000");
  EXPECT_EQ(IntegrityOf(a), "ok");
  EXPECT_EQ(IntegrityOf(b), "ok");
  // Neither compaction may leave the shared temporary name behind.
  EXPECT_EQ(::access(temp.c_str(), F_OK), -1);
}

TEST_F(FileCommandsTest, AnotherProgramWithTheCatalogueOpenKeepsWorkingAfterACompaction) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // The other connection reads once, so it already has the file open before the compaction runs.
  ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM Track", nullptr, nullptr, nullptr), SQLITE_OK);
  struct stat before {}, after {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  const Status status = CompactCatalogue(path);
  ASSERT_TRUE(status.ok()) << status.message();
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, compacted in place";
  EXPECT_LT(after.st_size, before.st_size);

  // The other program's next write lands in the catalogue.
  EXPECT_EQ(sqlite3_exec(other, "INSERT INTO Category VALUES (2, 'Written after')", nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(other);
  sqlite3_close(other);
  // A fresh connection sees the other program's write, so that write landed in the compacted file.
  EXPECT_EQ(test::QueryText(path, "SELECT CategoryName FROM Category WHERE CategoryID = 2"), "Written after");
  EXPECT_EQ(Count(path, "SELECT count(*) FROM Track"), 100);
  EXPECT_EQ(IntegrityOf(path), "ok");
}

TEST_F(FileCommandsTest, ALinkToACatalogueStaysALinkThroughCompactionAndSaveAs) {
  const std::string link = dir.File("link.mdb");
  // The link's target is relative, so it is resolved against the link's own folder.
  ASSERT_EQ(::symlink("Music Collection.mdb", link.c_str()), 0);
  const off_t before = SizeOf(path);
  ASSERT_TRUE(CompactCatalogue(link).ok());
  struct stat info {};
  // lstat looks at the link itself; stat would follow it to the target.
  ASSERT_EQ(::lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_LT(SizeOf(path), before) << "the link's target is compacted";

  // Save As onto a link replaces the file it points to and keeps the link.
  const std::string older = dir.File("Older.mdb"), toOlder = dir.File("to-older.mdb");
  test::WriteFile(older, "an older file");
  ASSERT_EQ(::symlink(older.c_str(), toOlder.c_str()), 0);
  // Saving onto a link replaces the file it points to, so the older file's text gives way to the
  // catalogue.
  ASSERT_TRUE(CopyCatalogue(path, toOlder).ok());
  ASSERT_EQ(::lstat(toOlder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_TRUE(SamePages(older, path));
  // A link to a name not there yet makes the file under that name.
  const std::string toNew = dir.File("to-new.mdb");
  // This link dangles until the copy creates New.mdb through it.
  ASSERT_EQ(::symlink("New.mdb", toNew.c_str()), 0);
  ASSERT_TRUE(CopyCatalogue(path, toNew).ok());
  ASSERT_EQ(::lstat(toNew.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_TRUE(SamePages(dir.File("New.mdb"), path));

  // Neither a directory nor a FIFO is replaced.
  ASSERT_EQ(::mkfifo(dir.File("fifo.mdb").c_str(), 0600), 0);
  for (const char* name : {"fifo.mdb", ""}) {
    // An empty name stands for the temporary folder itself, so this loop tries a FIFO and then a
    // directory as targets.
    const Status refused = CopyCatalogue(path, name[0] ? dir.File(name) : dir.path());
    EXPECT_EQ(refused.code(), Status::Code::kInvalid) << refused.message();
  }
}

TEST_F(FileCommandsTest, SaveAsCopiesWhatAnotherProgramLeftInItsWriteAheadLog) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // WAL mode with automatic checkpoints off keeps the new category and the 50 deletions in the
  // -wal file, out of the main file.
  ASSERT_EQ(sqlite3_exec(other,
                         "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                         "INSERT INTO Category VALUES (2, 'Only in the log'); DELETE FROM Track WHERE TrackID <= 50;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // A non-empty log confirms the changes are pending only there.
  ASSERT_GT(SizeOf(path + "-wal"), 0);
  const std::string copy = dir.File("copy.mdb");
  // The copy is made while the other connection is still open, before closing could checkpoint the
  // log into the main file.
  ASSERT_TRUE(CopyCatalogue(path, copy).ok());
  sqlite3_close(other);
  EXPECT_EQ(test::QueryText(copy, "SELECT CategoryName FROM Category WHERE CategoryID = 2"), "Only in the log");
  // 100 tracks less the 50 deleted in the log leaves 50, which proves the copy includes the log's
  // contents.
  EXPECT_EQ(Count(copy, "SELECT count(*) FROM Track"), 50);
  EXPECT_EQ(IntegrityOf(copy), "ok");
}

// Whether another process can write the catalogue at this moment (without
// waiting for a lock).
bool OthersCanWrite(const std::string& path) {
  // The attempt runs in a child process, because SQLite's POSIX file locks belong to a process,
  // and only another process can test whether a lock is really held.
  const pid_t pid = ::fork();
  if (pid == 0) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Without a busy timeout, the COMMIT fails at once while another connection holds its read
    // lock, so this never waits.
    const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE Category SET CategoryName = CategoryName; COMMIT",
                                nullptr, nullptr, nullptr);
    _exit(rc == SQLITE_OK ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // True only when the child exited normally with status 0, meaning its whole transaction
  // committed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Closing a descriptor drops every lock the process holds on the file: the
// program's own file work must never take another connection's lock away.
TEST_F(FileCommandsTest, OurFileWorkNeverDropsTheLockOfAnotherConnection) {
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // The SELECT inside the open transaction takes the shared lock, and the reader keeps it until
  // COMMIT.
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM Track;", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_FALSE(OthersCanWrite(path)) << "a read transaction keeps writers out";

  // Each operation below runs while the reader holds its lock, and afterwards writers must still
  // be kept out.
  ASSERT_TRUE(CopyCatalogue(path, dir.File("copy.mdb")).ok());
  EXPECT_FALSE(OthersCanWrite(path)) << "after a Save As";
  { auto opened = Catalogue::Open(path); ASSERT_TRUE(opened.ok()); }
  EXPECT_FALSE(OthersCanWrite(path)) << "after a catalogue was opened and closed";
  // A reader in the middle of a transaction makes compaction give up with kBusy, and it does not
  // push the reader aside.
  EXPECT_EQ(CompactCatalogue(path).code(), Status::Code::kBusy) << "it waits for the reader";
  EXPECT_FALSE(OthersCanWrite(path)) << "after a compaction";

  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
  // Once the reader is gone writers pass, which shows the earlier false answers came from its
  // lock.
  EXPECT_TRUE(OthersCanWrite(path));
}

TEST_F(FileCommandsTest, SaveAsCopiesPageForPageAndReplacesWholly) {
  const std::string copy = dir.File("copy.mdb");
  // An existing file under the target name must be replaced as a whole, not written over in part.
  test::WriteFile(copy, "an older file of that name");
  ASSERT_TRUE(CopyCatalogue(path, copy).ok());
  EXPECT_TRUE(SamePages(copy, path));
  // Any file with "partial" in its name would be a copy left unfinished.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find("partial"), std::string::npos) << "no temporary file stays";
  }
  EXPECT_TRUE(CopyCatalogue(path, path).ok()) << "onto itself: nothing to do";
  EXPECT_EQ(IntegrityOf(path), "ok");

  // A target open in Trackwise is not replaced under its feet.
  auto open = Catalogue::Open(copy);
  ASSERT_TRUE(open.ok());
  // The source now has 99 tracks, so a count of 100 in the target proves the target was not
  // replaced.
  test::ExecSql(path, "DELETE FROM Track WHERE TrackID = 1;");
  const Status refused = CopyCatalogue(path, copy);
  EXPECT_EQ(refused.message(), "Cannot save " + copy + ":\n" + copy + ": the catalogue is open in Trackwise");
  EXPECT_EQ(Count(copy, "SELECT count(*) FROM Track"), 100);

  // A target in a folder that does not exist has to fail.
  const Status nowhere = CopyCatalogue(path, dir.File("no/such/dir/x.mdb"));
  EXPECT_FALSE(nowhere.ok());
}

// The window's side of the commands, recorded.
class RecordingHost : public CatalogueHost {
 public:
  void SetCaption(const std::string& caption) override { this->caption = caption; }
  // Paths are appended, so back() is the most recent one.
  void AddMRU(const std::string& path) override { recent.push_back(path); }
  void SaveDatabaseSetting(const std::string&) override {}
  std::string caption;
  std::vector<std::string> recent;
};

// Before each test the fixture catalogue is loaded as the current one, as the window would do at
// start-up.
class FileMenuTest : public FileCommandsTest {
 protected:
  void SetUp() override {
    FileCommandsTest::SetUp();
    current.DatabasePath = path;
    // LoadDatabase reads current.DatabasePath, so that has to be set first.
    ASSERT_TRUE(LoadDatabase(current, host).ok());
  }
  CurrentCatalogue current;
  RecordingHost host;
  platform::ScriptedDialogs dialogs;
  int refreshes = 0;
  // Declared last so the members passed to it are already built; the callback counts how often the
  // window would be refreshed.
  FileCommands commands{current, host, dialogs, [this] { ++refreshes; }};
};

TEST_F(FileMenuTest, OpenLoadsTheChosenFileOrSaysWhyNot) {
  // A cancelled file dialog loads nothing and refreshes nothing, but the dialog still counts as
  // shown.
  dialogs.AnswerFile(std::nullopt);
  commands.Open();
  EXPECT_EQ(refreshes, 0);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  const auto& options = dialogs.shown()[0].options;
  EXPECT_EQ(options.title, "Open Trackwise database");
  EXPECT_EQ(options.fileName, path);
  // The dialog opens in the folder of the current catalogue.
  EXPECT_EQ(options.directory, dir.path()) << "the open catalogue's folder, whatever a dialog used last";
  EXPECT_EQ(options.filter, "Trackwise Files (*.MDB)|*.mdb|All Files (*.*)|*.*");
  EXPECT_EQ(options.defaultExt, "MDB");

  const std::string other = dir.File("Other.mdb");
  test::CreateCatalogue(other);
  dialogs.AnswerFile(other);
  commands.Open();
  EXPECT_EQ(current.CatalogueDb->path(), other);
  // The caption is " Trackwise " followed by the bare file name in single quotes.
  EXPECT_EQ(host.caption, " Trackwise 'Other.mdb'");
  EXPECT_EQ(refreshes, 1);

  const std::string noise = dir.File("noise.mdb");
  test::WriteFile(noise, std::string(4096, '\x01'));
  dialogs.Clear();
  dialogs.AnswerFile(noise);
  commands.Open();
  // Two dialogs: the file chooser, then the message explaining why the file was not loaded.
  ASSERT_EQ(dialogs.shown().size(), 2u);
  EXPECT_EQ(dialogs.shown()[1].text.rfind(noise + ": not a Trackwise catalogue", 0), 0u) << dialogs.shown()[1].text;
  EXPECT_EQ(dialogs.shown()[1].icon, MsgIcon::kExclamation);
  EXPECT_EQ(current.CatalogueDb->path(), other) << "the catalogue open before stays open";
  // A failed Open changes neither the open catalogue nor the recorded path.
  EXPECT_EQ(current.DatabasePath, other);

  // A FIFO is said to be no catalogue at once; nothing waits for a writer.
  const std::string fifo = dir.File("fifo.mdb");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  dialogs.Clear();
  dialogs.AnswerFile(fifo);
  commands.Open();
  ASSERT_EQ(dialogs.shown().size(), 2u);
  // A FIFO is rejected before anything tries to read it, with its own reason after the usual text.
  EXPECT_EQ(dialogs.shown()[1].text, fifo + ": not a Trackwise catalogue (not a regular file)");
  EXPECT_EQ(current.CatalogueDb->path(), other);
}

TEST_F(FileMenuTest, NewLaysOutAnEmptyCatalogueOpensItAndNeverReplacesAFile) {
  const std::string made = dir.File("Fresh.mdb");
  dialogs.AnswerFile(made);
  commands.CreateNew();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].options.title, "New Trackwise database");
  EXPECT_EQ(dialogs.shown()[0].options.filter, kCatalogueFilter);
  EXPECT_EQ(dialogs.shown()[0].options.directory, dir.path()) << "where the open catalogue is";
  EXPECT_EQ(current.CatalogueDb->path(), made);
  // A new catalogue starts with no tracks.
  EXPECT_EQ(current.CatalogueDb->rsTrack().RecordCount(), 0);
  EXPECT_EQ(host.recent.back(), made);
  EXPECT_EQ(host.caption, " Trackwise 'Fresh.mdb'");

  // An existing file, catalogue or not, is left as it is.
  test::WriteFile(dir.File("notes.mdb"), "my notes");
  // Both an existing catalogue and a plain file that is no catalogue are refused.
  for (const std::string& taken : {path, dir.File("notes.mdb")}) {
    const std::string before = test::ReadFile(taken);
    dialogs.Clear();
    dialogs.AnswerFile(taken);
    commands.CreateNew();
    // The file dialog plus one refusal message; the file keeps its bytes and the current catalogue
    // stays the new one.
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[1].text,
              taken + " already exists: choose another name (an existing file is never replaced).");
    EXPECT_EQ(test::ReadFile(taken), before);
    EXPECT_EQ(current.CatalogueDb->path(), made);
  }
}

TEST_F(FileMenuTest, SaveAsMakesTheCopyCurrentAndLeavesTheOldFile) {
  const std::string bytes = test::ReadFile(path);
  const std::string copy = dir.File("Copy.mdb");
  dialogs.AnswerFile(copy);
  commands.SaveAs();
  EXPECT_EQ(dialogs.shown().at(0).options.title, "Save Trackwise database as...");
  EXPECT_EQ(current.DatabasePath, copy);
  EXPECT_EQ(current.CatalogueDb->path(), copy);
  EXPECT_EQ(host.recent.back(), copy);
  // The file open before Save As is left exactly as it was.
  EXPECT_EQ(test::ReadFile(path), bytes);
  // The copy holds the same pages as the original, and it becomes the current catalogue.
  EXPECT_TRUE(SamePages(copy, path));

  // A copy that cannot be made is reported; nothing else changes.
  dialogs.Clear();
  dialogs.AnswerFile(dir.File("no/such/dir/x.mdb"));
  commands.SaveAs();
  ASSERT_EQ(dialogs.shown().size(), 2u);
  // The failure message begins with "Cannot save" and the chosen path.
  EXPECT_EQ(dialogs.shown()[1].text.rfind("Cannot save " + dir.File("no/such/dir/x.mdb"), 0), 0u);
  // A failed Save As leaves the earlier copy current.
  EXPECT_EQ(current.CatalogueDb->path(), copy);
}

TEST_F(FileMenuTest, CompactAsksFirstAndSaysWhenItIsDone) {
  // Answering No leaves the file as it was and the catalogue still loaded.
  dialogs.AnswerMessage(MsgAnswer::kNo);
  const off_t before = SizeOf(path);
  commands.Compact();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].title, "Compact database?");
  EXPECT_EQ(dialogs.shown()[0].text, "Compact current database?\n[" + path + "]");
  EXPECT_EQ(dialogs.shown()[0].buttons, MsgButtons::kYesNo);
  EXPECT_EQ(SizeOf(path), before);
  EXPECT_NE(current.CatalogueDb, nullptr);

  dialogs.Clear();
  // This time two dialogs appear: the question, then "Completed!".
  commands.Compact();
  ASSERT_EQ(dialogs.shown().size(), 2u);
  EXPECT_EQ(dialogs.shown()[1].text, "Completed!");
  EXPECT_EQ(dialogs.shown()[1].title, "Compact database");
  EXPECT_LT(SizeOf(path), before);
  // CompactCatalogue refuses a catalogue open in Trackwise, yet the command succeeds, so the
  // catalogue has to be released first and loaded again afterwards with its 100 tracks.
  ASSERT_NE(current.CatalogueDb, nullptr);
  EXPECT_EQ(current.CatalogueDb->rsTrack().RecordCount(), 100);
  EXPECT_EQ(host.caption, " Trackwise 'Music Collection.mdb'");

  // Locked by another program: one message, the catalogue open again as it was.
  dialogs.Clear();
  {
    OtherWriter writer(path);
    // The other program's lock lasts only as long as the Compact call.
    commands.Compact();
  }
  // The question plus one failure message, and the catalogue is loaded again all the same.
  ASSERT_EQ(dialogs.shown().size(), 2u);
  EXPECT_EQ(dialogs.shown()[1].text, "Cannot compact " + path + ":\nthe file is locked by another program");
  ASSERT_NE(current.CatalogueDb, nullptr);
  EXPECT_EQ(current.CatalogueDb->rsTrack().RecordCount(), 100);
}

}  // namespace
}  // namespace trackwise::catalogue
