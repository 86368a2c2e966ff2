// trackwise-cli, run through its entry with captured output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cli/command.h"
#include "support/catalogue_fixture.h"
#include "support/cli_run.h"
#include "support/mp3_fixture.h"
#include "support/play_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::cli {
namespace {

using test::Cli;
using test::CliRun;

// The real program, started with standard output or standard error closed
// (`>&-`, `2>&-`): what it writes there must never land in a file it opens,
// least of all the catalogue. Its exit status.
int RunWithClosed(int closed, const std::vector<std::string>& args) {
  // The closed descriptor stays free in the child, so the first file the program opens takes that
  // lowest free number; anything it then writes to standard output or error would go into that
  // file, possibly the catalogue.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, closed);
  // closed is never 0 here, so standard input is always replaced with /dev/null and the program
  // never waits on a terminal.
  if (closed != 0) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The other stream is kept quiet.
  posix_spawn_file_actions_addopen(&actions, closed == 1 ? 2 : 1, "/dev/null", O_WRONLY, 0);
  // posix_spawn takes non-const char pointers; the strings in args outlive the spawn, so pointing
  // into them is enough, and the list ends with the required null.
  std::vector<char*> argv = {const_cast<char*>(TRACKWISE_CLI_PROGRAM)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, TRACKWISE_CLI_PROGRAM, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // -1 can never be an exit status below, so a failed spawn is told apart from a failing program.
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The shell's convention: a normal exit gives its own code, a signal gives 128 plus its number,
  // so SIGSEGV (11) gives 139.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(CliConventions, AClosedOutputStreamNeverWritesIntoTheCatalogue) {
  const std::string corpus = std::string(TRACKWISE_TEST_DATA) + "/mp3/";
  // Descriptor 1 is standard output and 2 is standard error; each gets a fresh directory and
  // catalogue so one run cannot hide damage done by the other.
  for (const int closed : {1, 2}) {
    test::TempDir dir;
    const std::string path = dir.File("c.mdb");
    test::CreateCatalogue(path);
    test::ExecSql(path, test::kPlayFixture);
    std::filesystem::create_directories(dir.File("music/Rock/Band/Live"));
    // The copied file sits at Category/Artist/Album depth, the layout the import with --structure
    // 1 below reads.
    std::filesystem::copy_file(corpus + "vbr_xing.mp3", dir.File("music/Rock/Band/Live/a.mp3"));
    // Every command that opens or writes a file, including ones that create a new catalogue or
    // write a converted one.
    const std::vector<std::vector<std::string>> commands = {
        {"tree", path},
        {"info", corpus + "vbr_xing.mp3"},
        {"playlist", path, "C 2", "--expanded"},
        {"find", path, "song"},
        {"import", path, dir.File("music"), "--structure", "1"},
        {"rescan", path},
        {"relocate", path, "/m/", "/n/"},
        {"compact", path},
        {"new", dir.File("new.mdb")},
        {"convert", std::string(TRACKWISE_TEST_DATA) + "/jet/small.mdb", dir.File("converted.mdb")},
    };
    for (const auto& args : commands) {
      const int status = RunWithClosed(closed, args);
      // find and rescan may exit 1 for reasons of their own (no match, files gone), so their
      // status is only compared with itself; every other command must exit 0.
      EXPECT_EQ(status, args[0] == "find" || args[0] == "rescan" ? status : 0)
          << args[0] << " with descriptor " << closed << " closed";
      // Still a whole catalogue, which begins as SQLite files begin.
      EXPECT_EQ(test::ReadFile(path).substr(0, 16), std::string("SQLite format 3\0", 16))
          << args[0] << " with descriptor " << closed << " closed";
      // integrity_check returns the single row "ok" when the database structure is sound.
      EXPECT_EQ(test::QueryText(path, "PRAGMA integrity_check"), "ok") << args[0];
    }
    EXPECT_EQ(test::QueryText(path, "SELECT count(*) FROM Track"), "9") << "the import went in";
    // The new and converted files must also begin as SQLite files, so none of the closed stream's
    // output went into them either.
    EXPECT_EQ(test::ReadFile(dir.File("new.mdb")).substr(0, 6), "SQLite");
    EXPECT_EQ(test::ReadFile(dir.File("converted.mdb")).substr(0, 6), "SQLite");
  }
}

TEST(CliConventions, HelpAndVersionGoToStdoutAndAWrongOptionExitsTwo) {
  // Help text goes to standard output with status 0 and nothing on standard error, as a request
  // rather than an error.
  const CliRun help = Cli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: trackwise-cli COMMAND", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("find CATALOGUE WORDS..."), std::string::npos);
  EXPECT_EQ(help.err, "");
  const CliRun version = Cli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "trackwise-cli 1.1.8\n");
  // Each command answers its own --help with a usage line naming that command.
  for (const char* command : {"new", "tree", "info", "import", "playlist", "compact", "rescan", "find"}) {
    const CliRun own = Cli({command, "--help"});
    EXPECT_EQ(own.status, 0) << command;
    EXPECT_EQ(own.out.rfind(std::string("Usage: trackwise-cli ") + command, 0), 0u) << own.out;
    EXPECT_EQ(own.err, "");
  }
  // An option's value is not taken for an option of its own.
  const CliRun value = Cli({"import", "x.mdb", "dir", "--category", "--help", "--structure", "9"});
  // "--help" is consumed as the value of --category, so parsing reaches "--structure 9", which is
  // out of range and ends with status 2.
  EXPECT_EQ(value.status, 2);
  EXPECT_NE(value.err.find("--structure must be"), std::string::npos) << value.err;
  // An unknown option: status 2, the message and the command's usage on standard error, and
  // nothing on standard output.
  const CliRun wrong = Cli({"playlist", "x.mdb", "C 1", "--loud"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("unknown option --loud"), std::string::npos);
  EXPECT_NE(wrong.err.find("Usage: trackwise-cli playlist"), std::string::npos);
  EXPECT_EQ(wrong.out, "");
}

TEST(CliNew, LaysOutAnEmptyCatalogueThatTheTreeCanRead) {
  test::TempDir dir;
  // A space in the file name must pass through unchanged.
  const std::string path = dir.File("Music Collection.mdb");
  const CliRun made = Cli({"new", path});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  const CliRun tree = Cli({"tree", path});
  EXPECT_EQ(tree.status, 0) << tree.err;
  // A freshly made catalogue has no folders, so the tree prints nothing and exits 0.
  EXPECT_EQ(tree.out, "");
}

TEST(CliNew, RefusesToTouchAnExistingFile) {
  test::TempDir dir;
  const std::string path = dir.File("music.mdb");
  test::WriteFile(path, "keep me");
  const CliRun run = Cli({"new", path});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("already exists"), std::string::npos) << run.err;
  // The refused file keeps its contents byte for byte.
  EXPECT_EQ(test::ReadFile(path), "keep me");

  // A parent directory that does not exist is a failure of the run (1), not of the command line,
  // and comes with a message.
  const CliRun inMissingDir = Cli({"new", dir.File("no/such/dir/x.mdb")});
  EXPECT_EQ(inMissingDir.status, 1);
  EXPECT_FALSE(inMissingDir.err.empty());
}

TEST(CliTree, PrintsOneIndentedNodePerLine) {
  test::TempDir dir;
  const std::string path = dir.File("c.mdb");
  test::CreateCatalogue(path);
  test::ExecSql(path, "INSERT INTO Category VALUES (2, 'Blues'), (1, 'rock');"
                      "INSERT INTO Artist VALUES (5, 'Band', 2), (9, 'Orphan', 77);"
                      "INSERT INTO Album VALUES (3, 5, 'Live'), (4, 9, 'Below orphan');");
  const CliRun run = Cli({"tree", path});
  EXPECT_EQ(run.status, 0) << run.err;
  // Categories come sorted by name, not ID, so Blues (2) precedes rock (1); each level indents two
  // more spaces. Artist 9 belongs to a category that does not exist, so neither it nor its album
  // is printed.
  EXPECT_EQ(run.out, "C 2 Blues\n  A 5 Band\n    AL 3 Live\nC 1 rock\n");
}

TEST(CliTree, ReadsAReadOnlyCatalogueAndEscapesControlCharacters) {
  test::TempDir dir;
  const std::string path = dir.File("c.mdb");
  test::CreateCatalogue(path);
  // A newline in a name could forge a line that looks like another node, and ESC could send a
  // terminal colour sequence; both must be printed escaped.
  test::ExecSql(path, "INSERT INTO Category VALUES (1, 'Fake' || char(10) || 'C 2 Forged'), (2, 'Red' || char(27) || '[31m');");
  // With the file read-only, tree and playlist must open it without asking for write access.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const CliRun run = Cli({"tree", path});
  EXPECT_EQ(run.status, 0) << run.err;
  // The newline appears as the two characters \n and ESC as \x1b, so the output keeps one node per
  // line.
  EXPECT_EQ(run.out, "C 1 Fake\\nC 2 Forged\nC 2 Red\\x1b[31m\n");
  EXPECT_EQ(Cli({"playlist", path, "C 1"}).status, 0) << "playlist only reads too";
}

TEST(CliTree, SaysWhatIsWrongWithAFileThatIsNoCatalogue) {
  test::TempDir dir;
  test::WriteFile(dir.File("noise.mdb"), std::string(2048, 'x'));
  const struct {
    std::vector<std::string> args;
    const char* expected;
    // 1 means the run failed on a file; 2 means the arguments are unusable.
    int status;  // 2: the command line itself cannot be used
  } cases[] = {
      {{"tree", dir.File("missing.mdb")}, "missing.mdb", 1},
      {{"tree", dir.File("noise.mdb")}, "not a Trackwise catalogue", 1},
      {{"tree"}, "Usage", 2},
      {{"tree", "--deep", dir.File("noise.mdb")}, "unknown option --deep", 2},
      {{"frobnicate"}, "unknown command", 2},
      {{}, "Usage", 2},
  };
  for (const auto& c : cases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << c.expected;
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // Opening a catalogue to read it must never create it.
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.mdb")));
}

TEST(CliInfo, PrintsTheSixBoxesOfTheInformationDialog) {
  test::TempDir dir;
  test::WriteMp3(dir.File("tagged.mp3"), test::kHeader128, 4000000,
                 test::Id3v1Bytes("Song", "Caf\xE9 Band  ", "Album", "1997", ""));
  test::WriteMp3(dir.File("plain.mp3"), "just text", 1000);
  const CliRun tagged = Cli({"info", dir.File("tagged.mp3")});
  EXPECT_EQ(tagged.status, 0) << tagged.err;
  EXPECT_EQ(tagged.out,
            "Song: Song\nArtist: Café Band  \nAlbum: Album\nComment: \nYear: 1997\n"
            "MPEG Info: 128kBit/s, 44.1kHz - Time: 04:10\n");
  test::WriteMp3(dir.File("forged.mp3"), test::kHeader128, 4000000,
                 test::Id3v1Bytes("A\x1b]0;owned\x07", "two\rlines", "", "", ""));
  const CliRun forged = Cli({"info", dir.File("forged.mp3")});
  // Control characters in tag text are escaped the same way as in the tree, so a tag cannot send
  // terminal sequences.
  EXPECT_EQ(forged.out.substr(0, 48), "Song: A\\x1b]0;owned\\x07\nArtist: two\\rlines\nAlbum");
  const CliRun plain = Cli({"info", dir.File("plain.mp3")});
  // A file with no MPEG header and no tag prints Unknown in every box rather than failing.
  EXPECT_EQ(plain.out,
            "Song: Unknown\nArtist: Unknown\nAlbum: Unknown\nComment: Unknown\nYear: Unknown\n"
            "MPEG Info: Invalid MPEG file\n");
  // Both a missing path and a directory give status 1, an empty standard output and "no such
  // file".
  for (const std::string& bad : {dir.File("missing.mp3"), dir.path()}) {
    const CliRun run = Cli({"info", bad});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("no such file"), std::string::npos) << run.err;
  }
}

class CliImport : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CreateCatalogue(catalogue);
    // Two categories differ only in case, which the import's name lookups must tell apart.
    test::ExecSql(catalogue, "INSERT INTO Category VALUES (1, 'Rock'), (2, 'rock');"
                             "INSERT INTO Artist VALUES (1, 'Band', 1);"
                             "INSERT INTO Album VALUES (1, 1, 'Live');");
    // Files at every depth: album level, artist level, category level and one loose at the top.
    for (const char* file : {"Blues/Band/Live/a.mp3", "Blues/Band/b.mp3", "Blues/c.mp3", "d.mp3"}) {
      std::filesystem::create_directories(std::filesystem::path(dir.File("music/") + file).parent_path());
      test::WriteMp3(dir.File("music/") + file);
    }
  }
  test::TempDir dir;
  std::string catalogue = dir.File("c.mdb");
};

