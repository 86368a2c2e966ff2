// Catalogues of the Windows version: the Jet fixtures converted row for row,
// the directory mappings, and the command line.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <fstream>
#include <sstream>

#include "catalogue/catalogue.h"
#include "catalogue/jet_convert.h"
#include "catalogue/schema.h"
#include "cli/command.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace trackwise::catalogue {
namespace {

// Directory of the Jet fixtures: each name used below is read as kJet + name + ".mdb", with a
// matching ".expected.tsv" beside it.
const std::string kJet = std::string(TRACKWISE_TEST_DATA) + "/jet/";

// Each table's rows as the expected file lists them: "Table<TAB>values", \N
// for a NULL.
std::vector<std::string> ExpectedRows(const std::string& file) {
  // A file that cannot be opened gives no lines and so an empty list, not an error. Empty lines
  // and lines starting with '#' are skipped, so expected files may carry comments.
  std::ifstream in(file);
  std::vector<std::string> rows;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') rows.push_back(line);
  }
  return rows;
}

// The converted catalogue's rows in the same form, by identifier, with the
// storage class of each value checked against the schema: a whole-number
// field holds integers, a text field texts (an empty text is no NULL).
std::vector<std::string> StoredRows(const std::string& path) {
  // Opened read-only, because this helper only reads the converted file.
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::vector<std::string> rows;
  // Tables come in kAllTables order and rows within each table in idField order. The flat list
  // therefore matches the expected file only if that file keeps the same table order and sorts
  // each table's rows by identifier.
  for (const Table table : kAllTables) {
    const TableDef& def = Definition(table);
    std::string sql = "SELECT ";
    // Builds the column list from the schema: fields a, b and c give "SELECT a, b, c", with no
    // separator before the first.
    for (std::size_t f = 0; f < def.fields.size(); ++f) sql += (f ? ", " : "") + std::string(def.fields[f].name);
    sql += " FROM " + std::string(def.name) + " ORDER BY " + std::string(def.idField);
    sqlite3_stmt* stmt = nullptr;
    // EXPECT rather than ASSERT, since a gtest ASSERT can only be used in a function returning
    // void.
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      // Each row starts with the table name and gets a tab before every value, which gives the
      // "Table<TAB>values" form of the expected file.
      std::string row(def.name);
      for (std::size_t f = 0; f < def.fields.size(); ++f) {
        const int type = sqlite3_column_type(stmt, static_cast<int>(f));
        row += '\t';
        // A NULL becomes the two characters \N and skips the storage-class check, so a NULL passes
        // in a field of either type.
        if (type == SQLITE_NULL) {
          row += "\\N";
          continue;
        }
        // The storage class must match the schema: an integer field stored as text, or a text
        // field stored as an integer, fails here with the field name and the row built so far.
        EXPECT_EQ(type, def.fields[f].type == FieldType::kInteger ? SQLITE_INTEGER : SQLITE_TEXT)
            << def.fields[f].name << " of " << row;
        // sqlite3_column_text converts an integer to its decimal text. An empty text gives an
        // empty field, which differs from \N.
        row += reinterpret_cast<const char*>(sqlite3_column_text(stmt, static_cast<int>(f)));
      }
      rows.push_back(row);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return rows;
}

// Each fixture is read, then converted with no path mappings, then compared row for row with its
// expected file. The report's per-table counts must add up to the same number of rows.
TEST(JetConvert, EveryFixtureConvertsToItsExpectedRows) {
  for (const char* name : {"empty", "small", "probe", "v2003/small", "uncompressed/small"}) {
    SCOPED_TRACE(name);
    // A fresh directory per fixture, so each conversion writes to a "new.mdb" that does not exist
    // yet.
    test::TempDir dir;
    ASSERT_TRUE(IsJetFile(kJet + name + ".mdb"));
    auto tables = ReadJetCatalogue(kJet + name + ".mdb");
    ASSERT_TRUE(tables.ok()) << tables.status().message();
    auto report = ConvertJetCatalogue(tables.value(), dir.File("new.mdb"), {});
    ASSERT_TRUE(report.ok()) << report.status().message();
    const std::vector<std::string> expected = ExpectedRows(kJet + name + ".expected.tsv");
    EXPECT_EQ(StoredRows(dir.File("new.mdb")), expected);
    // report->rows holds one count per table. Each expected line is one row, so the sum of the
    // counts must equal the number of lines.
    std::size_t total = 0;
    for (const std::size_t rows : report->rows) total += rows;
    EXPECT_EQ(total, expected.size());
    // The result is a catalogue the program opens.
    EXPECT_TRUE(Catalogue::OpenForReading(dir.File("new.mdb")).ok());
  }
}

// The longest matching mapping wins, letter case is ignored, and a match must end at a name
// boundary. The rest of the path follows the mapped directory with slashes in place of
// backslashes.
TEST(JetConvert, DirectoriesMoveByTheirLongestMappedPrefix) {
  const std::vector<PathMapping> mappings = {
      {"D:\\MP3\\", "/home/me/Music/"},
      {"d:\\mp3\\rock", "/srv/rock"},
      {"\\\\server\\share\\", "/mnt/share"},
      {"E:", "/media/e"},
  };
  // Each case pairs a Windows directory with the directory expected, or with nullopt when no
  // mapping applies.
  const struct {
    const char* windows;
    std::optional<std::string> moved;
  } kCases[] = {
      {"D:\\MP3\\Pop\\A B\\", "/home/me/Music/Pop/A B/"},
      {"D:\\MP3\\Rock\\A B\\", "/srv/rock/A B/"},  // the longer prefix, letter case aside
      {"d:\\Mp3\\", "/home/me/Music/"},
      {"D:\\MP3", "/home/me/Music/"},     // without its last backslash
      {"D:\\MP3X\\Pop\\", std::nullopt},  // only whole names match
      {"\\\\server\\share\\x\\", "/mnt/share/x/"},
      {"E:\\Musique\\Café Chanson\\", "/media/e/Musique/Café Chanson/"},
      {"F:\\", std::nullopt},
      {"", std::nullopt},
  };
  // Example: "D:\MP3\Pop\A B\" matches "D:\MP3\", and its remainder "Pop\A B\" becomes "Pop/A B/"
  // after "/home/me/Music/". "D:\MP3X\Pop\" fails because the prefix would end mid-name.
  for (const auto& c : kCases) EXPECT_EQ(MapDirectory(c.windows, mappings), c.moved) << c.windows;

  // DirectoryPrefix keeps one directory level below a drive, or the server and share of a UNC
  // path. A bare drive is its own prefix.
  EXPECT_EQ(DirectoryPrefix("D:\\MP3\\Rock\\A\\"), "D:\\MP3\\");
  EXPECT_EQ(DirectoryPrefix("D:\\"), "D:\\");
  EXPECT_EQ(DirectoryPrefix("\\\\server\\share\\x\\"), "\\\\server\\share\\");
  // The split is at the first '=', so the directory side may itself contain '='. An empty Windows
  // side, or no '=' at all, gives no mapping.
  EXPECT_EQ(ParsePathMapping("D:\\MP3\\=/home/me/a=b")->directory, "/home/me/a=b");
  EXPECT_FALSE(ParsePathMapping("=/home"));
  EXPECT_FALSE(ParsePathMapping("D:\\"));
}

// One conversion of the small fixture with one mapping. The report is checked for rows per table,
// moved tracks, files found and prefixes left unmapped.
TEST(JetConvert, TheReportCountsMovedTracksTheirFilesAndWhatWasLeft) {
  test::TempDir dir;
  const std::string music = dir.File("Music");
  auto tables = ReadJetCatalogue(kJet + "small.mdb");
  ASSERT_TRUE(tables.ok());
  // DirectoryPrefixes groups the track table's rows by prefix, with a count for each. The counts
  // must sum to the row count, so each track falls under exactly one prefix.
  const auto prefixes = DirectoryPrefixes(tables->at(3));
  ASSERT_FALSE(prefixes.empty());
  std::size_t listed = 0;
  for (const auto& [prefix, tracks] : prefixes) listed += tracks;
  EXPECT_EQ(listed, tables->at(3).rows.size());

  // One track's file is where the mapping puts it.
  std::filesystem::create_directories(music + "/Rock/The Night Owls/First Flight");
  test::WriteFile(music + "/Rock/The Night Owls/First Flight/01 - Intro.mp3", "ID3");
  auto report = ConvertJetCatalogue(tables.value(), dir.File("new.mdb"), {{"D:\\MP3\\", music}});
  ASSERT_TRUE(report.ok()) << report.status().message();
  // Per table in report order: 3 categories, 5 artists, 6 albums and 40 tracks.
  EXPECT_EQ(report->rows, (std::array<std::size_t, 4>{3, 5, 6, 40}));
  EXPECT_EQ(report->filesFound, 1u);
  std::size_t left = 0;
  // unmapped lists the prefixes no mapping covered, with their track counts. The mapped prefix
  // must not be among them, and moved plus left must account for all 40 tracks.
  for (const auto& [prefix, tracks] : report->unmapped) {
    EXPECT_NE(prefix, "D:\\MP3\\");
    left += tracks;
  }
  EXPECT_EQ(report->tracksMoved + left, 40u);
  // The text names the track total and a prefix no mapping covered in this call, here
  // "E:\Musique\".
  const std::string text = DescribeConversion(report.value());
  EXPECT_NE(text.find("tracks: 40"), std::string::npos) << text;
  EXPECT_NE(text.find("E:\\Musique\\"), std::string::npos) << text;
}

// Two ways a conversion must fail without leaving a new file: a target that already exists, and
// rows with a repeated identifier.
TEST(JetConvert, AnExistingTargetIsRefusedAndAFailureLeavesNoFile) {
  test::TempDir dir;
  auto tables = ReadJetCatalogue(kJet + "small.mdb");
  ASSERT_TRUE(tables.ok());
  test::WriteFile(dir.File("taken.mdb"), "mine");
  EXPECT_FALSE(ConvertJetCatalogue(tables.value(), dir.File("taken.mdb"), {}).ok());
  // The existing file keeps its contents unchanged.
  EXPECT_EQ(test::ReadFile(dir.File("taken.mdb")), "mine");

  // Two tracks with one identifier: the second is refused, nothing is made.
  auto twice = tables.value();
  // Appends a copy of the first track row, so two tracks share an identifier.
  twice[3].rows.push_back(twice[3].rows.front());
  EXPECT_FALSE(ConvertJetCatalogue(twice, dir.File("new.mdb"), {}).ok());
  std::size_t entries = 0;
  // Only taken.mdb may remain in the directory.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u) << "no half-made catalogue, no temporary file";
}

// Files that are not Jet files must be told apart without hanging: a FIFO, a catalogue made by
// this program, a short file and a missing path.
TEST(JetConvert, WhatIsNoJetFileIsToldWithoutBlocking) {
  test::TempDir dir;
  // Opening a FIFO for reading blocks until a writer appears, and nothing ever writes to this one.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  ASSERT_TRUE(Catalogue::Create(dir.File("ours.mdb")).ok());
  test::WriteFile(dir.File("short"), "\0\0\0\0Standard Jet");
  // Twenty header bytes followed by 5000 filler bytes.
  test::WriteFile(dir.File("lying.mdb"), std::string("\0\1\0\0Standard Jet DB\0", 20) + std::string(5000, 'x'));
  for (const char* name : {"fifo", "ours.mdb", "short", "missing"}) {
    EXPECT_FALSE(IsJetFile(dir.File(name))) << name;
    EXPECT_FALSE(ReadJetCatalogue(dir.File(name)).ok()) << name;
  }
  // IsJetFile accepts it, so passing that check does not mean ReadJetCatalogue can read the file.
  EXPECT_TRUE(IsJetFile(dir.File("lying.mdb")));
  EXPECT_FALSE(ReadJetCatalogue(dir.File("lying.mdb")).ok()) << "a signature without a database";
}

// Serialising the probe tables and parsing the text back must give the same names, columns and
// rows for all four tables. Corrupted text must be refused.
TEST(JetConvert, TheReadersOutputReadsBackExactlyAndBrokenOutputIsRefused) {
  auto tables = ReadJetTables(kJet + "probe.mdb");
  ASSERT_TRUE(tables.ok()) << tables.status().message();
  const std::string out = SerializeJetTables(tables.value());
  auto back = ParseJetTables(out);
  ASSERT_TRUE(back.ok()) << back.status().message();
  for (std::size_t t = 0; t < 4; ++t) {
    EXPECT_EQ(back->at(t).name, tables->at(t).name);
    EXPECT_EQ(back->at(t).columns, tables->at(t).columns);
    EXPECT_EQ(back->at(t).rows, tables->at(t).rows);
  }
  // The output cut by one character, the output with one extra character, two short hand-made
  // fragments and the empty string: each must fail to parse rather than yield tables.
  for (const std::string& broken : {out.substr(0, out.size() - 1), out + "x", std::string("TCategory\nS99:x"),
                                    std::string("TCategory\nS1:A\nI12\nE"), std::string()}) {
    // Only the first 40 characters go into the failure message.
    EXPECT_FALSE(ParseJetTables(broken).ok()) << broken.substr(0, 40);
  }
}

// libmdb loops on some damaged files and may crash on others: the reading
// runs in the helper, and this process gets an error in bounded time.
TEST(JetConvert, AReaderThatLoopsCrashesOrFloodsGivesAnError) {
  test::TempDir dir;
  // The damaged fixture keeps the reader looping, so the read must give up and say it "took too
  // long".
  auto loops = ReadJetCatalogue(kJet + "damaged/loops.mdb");
  ASSERT_FALSE(loops.ok());
  EXPECT_NE(loops.status().message().find("took too long"), std::string::npos) << loops.status().message();

  // Shell scripts that replace the helper, each with a phrase its error must contain. One kills
  // itself with SIGSEGV, one prints the same line without end, one writes its own message to
  // stderr and fails, and one prints a single line.
  const struct {
    const char* script;
    const char* said;
  } kStandIns[] = {
      {"#!/bin/sh\nkill -SEGV $$\n", "crashed"},
      {"#!/bin/sh\nexec yes TCategory\n", "more rows than its size allows"},
      {"#!/bin/sh\necho 'trackwise-jet-reader: no table Track' >&2\nexit 1\n", "no table Track"},
      {"#!/bin/sh\nprintf 'TCategory\\n'\n", "broken"},
  };
  // The variable's old value is kept so it can be put back after each run. An unset variable comes
  // back as an empty one.
  const char* built = std::getenv("TRACKWISE_JET_READER");
  const std::string before = built ? built : "";
  for (const auto& standIn : kStandIns) {
    test::WriteFile(dir.File("reader"), standIn.script);
    ::chmod(dir.File("reader").c_str(), 0755);
    ::setenv("TRACKWISE_JET_READER", dir.File("reader").c_str(), 1);
    auto read = ReadJetCatalogue(kJet + "small.mdb");
    ::setenv("TRACKWISE_JET_READER", before.c_str(), 1);
    ASSERT_FALSE(read.ok()) << standIn.script;
    // The kill shows as "crashed", the endless output as too many rows, the stderr text as given,
    // and the lone line as "broken".
    EXPECT_NE(read.status().message().find(standIn.said), std::string::npos) << read.status().message();
  }
  // This test program has no helper in ../libexec/trackwise/, and no build
  // path is compiled in to fall back on: the message says what is missing.
  ::unsetenv("TRACKWISE_JET_READER");
  auto missing = ReadJetCatalogue(kJet + "small.mdb");
  ::setenv("TRACKWISE_JET_READER", before.c_str(), 1);
  ASSERT_FALSE(missing.ok());
  // The variable is restored before this check, for the same reason as in the loop.
  EXPECT_NE(missing.status().message().find("is not installed"), std::string::npos) << missing.status().message();
}

using test::Cli;
using test::CliRun;

// A damaged file (cut short, a page of rows overwritten) gives fewer rows
// than its tables declare: said, and converted only when asked for, and
// then still no success.
TEST(JetConvert, ADamagedFileIsNeverConvertedSilentlyShort) {
  // Two damaged copies of the small fixture go through the convert command: one cut at 150 KiB,
  // one with a page of rows zeroed.
  test::TempDir dir;
  const std::string whole = test::ReadFile(kJet + "small.mdb");
  std::string page = whole;
  // Offset and length are whole 4096-byte pages, so exactly one page is overwritten and the file
  // keeps its size.
  page.replace(47 * 4096, 4096, std::string(4096, '\0'));  // a page of the Track table
  const struct {
    const char* name;
    std::string bytes;
    const char* said;
    const char* partly;  // what --partial keeps
  } kCases[] = {
      {"cut.mdb", whole.substr(0, 150 * 1024), "of the table Track, 0 of its 40 rows could be read",
       "Categories: 0, artists: 0, albums: 0, tracks: 0."},
      {"page.mdb", page, "of the table Track, 8 of its 40 rows could be read",
       "Categories: 3, artists: 5, albums: 6, tracks: 8."},
  };
  for (const auto& c : kCases) {
    test::WriteFile(dir.File(c.name), c.bytes);
    const std::string target = dir.File(std::string("new-") + c.name);
    // Without --partial the command exits with 1, says how many Track rows could be read, says
    // nothing was converted, and creates no target.
    const CliRun refused = Cli({"convert", dir.File(c.name), target});
    EXPECT_EQ(refused.status, 1) << c.name;
    EXPECT_NE(refused.err.find(c.said), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("Nothing was converted"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(target)) << c.name;

    // The target name is still free because the refused run made nothing. With --partial the
    // command writes what was read and reports the counts and the shortfall, but still exits with
    // 1.
    const CliRun partial = Cli({"convert", dir.File(c.name), target, "--partial"});
    EXPECT_EQ(partial.status, 1) << c.name << ": what is missing is no success";
    EXPECT_NE(partial.out.find(c.partly), std::string::npos) << partial.out;
    EXPECT_NE(partial.out.find(c.said), std::string::npos) << partial.out;
    // Even the cut file's empty result is a catalogue that opens.
    EXPECT_TRUE(Catalogue::OpenForReading(target).ok()) << c.name;
  }
  // A whole file declares what it holds.
  auto tables = ReadJetCatalogue(kJet + "small.mdb");
  ASSERT_TRUE(tables.ok());
  // A whole file has no shortfalls, and the Track table declares the 40 rows the first test
  // converts.
  EXPECT_TRUE(Shortfalls(tables.value()).empty());
  EXPECT_EQ(tables->at(3).declaredRows, 40);

  // A directory that is not from the root would make paths that lead nowhere.
  const CliRun relative = Cli({"convert", kJet + "small.mdb", dir.File("rel.mdb"), "--map", "D:\\MP3\\=music/here"});
  // kUsageError rather than 1 separates a bad argument from a failed conversion.
  EXPECT_EQ(relative.status, cli::kUsageError);
  EXPECT_NE(relative.err.find("from the root"), std::string::npos) << relative.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("rel.mdb")));
}

