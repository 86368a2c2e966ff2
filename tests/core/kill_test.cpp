// A process killed (SIGKILL) in the middle of a compaction or a category
// delete leaves a catalogue that opens, is intact, and holds either all of
// its old rows or the finished result.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "catalogue/file_commands.h"
#include "catalogue/folder_edit.h"
#include "support/catalogue_fixture.h"
#include "support/temp_dir.h"

namespace trackwise {
namespace {

using Clock = std::chrono::steady_clock;

// Runs `work` in a child process; with a delay, kills it with SIGKILL after
// that long. Returns how long the child ran and whether the kill caught it
// before it had finished.
struct ChildRun {
  // Time from just before the fork until the child is reaped.
  Clock::duration took;
  // True when the child ended by a signal, meaning the SIGKILL came before it exited.
  bool killedMidway;
};
// The child leaves through _exit, which skips the exit handlers and static destructors it shares
// with the parent test process. Exit code 3 marks work that returned false.
ChildRun RunInChild(const std::function<bool()>& work, std::optional<Clock::duration> killAfter) {
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) _exit(work() ? 0 : 3);
  // If the child has already exited, it stays a zombie until waitpid, so the kill cannot reach
  // another process.
  if (killAfter) {
    std::this_thread::sleep_for(*killAfter);
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Only an unkilled run checks its exit status. A killed run is judged by the file it leaves.
  if (!killAfter) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the work itself failed";
  }
  return {Clock::now() - start, WIFSIGNALED(status)};
}

// Returns the first column of the first row, or -1 when the query yields no row.
std::int64_t Query(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);  // rolls a hot journal back
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  const std::int64_t n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return n;
}

bool Intact(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
  const bool ok = sqlite3_step(stmt) == SQLITE_ROW &&
                  std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) == "ok";
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return ok;
}

// Kills per test, spread over the length of one full run.
constexpr int kKills = 12;

// Category 1 holds 100 artists x 10 albums x 100 tracks; category 2 a few
// tracks of its own.
void MakeLargeCatalogue(const std::string& path) {
  // Track i gets artist (i-1)/1000+1 and album (i-1)/100+1; track 1234, for example, gets artist 2
  // and album 13. The delete of every third ID leaves category 1 with 66667 tracks.
  test::CreateCatalogue(path);
  test::ExecSql(path,
                "INSERT INTO Category VALUES (1, 'Big'), (2, 'Small');"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                "INSERT INTO Artist SELECT i, printf('Artist %03d', i), 1 FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                "INSERT INTO Album SELECT i, (i - 1) / 10 + 1, printf('Album %04d', i) FROM n;"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                "INSERT INTO Track SELECT i, 1, (i - 1) / 1000 + 1, (i - 1) / 100 + 1, printf('Track %06d', i), "
                "printf('/home/listener/Music/Big/Artist %03d/Album %04d/', (i - 1) / 1000 + 1, (i - 1) / 100 + 1), "
                "printf('%06d.mp3', i), 0, 128, '03:00' FROM n;"
                "INSERT INTO Track VALUES (200001, 2, -1, -1, 'a', '/s/', 'a.mp3', 0, 128, '01:00'),"
                " (200002, 2, -1, -1, 'b', '/s/', 'b.mp3', 0, 128, '01:00');"
                "DELETE FROM Track WHERE TrackID % 3 = 0 AND CategoryID = 1;");
}

class KillTest : public ::testing::Test {
 protected:
  // FreshCopy restores the work file from this catalogue before every run, so each kill starts
  // from the same state.
  void SetUp() override { MakeLargeCatalogue(original); }
  void FreshCopy() { test::WriteFile(work, test::ReadFile(original)); }

  test::TempDir dir;
  std::string original = dir.File("original.mdb");
  std::string work = dir.File("work.mdb");
};