TEST_F(CliImport, ImportsByStructureAndSummarisesOnOneLine) {
  const CliRun first = Cli({"import", catalogue, dir.File("music"), "--structure", "1"});
  EXPECT_EQ(first.status, 0) << first.err;
  // Structure 1 imports the three files that lie inside a category folder, not the one at the top,
  // and makes the three folders Blues, Band and Live.
  EXPECT_EQ(first.out, "Imported 3 tracks, skipped 0 already catalogued, created 3 folders\n");
  const CliRun again = Cli({"import", catalogue, dir.File("music"), "--structure", "1"});
  // A second import of the same tree finds every track already catalogued and creates nothing.
  EXPECT_EQ(again.out, "Imported 0 tracks, skipped 3 already catalogued, created 0 folders\n");

  const CliRun loose = Cli({"import", catalogue, dir.File("music"), "--structure", "4", "--category", "Rock",
                            "--artist", "Band", "--album", "Live"});
  // The named folders already exist, so one track goes in and no folder is created; the tree shows
  // the earlier Blues branch with its own IDs beside the untouched Rock branch.
  EXPECT_EQ(loose.out, "Imported 1 tracks, skipped 0 already catalogued, created 0 folders\n") << loose.err;
  EXPECT_EQ(Cli({"tree", catalogue}).out,
            "C 3 Blues\n  A 2 Band\n    AL 2 Live\nC 1 Rock\n  A 1 Band\n    AL 1 Live\nC 2 rock\n");
}