// The helper never outlives the program that started it: killed with it.
TEST(JetConvert, TheReaderDiesWithTheProgramThatStartedIt) {
  // The looping fixture keeps the helper running, so it is still alive when the command is killed.
  const std::string loops = kJet + "damaged/loops.mdb";
  std::vector<char*> argv = {const_cast<char*>(TRACKWISE_CLI_PROGRAM), const_cast<char*>("convert"),
                             const_cast<char*>(loops.c_str()), const_cast<char*>("/nonexistent/x.mdb"), nullptr};
  pid_t cli = 0;
  ASSERT_EQ(posix_spawn(&cli, TRACKWISE_CLI_PROGRAM, nullptr, nullptr, argv.data(), environ), 0);
  // The helper: the child of the command.
  pid_t helper = 0;
  // Polls up to 300 times at 10 ms intervals, about three seconds, for a process whose parent is
  // the command.
  for (int i = 0; i < 300 && helper == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Each numeric /proc entry is a process, and its stat file reads "pid (name) state ppid ...".
    // The kernel cuts the name to 15 characters, which is why the match is "(trackwise-jet-r".
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string stat = test::ReadFile(entry.path().string() + "/stat");
      // Fields are read after the last ')', since the name can itself contain spaces or
      // parentheses. close + 2 skips the ") ".
      const std::size_t close = stat.rfind(')');
      if (close == std::string::npos || stat.find("(trackwise-jet-r") == std::string::npos) continue;
      std::istringstream fields(stat.substr(close + 2));
      std::string state;
      pid_t parent = 0;
      // The first two fields after the name are the state and the parent pid.
      fields >> state >> parent;
      if (parent == cli) helper = std::stoi(name);
    }
  }
  ASSERT_NE(helper, 0) << "the helper was never seen";
  ::kill(cli, SIGKILL);
  ::waitpid(cli, nullptr, 0);
  // After the command is killed and reaped, the helper has 200 checks at 10 ms to go. A zombie
  // counts as gone because it no longer runs.
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    // kill with signal 0 sends nothing and fails only when no such process exists.
    gone = ::kill(helper, 0) != 0 || test::ReadFile("/proc/" + std::to_string(helper) + "/stat").find(") Z") !=
                                         std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << "the helper " << helper << " still runs: " << test::ReadFile("/proc/" + std::to_string(helper) + "/stat");
  // A surviving helper is killed so it does not outlive the test.
  if (!gone) ::kill(helper, SIGKILL);
}

