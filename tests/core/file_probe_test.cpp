// Reading the heads of files: the batched way (io_uring) answers exactly as
// the plain way, falls back file by file, never waits forever, and an
// import is the same row for row whichever way it read its files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "import/file_probe.h"
#include "import/import_walk.h"
#include "support/import_fixture.h"
#include "support/mp3_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::import {
namespace {

namespace fs = std::filesystem;
using Way = FileProber::Way;

// Writes every field of a probe into one line: the open error, the length or "-" when none was
// found, the head bytes, and the frame and its offset when one was found. Equal lines therefore
// mean equal probes.
std::string Describe(const ProbedFile& file) {
  std::string text = "error " + std::to_string(file.openError) + " length " +
                     (file.length ? std::to_string(*file.length) : "-") + " head ";
  text.append(reinterpret_cast<const char*>(file.head.data()), file.headSize);
  if (file.frameSize > 0) {
    text += " frame at " + std::to_string(file.frameOffset) + " ";
    text.append(reinterpret_cast<const char*>(file.frame.data()), file.frameSize);
  }
  return text;
}

std::vector<std::string> Describe(const std::vector<ProbedFile>& files) {
  std::vector<std::string> lines;
  for (const ProbedFile& file : files) lines.push_back(Describe(file));
  return lines;
}

// Probes take names relative to a directory descriptor, so the fixture opens the temporary folder
// once for each test.
class FileProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // O_DIRECTORY makes the open fail unless the path is a directory.
    fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
  }
  void TearDown() override { ::close(fd); }

  test::TempDir dir;
  int fd = -1;
};

TEST_F(FileProbeTest, BothWaysGiveTheSameAnswerForEveryKindOfEntry) {
  // (A short stall bound: should anything wait in the ring, it is cancelled soon.)
  auto batched = MakeBatchedProber(std::chrono::milliseconds(500));
  if (!batched) GTEST_SKIP() << "io_uring is not available here";
  test::WriteMp3(dir.File("song.mp3"));
  test::WriteFile(dir.File("empty.mp3"), "");
  // Lengths 0, 1, 2, exactly kProbeBytes and one more test the edges of how much of the head is
  // read.
  test::WriteFile(dir.File("one.mp3"), "\xFF");
  test::WriteFile(dir.File("two.mp3"), "\xFF\xFB");
  test::WriteFile(dir.File("full.mp3"), std::string(kProbeBytes, 'x'));
  test::WriteFile(dir.File("longer.mp3"), std::string(kProbeBytes + 1, 'y'));
  fs::create_directory(dir.File("folder.mp3"));
  ASSERT_EQ(::mkfifo(dir.File("pipe.mp3").c_str(), 0644), 0);
  fs::create_symlink(dir.File("song.mp3"), dir.File("link.mp3"));
  fs::create_symlink(dir.File("nowhere"), dir.File("dangling.mp3"));
  // An ID3v2.3 tag of 100 bytes, then the frame header.
  test::WriteFile(dir.File("tagged.mp3"), std::string("ID3\x03\0\0\0\0\0\x64", 10) + std::string(100, 't') +
                                              "\xFF\xFB\x90\x64" + std::string(5000, '\0'));
  const std::vector<std::string> names = {"song.mp3", "empty.mp3",    "one.mp3",     "two.mp3",
                                          "full.mp3", "longer.mp3",   "folder.mp3",  "pipe.mp3",
                                          "link.mp3", "dangling.mp3", "missing.mp3", "tagged.mp3"};

  const auto plain = Describe(MakePlainProber()->Probe(fd, names));
  EXPECT_EQ(Describe(batched->Probe(fd, names)), plain);
  // Spot checks that the answers are the right ones, not just equal.
  EXPECT_EQ(plain[0].substr(0, 26), "error 0 length 4000000 hea");
  EXPECT_EQ(plain[1], "error 0 length 0 head ");
  // The file is one byte longer than kProbeBytes, but only kProbeBytes of it are read.
  EXPECT_EQ(plain[5], "error 0 length " + std::to_string(kProbeBytes + 1) + " head " + std::string(kProbeBytes, 'y'));
  EXPECT_EQ(plain[6], "error 0 length - head ") << "a directory opens but is no file";
  EXPECT_EQ(plain[7], "error 0 length - head ") << "a pipe is opened without waiting and not read";
  // A dangling link fails with ENOENT, exactly like the missing file after it.
  EXPECT_EQ(plain[9], "error " + std::to_string(ENOENT) + " length - head ");
  EXPECT_EQ(plain[10], plain[9]);
  EXPECT_NE(plain[11].find(" frame at 110 \xFF\xFB\x90\x64"), std::string::npos) << "the frame after the tag";
}