TEST_F(CliImport, WhatWasNotImportedIsSaidOnceAndFailsTheCommand) {
  // The trigger aborts only the insert of b.mp3, so the other two tracks must still be saved.
  test::ExecSql(catalogue, "CREATE TRIGGER refuse BEFORE INSERT ON Track WHEN NEW.TrackName = 'b.mp3' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  const CliRun run = Cli({"import", catalogue, dir.File("music"), "--structure", "1"});
  EXPECT_EQ(run.status, 1);
  // The summary still counts what went in and adds the refused track; the exit status is 1.
  EXPECT_EQ(run.out, "Imported 2 tracks, skipped 0 already catalogued, created 3 folders, 1 not imported\n");
  EXPECT_EQ(run.err, "trackwise-cli: " + catalogue + ": Not imported:\n1 tracks could not be written:\n    " +
                         dir.File("music/") + "Blues/Band/b.mp3: refused\n");

  // Locked by another program: one line, the count of what was saved.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(catalogue.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock on this second connection, so the import cannot write
  // anything while it is held.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const CliRun locked = Cli({"import", catalogue, dir.File("music"), "--structure", "4", "--category", "Rock",
                             "--subdirs"});
  // The lock is released before the checks so a failed expectation cannot leave the file locked.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(locked.status, 1);
  EXPECT_NE(locked.err.find("The import stopped; 0 tracks were saved."), std::string::npos) << locked.err;
  const auto first = locked.err.find("could not be written");
  ASSERT_NE(first, std::string::npos) << locked.err;
  // The failure is reported once, not once per track.
  EXPECT_EQ(locked.err.find("could not be written", first + 1), std::string::npos) << "said once: " << locked.err;
}