// Converts with two mappings and opens the result with tree. It then checks that a mapping without
// '=' is a usage error, that an existing target gets exit 1, and that tree and find refuse a Jet
// file with a message naming the Windows version.
TEST(JetConvert, TheCommandLineConvertsAndNamesAJetFileItCannotOpen) {
  test::TempDir dir;
  const CliRun converted = Cli({"convert", kJet + "small.mdb", dir.File("new.mdb"), "--map", "D:\\MP3\\=/home/me/Music",
                                "--map", "E:\\=/media/e"});
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_NE(converted.out.find("tracks: 40"), std::string::npos) << converted.out;
  const CliRun tree = Cli({"tree", dir.File("new.mdb")});
  EXPECT_EQ(tree.status, 0) << tree.err;

  const CliRun wrongMap = Cli({"convert", kJet + "small.mdb", dir.File("other.mdb"), "--map", "D:\\MP3\\"});
  EXPECT_EQ(wrongMap.status, cli::kUsageError);
  const CliRun again = Cli({"convert", kJet + "small.mdb", dir.File("new.mdb")});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;

  for (const char* command : {"tree", "find"}) {
    std::vector<std::string> args = {command, kJet + "small.mdb"};
    if (std::string(command) == "find") args.push_back("rock");
    const CliRun jet = Cli(args);
    EXPECT_EQ(jet.status, 1) << command;
    EXPECT_NE(jet.err.find("made by the Windows version of Trackwise"), std::string::npos) << jet.err;
  }
}

}  // namespace
}  // namespace trackwise::catalogue