TEST_F(FileProbeTest, ManyProbesInFlightComeBackInTheirOwnOrder) {
  auto batched = MakeBatchedProber();
  if (!batched) GTEST_SKIP() << "io_uring is not available here";
  // More files than the ring has slots, in three probes finished out of order.
  std::vector<std::vector<std::string>> groups(3);
  // 450 files, with i % 3 picking the group, so each group has 150 files and each file's contents
  // differ by index.
  for (int i = 0; i < 450; ++i) {
    const std::string name = "f" + std::to_string(i) + ".mp3";
    test::WriteFile(dir.File(name), "head" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 20), '.'));
    groups[static_cast<std::size_t>(i % 3)].push_back(name);
  }
  const auto plain = MakePlainProber();
  std::vector<FileProber::Ticket> tickets;
  // All three probes are started before any is finished, so they are all in flight at once.
  for (const auto& group : groups) tickets.push_back(batched->Start(fd, group));
  // Finishing them in the order 2, 0, 1 checks that each ticket gets its own answers back.
  for (int g : {2, 0, 1}) {
    EXPECT_EQ(Describe(batched->Finish(tickets[static_cast<std::size_t>(g)])),
              Describe(plain->Probe(fd, groups[static_cast<std::size_t>(g)])))
        << "group " << g;
  }
  // An unknown ticket yields no answers instead of failing.
  EXPECT_TRUE(batched->Finish(12345).empty()) << "an unknown probe has no answers";
}