TEST_F(CliImport, RefusesWhatItCannotUseAndImportsNothing) {
  const struct {
    std::vector<std::string> args;
    const char* expected;
    int status;  // 2: the command line itself cannot be used
  } cases[] = {
      {{"--structure", "2", "--category", "ROCK"}, "no category named 'ROCK'", 1},
      {{"--structure", "3", "--category", "Rock", "--artist", "band"}, "no artist named 'band'", 1},
      {{"--structure", "4", "--category", "Rock", "--artist", "Band", "--album", "Dead"}, "no album named 'Dead'", 1},
      {{"--structure", "2"}, "Must fill in a Category!", 1},
      {{"--structure", "6"}, "--structure must be", 2},
      {{"--structure", "5", "--category", "Rock"}, "--structure 5 (by tags) needs --extended", 2},
      {{}, "--structure must be", 2},
      {{"--structure", "4", "--album", "Live"}, "--album needs --artist", 2},
      {{"--structure", "1", "--frobnicate"}, "unknown option --frobnicate", 2},
      {{"--structure", "1", "--subdirs"}, "--subdirs goes with --structure 4", 2},
  };
  // Each case adds its options to the same catalogue and music directory; every refusal must
  // happen before anything is written.
  for (const auto& c : cases) {
    std::vector<std::string> args = {"import", catalogue, dir.File("music")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = Cli(args);
    EXPECT_EQ(run.status, c.status) << c.expected;
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // A missing catalogue and a missing music directory both fail the run with status 1.
  EXPECT_EQ(Cli({"import", dir.File("nope.mdb"), dir.File("music"), "--structure", "1"}).status, 1);
  EXPECT_EQ(Cli({"import", catalogue, dir.File("nowhere"), "--structure", "1"}).status, 1);
  // After all the refusals the tree is exactly the one SetUp made.
  EXPECT_EQ(Cli({"tree", catalogue}).out, "C 1 Rock\n  A 1 Band\n    AL 1 Live\nC 2 rock\n");
}


TEST(CliPlaylist, WritesWhatPlayWritesForAFolder) {
  test::TempDir dir;
  const std::string path = dir.File("c.mdb");
  test::CreateCatalogue(path);
  test::ExecSql(path, test::kPlayFixture);

  const CliRun collapsed = Cli({"playlist", path, "C 2"});
  EXPECT_EQ(collapsed.status, 0) << collapsed.err;
  // Collapsed, a folder lists only its own tracks; every line ends in CR LF.
  EXPECT_EQ(collapsed.out, "/m/outro.mp3\r\n/m/intro.mp3\r\n");
  const std::string everything =
      "/m/o.mp3\r\n/m/e.mp3\r\n/m/a.mp3\r\n/m/b.mp3\r\n/m/loose.mp3\r\n/m/outro.mp3\r\n/m/intro.mp3\r\n";
  // Expanded, the tracks of every folder below come first and the folder's own tracks last.
  EXPECT_EQ(Cli({"playlist", path, "C 2", "--expanded"}).out, everything);
  // Collapsed, but without tracks of its own the list shows none: all below.
  EXPECT_EQ(Cli({"playlist", path, "A 6"}).out, "/m/o.mp3\r\n");

  // --random and its key come before the remaining options; with --output the list goes to the
  // file and standard output stays empty.
  const CliRun random = Cli({"playlist", path, "--random", "C 2", "--expanded", "--output", dir.File("out.m3u")});
  EXPECT_EQ(random.status, 0) << random.err;
  EXPECT_EQ(random.out, "");
  std::string shuffled = test::ReadFile(dir.File("out.m3u"));
  // The shuffled list has the same bytes in some order, so its length equals the ordered list's.
  EXPECT_EQ(shuffled.size(), everything.size());
  for (const char* line : {"/m/o.mp3\r\n", "/m/intro.mp3\r\n", "/m/loose.mp3\r\n"}) {
    EXPECT_NE(shuffled.find(line), std::string::npos) << line;
  }

  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"playlist", path, "C 9"}, {"playlist", path, "X 1"}, {"playlist", path},
        {"playlist", dir.File("none.mdb"), "C 1"}, {"playlist", path, "C 1", "--shuffle"}}) {
    const CliRun run = Cli(bad);
    // A missing key, an unknown option and a key of no known type are usage errors (2); a
    // well-formed key naming no folder and a missing catalogue fail the run (1).
    const bool usage = bad.size() == 2 || bad.back() == "--shuffle" || bad.back() == "X 1";
    EXPECT_EQ(run.status, usage ? 2 : 1) << bad.back();
    EXPECT_FALSE(run.err.empty()) << bad.back();
    EXPECT_EQ(run.out, "") << bad.back();
  }
}