TEST_F(KillTest, AKilledCompactionLeavesTheOldCatalogueOrTheCompactedOne) {
  const std::int64_t tracks = Query(original, "SELECT count(*) FROM Track");
  const std::int64_t idSum = Query(original, "SELECT sum(TrackID) FROM Track");
  FreshCopy();
  // One full, unkilled run gives the time the kill delays are based on.
  const ChildRun full = RunInChild([this] { return catalogue::CompactCatalogue(work).ok(); }, std::nullopt);

  int midway = 0;
  for (int k = 0; k < kKills; ++k) {
    FreshCopy();
    const ChildRun run = RunInChild([this] { return catalogue::CompactCatalogue(work).ok(); },
                               full.took * (2 * k + 1) / (2 * kKills));
    midway += run.killedMidway ? 1 : 0;
    ASSERT_TRUE(Intact(work)) << "kill " << k;
    // The track count and ID sum are the same in the old file and the compacted one, so both
    // outcomes pass.
    EXPECT_EQ(Query(work, "SELECT count(*) FROM Track"), tracks) << "kill " << k;
    EXPECT_EQ(Query(work, "SELECT sum(TrackID) FROM Track"), idSum) << "kill " << k;
    EXPECT_TRUE(catalogue::Catalogue::Open(work).ok()) << "kill " << k;
  }
  // At least one kill must land during a compaction; otherwise the checks above prove nothing
  // about an interruption.
  EXPECT_GE(midway, 1) << "no kill landed during a compaction";
  // A copy left behind by a killed run is cleared by the next compaction.
  const Status again = catalogue::CompactCatalogue(work);
  EXPECT_TRUE(again.ok()) << again.message();
}

TEST_F(KillTest, AKilledCategoryDeleteLeavesAllOrNothing) {
  const std::int64_t bigTracks = Query(original, "SELECT count(*) FROM Track WHERE CategoryID = 1");
  auto deleteBig = [this] {
    auto opened = catalogue::Catalogue::Open(work);
    return opened.ok() && catalogue::DeleteFolder(**opened, {catalogue::FolderKind::kCategory, 1}).ok();
  };
  FreshCopy();
  const ChildRun full = RunInChild(deleteBig, std::nullopt);
  // A completed delete leaves no tracks in category 1.
  ASSERT_EQ(Query(work, "SELECT count(*) FROM Track WHERE CategoryID = 1"), 0);

  int midway = 0, kept = 0;
  for (int k = 0; k < kKills; ++k) {
    FreshCopy();
    const ChildRun run = RunInChild(deleteBig, full.took * (2 * k + 1) / (2 * kKills));
    midway += run.killedMidway ? 1 : 0;
    ASSERT_TRUE(Intact(work)) << "kill " << k;
    // If the category row is still there, the delete never committed, and all its tracks, 100
    // artists and 1000 albums must remain; otherwise none of them may.
    const bool categoryThere = Query(work, "SELECT count(*) FROM Category WHERE CategoryID = 1") == 1;
    const std::int64_t expectTracks = categoryThere ? bigTracks : 0;
    EXPECT_EQ(Query(work, "SELECT count(*) FROM Track WHERE CategoryID = 1"), expectTracks) << "kill " << k;
    EXPECT_EQ(Query(work, "SELECT count(*) FROM Artist"), categoryThere ? 100 : 0) << "kill " << k;
    EXPECT_EQ(Query(work, "SELECT count(*) FROM Album"), categoryThere ? 1000 : 0) << "kill " << k;
    // Category 2's two tracks survive in both outcomes.
    EXPECT_EQ(Query(work, "SELECT count(*) FROM Track WHERE CategoryID = 2"), 2) << "kill " << k;
    EXPECT_TRUE(catalogue::Catalogue::Open(work).ok()) << "kill " << k;
    kept += categoryThere ? 1 : 0;
  }
  EXPECT_GE(midway, 1) << "no kill landed during a delete";
  // At least one kill must come before the commit, so the case where everything is kept is
  // exercised.
  EXPECT_GE(kept, 1) << "no kill landed before the delete was committed";
}

TEST(KillNew, AKilledNewLeavesNoFileOrAWholeCatalogue) {
  test::TempDir dir;
  const std::string path = dir.File("new.mdb");
  const ChildRun full = RunInChild([&path] { return catalogue::Catalogue::Create(path).ok(); }, std::nullopt);
  ASSERT_TRUE(catalogue::Catalogue::Open(path).ok());
  int absent = 0;
  for (int k = 0; k < kKills; ++k) {
    ::unlink(path.c_str());
    // Delays of k/kKills of the full time, so the first kill comes right after the fork.
    RunInChild([&path] { return catalogue::Catalogue::Create(path).ok(); }, full.took * k / kKills);
    // No file under the name means the kill came before the catalogue was put in place.
    if (::access(path.c_str(), F_OK) != 0) {
      ++absent;
      // Nothing under the name: a new run makes the catalogue.
      EXPECT_TRUE(catalogue::Catalogue::Create(path).ok()) << "kill " << k;
    }
    // Whether the killed run left it or the retry made it, the file must open as a catalogue.
    EXPECT_TRUE(catalogue::Catalogue::Open(path).ok()) << "kill " << k;
  }
  EXPECT_GE(absent, 1) << "no kill landed before the catalogue was in place";
}

}  // namespace
}  // namespace trackwise