TEST_F(FileProbeTest, AReadThatNeverEndsIsCancelledAndTheFileProbedPlainly) {
  auto batched = MakeBatchedProber(std::chrono::milliseconds(300));
  if (!batched) GTEST_SKIP() << "io_uring is not available here";
  // A pipe with a writer that never writes: a blocking read would wait forever.
  ASSERT_EQ(::mkfifo(dir.File("silent.mp3").c_str(), 0644), 0);
  // Opening the FIFO for reading and writing gives it a writer that never writes, so a read of it
  // waits for data.
  const int writer = ::open(dir.File("silent.mp3").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  test::WriteMp3(dir.File("song.mp3"));
  const std::vector<std::string> names = {"silent.mp3", "song.mp3"};
  const auto started = std::chrono::steady_clock::now();
  const auto answers = Describe(batched->Probe(fd, names));
  // The 300 ms stall bound has to cancel the read long before this 10-second limit.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(answers, Describe(MakePlainProber()->Probe(fd, names)));
  // The rest of the run goes on, the plain way.
  EXPECT_EQ(Describe(batched->Probe(fd, {"song.mp3"})), Describe(MakePlainProber()->Probe(fd, {"song.mp3"})));
  ::close(writer);
}

TEST_F(FileProbeTest, AFifoWithoutAWriterIsNoStall) {
  // A stall would be noticed only after a minute: the test's bound is far
  // below that.
  auto batched = MakeBatchedProber(std::chrono::seconds(60));
  if (!batched) GTEST_SKIP() << "io_uring is not available here";
  ASSERT_EQ(::mkfifo(dir.File("pipe.mp3").c_str(), 0644), 0);
  test::WriteMp3(dir.File("song.mp3"));
  const std::vector<std::string> names = {"pipe.mp3", "song.mp3"};
  const auto started = std::chrono::steady_clock::now();
  const auto answers = Describe(batched->Probe(fd, names));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_EQ(answers, Describe(MakePlainProber()->Probe(fd, names)));
}

TEST(FileProbeChoice, TheEnvironmentForcesThePlainWay) {
  // The variable is saved so the test can restore it, or remove it again if it was unset.
  const char* before = std::getenv("TRACKWISE_PLAIN_IO");
  const std::string saved = before ? before : "";
  ::setenv("TRACKWISE_PLAIN_IO", "1", 1);
  EXPECT_EQ(MakeFileProber()->way(), Way::kPlain);
  ::setenv("TRACKWISE_PLAIN_IO", "0", 1);
  // "0" does not force anything: the batched way is used wherever it is available.
  EXPECT_EQ(MakeFileProber()->way(), MakeBatchedProber() ? Way::kBatched : Way::kPlain);
  if (before) {
    ::setenv("TRACKWISE_PLAIN_IO", saved.c_str(), 1);
  } else {
    ::unsetenv("TRACKWISE_PLAIN_IO");
  }
}

// Every row of the four tables, in row order, as text.
std::vector<std::string> Rows(const std::string& path) {
  sqlite3* db = nullptr;
  std::vector<std::string> rows;
  // A file that cannot be opened yields no rows at all.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return rows;
  for (const char* table : {"Category", "Artist", "Album", "Track"}) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, (std::string("SELECT * FROM ") + table + " ORDER BY rowid").c_str(), -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row = table;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const auto* text = sqlite3_column_text(stmt, c);
        // Each column carries its SQLite type code, so an integer 1 and the text "1" describe
        // differently.
        row += "|" + std::to_string(sqlite3_column_type(stmt, c)) + ":" +
               (text ? reinterpret_cast<const char*>(text) : "");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return rows;
}

class WaysTest : public test::ImportFixture {
 protected:
  // Imports the tree into a fresh copy of the catalogue, reading its files
  // the given way; returns the copy's rows.
  std::vector<std::string> ImportAs(std::unique_ptr<FileProber> prober, const std::string& copy, int structure,
                                    std::string& problems) {
    // copy_file throws when the target already exists, so each call needs its own name.
    fs::copy_file(path, copy);
    auto opened = catalogue::Catalogue::Open(copy);
    EXPECT_TRUE(opened.ok());
    test::RecordingSink quiet;
    {
      // The walker lives in its own block so it is gone before the catalogue it holds is closed.
      ImportWalker walker(*opened.value(), quiet);
      const Way way = prober->way();
      walker.SetFileProber(std::move(prober));
      walker.Run(static_cast<import::ImportStructure>(structure), root, 1, import::kNoFolder, import::kNoFolder, true);
      // The walker must report the way of the prober it was given.
      EXPECT_EQ(walker.fileWay(), way);
      const ImportProgress& p = walker.progress();
      // The problems, together with the counts of files seen, added and skipped, are compared
      // between the two ways as well.
      problems = ImportProblems(p) + " seen " + std::to_string(p.filesSeen) + " added " +
                 std::to_string(p.tracksAdded) + " skipped " + std::to_string(p.tracksSkipped);
    }
    // The catalogue is closed before its rows are read back from the file.
    opened.value().reset();
    return Rows(copy);
  }
};

TEST_F(WaysTest, AnImportIsTheSameRowForRowWhicheverWayItReads) {
  if (!MakeBatchedProber()) GTEST_SKIP() << "io_uring is not available here";
  Mp3("Rock/Band/Live/01 - One.mp3");
  Mp3("Rock/Band/Live/02 - Two.MP3", 8000);
  test::WriteFile(root + "Rock/Band/Live/short.mp3", "\xFF\xFB");
  test::WriteFile(root + "Rock/Band/Live/junk.mp3", "not an mpeg file at all");
  test::WriteMp3(root + "Rock/Band/Live/v2.mp3", "ID3\x03", 5000);
  Mp3("Rock/Band/band.mp3");
  Mp3("Rock/loose.mp3");
  fs::create_directories(root + "Rock/Band/Live/folder.mp3");
  ASSERT_EQ(::mkfifo((root + "Rock/pipe.mp3").c_str(), 0644), 0);
  fs::create_symlink(root + "Rock/loose.mp3", root + "Rock/link.mp3");
  // Enough files in one album to need several groups and every ring slot.
  for (int i = 0; i < 600; ++i) {
    // Every file gets a different size, so rows that got mixed up between files would show.
    Mp3("Jazz/Trio/Big/" + std::to_string(1000 + i) + ".mp3", 1000 + static_cast<std::uint64_t>(i) * 977);
  }
  // Catalogued already: skipped alike.
  test::ExecSql(path, "INSERT INTO Category VALUES (1, 'Rock'); INSERT INTO Track VALUES (5, 1, -1, -1, 'Mine', '" +
                          root + "Rock/', 'loose.mp3', 3, 320, '09:99');");

  for (int structure : {1, 4}) {
    std::string plainProblems, batchedProblems;
    const std::string tag = std::to_string(structure);
    // Each way imports into its own copy of the same starting catalogue.
    const auto plain = ImportAs(MakePlainProber(), dir.File("plain" + tag + ".mdb"), structure, plainProblems);
    const auto batched = ImportAs(MakeBatchedProber(), dir.File("batched" + tag + ".mdb"), structure, batchedProblems);
    EXPECT_EQ(batched, plain) << "structure " << structure;
    EXPECT_EQ(batchedProblems, plainProblems) << "structure " << structure;
    // The 600 Jazz files alone make more than 600 rows once categories, artists and albums are
    // added.
    EXPECT_GT(plain.size(), 600u) << "structure " << structure;
  }
}

}  // namespace
}  // namespace trackwise::import