TEST(CliPlaylist, TracksLeftOutAreCountedAndFailTheCommand) {
  test::TempDir dir;
  const std::string path = dir.File("c.mdb");
  test::CreateCatalogue(path);
  // The fixture's tracks plus 2100 more, and one track whose file name holds a newline.
  test::ExecSql(path, std::string(test::kPlayFixture) + test::ManyTracksSql(2100) +
                          "INSERT INTO Track VALUES (9, 1, 40000, -1, 'Odd', '/m/', 'a' || char(10) || 'b.mp3', 0, 0, '');");
  const CliRun full = Cli({"playlist", path, "C 1"});
  EXPECT_EQ(full.status, 1);
  // The list stops at 2048 lines, and the other 52 of the 2100 tracks are counted on standard
  // error.
  EXPECT_EQ(std::count(full.out.begin(), full.out.end(), '\n'), 2048);
  EXPECT_EQ(full.err, "trackwise-cli: Too many files, maximum is 2048: 52 tracks left out\n");

  const CliRun odd = Cli({"playlist", path, "A 40000"});
  EXPECT_EQ(odd.status, 1);
  // The other track is still written, but the command fails.
  EXPECT_EQ(odd.out, "/m/big.mp3\r\n");
  // A newline cannot be written into a playlist line; the name is reported escaped instead.
  EXPECT_EQ(odd.err,
            "trackwise-cli: 1 track was left out: a line break in the file name cannot be written to a playlist.\n"
            "/m/a\\nb.mp3\n");
}

TEST(CliPlaylist, TheOutputIsWrittenWholeAndNeverOverACatalogue) {
  test::TempDir dir;
  const std::string path = dir.File("c.mdb");
  test::CreateCatalogue(path);
  test::ExecSql(path, test::kPlayFixture);
  const std::string bytes = test::ReadFile(path);
  test::CreateCatalogue(dir.File("other.mdb"));
  // A relative link to the catalogue, so the check must resolve links before comparing paths.
  ASSERT_EQ(::symlink("c.mdb", dir.File("link.m3u").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.File("fifo.m3u").c_str(), 0600), 0);
  const struct {
    std::string output;
    const char* said;
  } refused[] = {
      {path, "is the catalogue itself"},
      {dir.File("link.m3u"), "is the catalogue itself"},
      {dir.File("other.mdb"), "is a database"},
      {dir.File("fifo.m3u"), "not a regular file"},
      {dir.path(), "is a directory"},
  };
  for (const auto& c : refused) {
    const CliRun run = Cli({"playlist", path, "C 2", "--output", c.output});
    EXPECT_EQ(run.status, 1) << c.output;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // None of the refused outputs touched either database.
  EXPECT_EQ(test::ReadFile(path), bytes);
  EXPECT_EQ(test::QueryText(dir.File("other.mdb"), "SELECT count(*) FROM Track"), "0");

  // An older playlist is replaced whole; one reached through a link keeps
  // the link; nothing is left beside them.
  test::WriteFile(dir.File("old.m3u"), std::string(10000, 'x'));
  // The link points at a playlist much longer than the new list, so leftover bytes would show if
  // it were only overwritten.
  ASSERT_EQ(::symlink("old.m3u", dir.File("to-old.m3u").c_str()), 0);
  const CliRun written = Cli({"playlist", path, "C 2", "--output", dir.File("to-old.m3u")});
  EXPECT_EQ(written.status, 0) << written.err;
  // The target holds only the new list and the link is still a link, so the write went through it
  // rather than replacing it.
  EXPECT_EQ(test::ReadFile(dir.File("old.m3u")), "/m/outro.mp3\r\n/m/intro.mp3\r\n");
  struct stat info {};
  ASSERT_EQ(::lstat(dir.File("to-old.m3u").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    // No file with "partial" in its name is left behind in the directory.
    EXPECT_EQ(entry.path().filename().string().find("partial"), std::string::npos) << entry.path();
  }
}

TEST(CliArguments, AFolderKeyIsExactlyWhatTreePrintsAndDashDashEndsTheOptions) {
  test::TempDir dir;
  const std::string path = dir.File("c.mdb");
  test::CreateCatalogue(path);
  test::ExecSql(path, std::string(test::kPlayFixture) +
                          "INSERT INTO Track VALUES (9, 1, -1, -1, '-dash', '/m/', 'dash.mp3', 0, 128, '01:00');");
  // Each of these differs from what tree prints: extra text, signs or exponents, a newline, a
  // leading zero, a double space, or a number too large. Both commands must refuse each with
  // status 2.
  for (const char* key : {"C 1 2", "C 1x", "C 1;rm", "C 1e0", "A 1\n", "C 01", "C  1", "C 99999999999999999999"}) {
    for (const char* command : {"playlist", "rescan"}) {
      const CliRun run = Cli({command, path, key});
      EXPECT_EQ(run.status, 2) << command << " " << key;
      EXPECT_NE(run.err.find("is not a folder key"), std::string::npos) << run.err;
      EXPECT_EQ(run.out, "");
    }
  }
  EXPECT_EQ(Cli({"playlist", path, "C 1"}).out, "/m/dash.mp3\r\n");
  // "--" ends the options, so the catalogue and key that follow are read as arguments.
  EXPECT_EQ(Cli({"playlist", "--random", "--", path, "C 1"}).status, 0);

  const CliRun option = Cli({"find", path, "-dash"});
  // Without "--", "-dash" is taken for an unknown option and refused with status 2.
  EXPECT_EQ(option.status, 2) << "a word that begins with '-' is taken for an option";
  const CliRun word = Cli({"find", path, "--", "-dash"});
  EXPECT_EQ(word.status, 0) << word.err;
  EXPECT_NE(word.out.find("\t-dash\t"), std::string::npos) << word.out;
  // After "--" every argument is a search word; "--limit" matches no track, so find exits 1.
  EXPECT_EQ(Cli({"find", path, "--limit", "1", "--", "--limit"}).status, 1) << "after --, even --limit is a word";
}

// A path that names a FIFO or a directory is no catalogue, said at once:
// nothing opens it and waits.
TEST(CliFiles, AFifoOrADirectoryIsNoCatalogueAndNothingWaitsForIt) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo.mdb").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.File("folder.mdb").c_str(), 0700), 0);
  ::alarm(60);  // a command that blocks ends the test program instead of hanging it
  for (const char* name : {"fifo.mdb", "folder.mdb"}) {
    const std::string file = dir.File(name);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"tree", file}, {"playlist", file, "C 1"}, {"find", file, "word"}, {"rescan", file},
          {"import", file, dir.path(), "--structure", "1", "--category", "Rock"}, {"compact", file}}) {
      const CliRun run = Cli(args);
      EXPECT_EQ(run.status, 1) << args[0] << " " << name;
      // Each must refuse at once with status 1 and the same message, whether the path is a FIFO or
      // a directory.
      EXPECT_NE(run.err.find("not a Trackwise catalogue"), std::string::npos) << args[0] << ": " << run.err;
    }
  }
  ::alarm(0);
}

TEST(CliExtended, InfoImportAndRescanReadTagsAndVbrHeaders) {
  const std::string corpus = std::string(TRACKWISE_TEST_DATA) + "/mp3/";
  // --extended adds Track, Genre, Tags and Format to the six boxes and reads the VBR header for
  // bitrate and time.
  const CliRun info = Cli({"info", "--extended", corpus + "vbr_xing.mp3"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out, "Song: Variable\nArtist: The Band\nAlbum: First Album\nComment: \nYear: \n"
                      "MPEG Info: 57kBit/s, 44.1kHz - Time: 00:06\nTrack: 11\nGenre: \nTags: ID3v2.3\n"
                      "Format: MPEG, 1 channel\n");

  test::TempDir dir;
  const std::string catalogue = dir.File("c.mdb");
  const std::string album = dir.File("music/Rock/Band/Live/");
  std::filesystem::create_directories(album);
  for (const char* file : {"vbr_xing.mp3", "id3v23_cbr.mp3", "cbr_notag.mp3"}) {
    std::filesystem::copy_file(corpus + file, album + file);
  }
  test::CreateCatalogue(catalogue);
  // Imported the default way: the frame header after the tags, and the
  // counts of the Info or Xing header that ffmpeg writes into that frame.
  ASSERT_EQ(Cli({"import", catalogue, dir.File("music"), "--structure", "1"}).status, 0);
  // One line for all tracks in TrackID order: fields joined by spaces, tracks by "; ".
  const auto rows = [&catalogue] {
    return test::QueryText(catalogue, "SELECT group_concat(TrackID || ' ' || CategoryID || ' ' || ArtistID || ' ' || "
                                      "AlbumID || ' ' || TrackName || ' ' || TrackTitle || ' ' || TrackNum || ' ' || "
                                      "TrackBitrate || ' ' || TrackTime, '; ') FROM (SELECT * FROM Track ORDER BY "
                                      "TrackID)");
  };
  // A default import takes the title from the file name without its extension and sets the track
  // number to 0.
  EXPECT_EQ(rows(),
            "1 1 1 1 cbr_notag.mp3 cbr_notag 0 32 00:03; 2 1 1 1 id3v23_cbr.mp3 id3v23_cbr 0 32 00:04; "
            "3 1 1 1 vbr_xing.mp3 vbr_xing 0 57 00:06");

  // A rescan updates them in place; a file gone is reported and its row kept.
  std::filesystem::remove(album + "cbr_notag.mp3");
  const CliRun rescan = Cli({"rescan", catalogue});
  EXPECT_EQ(rescan.status, 1);
  // The missing file is counted as not rescanned and makes the command fail, while the other two
  // take their titles and numbers from their tags.
  EXPECT_EQ(rescan.out, "Rescanned 3 tracks: 2 updated, 0 unchanged, 1 not rescanned\n");
  EXPECT_EQ(rescan.err, "trackwise-cli: " + catalogue + ": Not rescanned:\n1 files missing or unreadable (their "
                        "rows are kept):\n    " + album + "cbr_notag.mp3: No such file or directory\n");
  // The missing file's row is kept with its old values.
  EXPECT_EQ(rows(), "1 1 1 1 cbr_notag.mp3 cbr_notag 0 32 00:03; 2 1 1 1 id3v23_cbr.mp3 Song Title 3 32 00:04; "
                    "3 1 1 1 vbr_xing.mp3 Variable 11 57 00:06");
  // One folder; nothing left to change.
  std::filesystem::copy_file(corpus + "cbr_notag.mp3", album + "cbr_notag.mp3");
  // With the file restored and the other rows already current, a rescan of that one album changes
  // nothing.
  EXPECT_EQ(Cli({"rescan", catalogue, "AL 1"}).out, "Rescanned 3 tracks: 0 updated, 3 unchanged\n");
  // A key that names no folder is no success; one that is no key is a usage error.
  const CliRun none = Cli({"rescan", catalogue, "AL 2"});
  // A valid key that names no folder gives status 1, nothing on standard output and the key in the
  // message.
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "trackwise-cli: no folder with the key \"AL 2\" in " + catalogue + "\n");
  EXPECT_EQ(Cli({"rescan", catalogue, "X 1"}).status, 2);

  // An import that reads the extended way.
  const std::string second = dir.File("d.mdb");
  test::CreateCatalogue(second);
  // The extended import takes title and track number from the tags at once, with no rescan needed.
  const CliRun extended = Cli({"import", second, dir.File("music"), "--structure", "1", "--extended"});
  EXPECT_EQ(extended.status, 0) << extended.err;
  EXPECT_EQ(test::QueryText(second, "SELECT TrackTitle || ' ' || TrackNum FROM Track WHERE TrackName = 'vbr_xing.mp3'"),
            "Variable 11");
}

TEST(CliFind, PrintsTracksAsTabSeparatedLinesAndExitsOneWithoutAMatch) {
  test::TempDir dir;
  const std::string path = dir.File("c.mdb");
  test::CreateCatalogue(path);
  test::ExecSql(path,
                "INSERT INTO Category VALUES (1, 'Rock');"
                "INSERT INTO Artist VALUES (1, 'Die Ärzte', 1);"
                "INSERT INTO Album VALUES (1, 1, 'Die Bestie');"
                "INSERT INTO Track VALUES (1, 1, 1, 1, 'Westerland', '/m/', 'w.mp3', 1, 128, '03:40'),"
                " (2, 1, 1, 1, 'Line' || char(10) || 'Break', '/m/', 'l.mp3', 2, 128, '03:40'),"
                " (3, 1, -1, -1, 'Westwind', '/m/', 'ww.mp3', 3, 128, '03:40');");
  // Matching ignores case: WEST finds Westerland and Westwind.
  const CliRun run = Cli({"find", path, "WEST"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "1\tRock\tDie Ärzte\tDie Bestie\tWesterland\t/m/w.mp3\n"
            "3\tRock\t\t\tWestwind\t/m/ww.mp3\n");
  // The first find builds its search index; its counts add up to the three tracks.
  EXPECT_EQ(test::QueryText(path, "SELECT sum(Tracks) FROM TrackwiseFindTrackRun"), "3") << "the index was made";

  const CliRun limited = Cli({"find", path, "west", "--limit", "1"});
  EXPECT_EQ(limited.status, 0);
  // --limit 1 prints only the first match and says on standard error that more match.
  EXPECT_EQ(limited.out, "1\tRock\tDie Ärzte\tDie Bestie\tWesterland\t/m/w.mp3\n");
  EXPECT_NE(limited.err.find("more tracks match"), std::string::npos);

  // The newline in the title is escaped, so each match stays one line.
  EXPECT_EQ(Cli({"find", path, "break"}).out, "2\tRock\tDie Ärzte\tDie Bestie\tLine\\nBreak\t/m/l.mp3\n");
  // No track matches both words, so find prints nothing and exits 1.
  const CliRun none = Cli({"find", path, "east", "westerland"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  // No words, a zero limit and an unknown option are usage errors; a missing catalogue fails the
  // run.
  EXPECT_EQ(Cli({"find", path}).status, 2) << "no words";
  EXPECT_EQ(Cli({"find", path, "west", "--limit", "0"}).status, 2);
  EXPECT_EQ(Cli({"find", path, "west", "--fuzzy"}).status, 2);
  EXPECT_EQ(Cli({"find", dir.File("missing.mdb"), "west"}).status, 1);
}

}  // namespace
}  // namespace trackwise::cli
