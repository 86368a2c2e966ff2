// Play without windows: which tracks each source collects and in what order,
// the 2048 limit, random order, and the temporary playlist file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "catalogue/catalogue.h"
#include "catalogue/folder_contents.h"
#include "player/play_command.h"
#include "player/playlist_file.h"
#include "support/catalogue_fixture.h"
#include "support/play_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::player {
namespace {

using catalogue::FolderKind;
using catalogue::FolderRef;
using Strings = std::vector<std::string>;

// The lines of a playlist text, each checked to end with CR LF.
Strings Lines(const std::string& content) {
  // Splits on CR LF only, so a lone LF or CR stays inside a line. An empty text gives no lines; a
  // tail without CR LF fails the expectation and is dropped.
  Strings lines;
  std::string::size_type start = 0;
  while (start < content.size()) {
    const auto end = content.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "last line without CR LF";
    if (end == std::string::npos) break;
    lines.push_back(content.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Playlist lines without the fixture's "/m/" directory.
Strings Names(const std::string& content) {
  Strings names;
  // rfind from position 0 tests for a prefix: only a line that begins with "/m/" loses those three
  // characters, and other lines are kept whole.
  for (const std::string& line : Lines(content)) names.push_back(line.rfind("/m/", 0) == 0 ? line.substr(3) : line);
  return names;
}

// Each test gets its own temporary directory and catalogue file, filled from the shared play
// fixture. `queue` and `outcome` are shared by every Collect within one test.
class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CreateCatalogue(path);
    test::ExecSql(path, test::kPlayFixture);
    Reopen();
  }
  // Replaces the open catalogue with a new one on the same file. Tests that add rows with ExecSql
  // call it afterwards, so the catalogue they collect from is opened after the SQL ran.
  void Reopen() {
    auto opened = catalogue::Catalogue::Open(path);
    // A failed open ends only this helper, not the test, though the failure is recorded;
    // `catalogue` then keeps its old value.
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    catalogue = std::move(opened.value());
  }
  std::string Collect(const PlaySource& source, PlayOptions options = {}) {
    // Clears the outcome first, so counts such as missingFolders describe this one collection.
    outcome = PlayOutcome();
    return CollectPlaylist(catalogue.get(), source, options, queue, outcome);
  }
  // `expanded` and `listShowsTracks` decide between a node's own tracks and everything below it,
  // as the first test spells out case by case.
  static PlaySource Tree(FolderKind kind, std::int64_t id, bool expanded, bool listShowsTracks = true) {
    PlaySource source;
    source.node = FolderRef{kind, id};
    source.nodeExpanded = expanded;
    source.listShowsTracks = listShowsTracks;
    return source;
  }
  // Each entry carries its own `selected` flag; whether only selected entries play depends on the
  // source and the options, as the playlist test shows.
  static PlaySource Entries(PlaySource::From from, std::vector<SourceEntry> entries) {
    PlaySource source;
    source.from = from;
    source.entries = std::move(entries);
    return source;
  }

  // `dir` must stay declared before `path`: members are initialised in declaration order, and
  // `path` is built from `dir`.
  test::TempDir dir;
  std::string path = dir.File("c.mdb");
  std::unique_ptr<catalogue::Catalogue> catalogue;
  PlayQueue queue;
  PlayOutcome outcome;
};

TEST_F(PlayTest, TheFolderTreePlaysTheNodesOwnTracksOrEverythingBelowIt) {
  struct Case {
    const char* what;
    PlaySource source;
    Strings expected;
  };
  // The expectations show the fixture: artist 5 holds album 3 (a.mp3, b.mp3), another album with
  // e.mp3, and its own loose.mp3; artist 7 has no track. An expanded category lists its artists by
  // name, each artist's albums, and its own tracks last.
  const Case cases[] = {
      {"category collapsed, list shows tracks: its own tracks only", Tree(FolderKind::kCategory, 2, false),
       {"outro.mp3", "intro.mp3"}},
      {"category expanded: artists by name, album by album, then own tracks", Tree(FolderKind::kCategory, 2, true),
       {"o.mp3", "e.mp3", "a.mp3", "b.mp3", "loose.mp3", "outro.mp3", "intro.mp3"}},
      {"category collapsed, list shows no track: everything below", Tree(FolderKind::kCategory, 2, false, false),
       {"o.mp3", "e.mp3", "a.mp3", "b.mp3", "loose.mp3", "outro.mp3", "intro.mp3"}},
      {"artist collapsed: its own tracks", Tree(FolderKind::kArtist, 5, false), {"loose.mp3"}},
      {"artist expanded: albums by title, then own tracks", Tree(FolderKind::kArtist, 5, true),
       {"e.mp3", "a.mp3", "b.mp3", "loose.mp3"}},
      {"artist 40000 beyond the old tag range", Tree(FolderKind::kArtist, 40000, false), {"big.mp3"}},
      {"album, collapsed or not: tracks by title", Tree(FolderKind::kAlbum, 3, false), {"a.mp3", "b.mp3"}},
      {"album expanded", Tree(FolderKind::kAlbum, 3, true), {"a.mp3", "b.mp3"}},
      {"empty artist", Tree(FolderKind::kArtist, 7, true), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(Collect(c.source)), c.expected) << c.what;
    // Even an artist without tracks is a source and not an empty view, so emptySource stays false
    // in every case.
    EXPECT_FALSE(outcome.emptySource) << c.what;
  }
}

// An album whose tracks carry numbers (from their tags) plays by number, and
// lists so; tracks without one follow by title; outside an album, and in an
// album without numbers, the order stays by title.
TEST_F(PlayTest, AnAlbumsTracksPlayAndListByTheirNumbers) {
  // Tracks 25 and 26 carry 0 and NULL; both count as no number. Track 27 has number 9 but album
  // -1, so it is outside any album.
  test::ExecSql(path,
                "INSERT INTO Album VALUES (20, 5, 'Numbered');"
                "INSERT INTO Track VALUES"
                " (21, 2, 5, 20, 'A first title', '/m/', 'n4.mp3', 4, 128, '01:00'),"
                " (22, 2, 5, 20, 'B', '/m/', 'n10.mp3', 10, 128, '01:00'),"
                " (23, 2, 5, 20, 'C', '/m/', 'n1.mp3', 1, 128, '01:00'),"
                " (24, 2, 5, 20, 'D', '/m/', 'n2.mp3', 2, 128, '01:00'),"
                " (25, 2, 5, 20, 'Bonus', '/m/', 'none.mp3', 0, 128, '01:00'),"
                " (26, 2, 5, 20, 'Also bonus', '/m/', 'null.mp3', NULL, 128, '01:00'),"
                " (27, 2, 5, -1, 'Z loose', '/m/', 'loose9.mp3', 9, 128, '01:00');"
                // Numbers 11 to 30, titled against their order, so that a
                // walk crosses windows of rows inside the album.
                "WITH RECURSIVE n(i) AS (SELECT 11 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
                "INSERT INTO Track SELECT 100 + i, 2, 5, 20, printf('Z%02d', 41 - i), '/m/', printf('n%d.mp3', i), "
                "i, 128, '01:00' FROM n;");
  Reopen();
  // "n10" after "n4" shows numeric order, since as text "10" would sort before "4". Tracks without
  // a number follow by title: null.mp3 ("Also bonus") before none.mp3 ("Bonus").
  Strings byNumber = {"n1.mp3", "n2.mp3", "n4.mp3", "n10.mp3"};
  for (int i = 11; i <= 30; ++i) byNumber.push_back("n" + std::to_string(i) + ".mp3");
  byNumber.insert(byNumber.end(), {"null.mp3", "none.mp3"});
  EXPECT_EQ(Names(Collect(Tree(FolderKind::kAlbum, 20, false))), byNumber);
  // Outside an album the 9 of loose9.mp3 counts for nothing; the order stays by title.
  EXPECT_EQ(Names(Collect(Tree(FolderKind::kArtist, 5, false))), (Strings{"loose.mp3", "loose9.mp3"}))
      << "outside an album: by title";
  EXPECT_EQ(Names(Collect(Tree(FolderKind::kAlbum, 3, false))), (Strings{"a.mp3", "b.mp3"})) << "no numbers";
  Strings listed;
  // Lists the entries under the same three ids the rows were inserted with (2, 5, 20). The list
  // shows titles, and they must come in the same number order as playback.
  catalogue::ForEachFolderEntry(*catalogue, 2, 5, 20,
                                [&listed](const catalogue::ListEntry& entry) { listed.push_back(entry.text); });
  Strings expected = {"C", "D", "A first title", "B"};
  // The generated titles run backwards: number 11 is titled Z30 and number 30 is titled Z11, since
  // the title is Z followed by 41 − i.
  for (int i = 11; i <= 30; ++i) expected.push_back("Z" + std::to_string(41 - i));
  expected.insert(expected.end(), {"Also bonus", "Bonus"});
  EXPECT_EQ(listed, expected);
  // Walking the sorted tracks on from any of them, as the views do in
  // windows of rows, gives the same order.
  catalogue::Recordset& sorted = catalogue->rsTrackSorted();
  Strings walked;
  // Walks the whole sorted recordset from its first row and keeps album 20's titles. Matching the
  // list shows the recordset's own sort agrees with the numbered order.
  for (sorted.MoveFirst(); !sorted.IsEOF(); sorted.MoveNext()) {
    if (sorted.Field("AlbumID").ToInt() == 20) walked.push_back(sorted.Field("TrackTitle").ToText());
  }
  EXPECT_EQ(walked, listed);
}

TEST_F(PlayTest, TheTrackListPlaysItsSelectedEntriesInListOrder) {
  // Artist 5 and track 5 are unselected and left out. Artist 6 gives o.mp3, track 1 gives
  // intro.mp3 and album 3 gives a.mp3 and b.mp3, in entry order.
  const PlaySource source = Entries(PlaySource::From::kTrackList, {
                                                                      {catalogue::Table::kArtist, 6, true},
                                                                      {catalogue::Table::kArtist, 5, false},
                                                                      {catalogue::Table::kTrack, 1, true},
                                                                      {catalogue::Table::kAlbum, 3, true},
                                                                      {catalogue::Table::kTrack, 5, false},
                                                                  });
  EXPECT_EQ(Names(Collect(source)), (Strings{"o.mp3", "intro.mp3", "a.mp3", "b.mp3"}));
}

TEST_F(PlayTest, ThePlaylistPlaysSelectedEntriesOrAllKeepingDuplicates) {
  const std::vector<SourceEntry> entries = {
      {catalogue::Table::kCategory, 1, false},
      {catalogue::Table::kTrack, 1, true},
      {catalogue::Table::kAlbum, 3, false},
      {catalogue::Table::kTrack, 1, true},
  };
  // playBackMode 1 plays only the selected entries; track 1 is selected twice and so plays twice.
  PlayOptions onlySelected;
  onlySelected.playBackMode = 1;
  EXPECT_EQ(Names(Collect(Entries(PlaySource::From::kPlaylist, entries), onlySelected)),
            (Strings{"intro.mp3", "intro.mp3"}));

  PlayOptions every;
  // playBackMode 0 plays every entry in order: category 1 gives big.mp3, then track 1, then album
  // 3's two tracks, then track 1 again.
  every.playBackMode = 0;
  const Strings all = {"big.mp3", "intro.mp3", "a.mp3", "b.mp3", "intro.mp3"};
  EXPECT_EQ(Names(Collect(Entries(PlaySource::From::kPlaylist, entries), every)), all);

  // With nothing selected, mode 1 plays every entry, giving the same list as mode 0.
  std::vector<SourceEntry> noneSelected = entries;
  for (SourceEntry& entry : noneSelected) entry.selected = false;
  EXPECT_EQ(Names(Collect(Entries(PlaySource::From::kPlaylist, noneSelected), onlySelected)), all);
}

TEST_F(PlayTest, AFolderNoLongerInTheCatalogueIsPassedOverAndReported) {
  // Artist 99 and album 77 are not in the fixture. Both count in missingFolders and in the
  // Problems text, while track 5 (big.mp3) still plays.
  Collect(Entries(PlaySource::From::kPlaylist, {{catalogue::Table::kArtist, 99, false},
                                                {catalogue::Table::kAlbum, 77, false},
                                                {catalogue::Table::kTrack, 5, false}}));
  EXPECT_EQ(queue.entries(), Strings{"/m/big.mp3"});
  EXPECT_EQ(outcome.missingFolders, 2);
  EXPECT_NE(outcome.Problems().find("2 folders are no longer in the catalogue"), std::string::npos)
      << outcome.Problems();
}

TEST_F(PlayTest, AnEmptyViewCollectsNothingAndStartsNothing) {
  // Two empty entry lists and a default-constructed source are each an empty view: no player
  // starts and no problem is reported.
  for (const PlaySource& source : {Entries(PlaySource::From::kPlaylist, {}),
                                   Entries(PlaySource::From::kTrackList, {}), PlaySource{}}) {
    EXPECT_EQ(Collect(source), "");
    EXPECT_TRUE(outcome.emptySource);
    EXPECT_FALSE(outcome.ShouldStartPlayer());
    EXPECT_EQ(outcome.Problems(), "");
  }
  // A folder without tracks is not an empty view: the player starts on an
  // empty list, as it would for any folder.
  Collect(Tree(FolderKind::kArtist, 7, true));
  EXPECT_TRUE(outcome.ShouldStartPlayer());
}

TEST_F(PlayTest, TheQueueHolds2048PathsAndReportsEveryOneDroppedOnce) {
  // ManyTracksSql(2500) gives category 1 own tracks named /big/t00001.mp3 to /big/t02500.mp3, as
  // the expectations below read them.
  test::ExecSql(path, test::ManyTracksSql(2500));
  Reopen();
  std::vector<std::string> dropped;
  // The observer is called once for each path that does not fit, and each call must give
  // kQueueFull.
  PlayQueue observed([&dropped](const std::string& p, PlayQueue::Dropped why) {
    EXPECT_EQ(why, PlayQueue::Dropped::kQueueFull);
    dropped.push_back(p);
  });
  PlayOutcome result;
  const std::string content =
      CollectPlaylist(catalogue.get(), Tree(FolderKind::kCategory, 1, false), {}, observed, result);
  const Strings lines = Lines(content);
  // 2048 lines are written, and 2500 − 2048 = 452 paths are dropped, starting at number 2049.
  // Problems states only the limit, not the count.
  ASSERT_EQ(lines.size(), 2048u);
  EXPECT_EQ(lines.front(), "/big/t00001.mp3");
  EXPECT_EQ(lines.back(), "/big/t02048.mp3");
  ASSERT_EQ(dropped.size(), 452u);
  EXPECT_EQ(dropped.front(), "/big/t02049.mp3");
  EXPECT_EQ(dropped.back(), "/big/t02500.mp3");
  EXPECT_EQ(result.droppedFull, 452);
  EXPECT_EQ(result.Problems(), "Too many files, maximum is 2048");
}

TEST_F(PlayTest, APathWithALineBreakIsLeftOutAndNamed) {
  // char(10) and char(13) put an LF and a CR into the file names. Every playlist line ends at CR
  // LF, so such a path would split the list, and the driver leaves it out.
  test::ExecSql(path, "INSERT INTO Track VALUES (20, 1, -1, -1, 'Bad 1', '/m/', 'two' || char(10) || 'lines.mp3', 0, 0, ''),"
                      " (21, 1, -1, -1, 'Bad 2', '/m/', 'cr' || char(13) || '.mp3', 0, 0, '');");
  Reopen();
  // Collapsed, category 1's own tracks are just these two, so nothing is collected.
  EXPECT_EQ(Names(Collect(Tree(FolderKind::kCategory, 1, false))), Strings{});
  // Expanded, the other track below category 1 stays, and both bad paths are counted and named in
  // full.
  Collect(Tree(FolderKind::kCategory, 1, true));
  EXPECT_EQ(queue.entries(), Strings{"/m/big.mp3"});
  EXPECT_EQ(outcome.droppedLineBreak, 2);
  EXPECT_EQ(outcome.namedLineBreak, (Strings{"/m/two\nlines.mp3", "/m/cr\r.mp3"}));
  EXPECT_EQ(outcome.Problems().rfind("2 tracks were left out: a line break", 0), 0u) << outcome.Problems();
}

TEST_F(PlayTest, RandomOrderWritesEveryPathExactlyOnce) {
  // The 60 names are zero-padded, so sorting a shuffle as text restores the play order; that lets
  // the sort show each path comes exactly once.
  test::ExecSql(path, test::ManyTracksSql(60));
  Reopen();
  const PlaySource source = Tree(FolderKind::kCategory, 1, false);
  const Strings ordered = Lines(Collect(source));
  ASSERT_EQ(ordered.size(), 60u);

  PlayOptions random;
  random.randomize = true;
  random.seed = 7;
  const Strings first = Lines(Collect(source, random));
  random.seed = 8;
  const Strings second = Lines(Collect(source, random));
  // Seeds 7 and 8 are fixed, so these inequalities hold on every run.
  EXPECT_NE(first, ordered);
  EXPECT_NE(first, second);
  for (Strings shuffled : {first, second}) {
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, ordered);
  }

  // A seed of 0 takes the clock; with the single track of album 9, the result cannot vary.
  random.seed = 0;  // from the clock
  const Strings one = Lines(Collect(Tree(FolderKind::kAlbum, 9, false), random));
  EXPECT_EQ(one, Strings{"/m/o.mp3"});
}

// Tests here change XDG_CACHE_HOME. The fixture puts back its old value after each test, or unsets
// it if it had none.
class TempPlaylistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_CACHE_HOME")) saved_ = old;
  }
  void TearDown() override {
    if (saved_) {
      setenv("XDG_CACHE_HOME", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_CACHE_HOME");
    }
  }
  test::TempDir dir;

 private:
  std::optional<std::string> saved_;
};

TEST_F(TempPlaylistTest, LivesInTheUsersCacheDirectory) {
  // An absolute XDG_CACHE_HOME is used as given, with Trackwise and the fixed file name appended.
  setenv("XDG_CACHE_HOME", "/x/cache", 1);
  EXPECT_EQ(TempPlaylistPath(), "/x/cache/Trackwise/TEMP$$$$.M3U");
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  // A relative or empty XDG_CACHE_HOME is ignored for $HOME/.cache, as the XDG base directory
  // rules require; without HOME this check is skipped.
  for (const char* ignored : {"relative/cache", ""}) {
    setenv("XDG_CACHE_HOME", ignored, 1);
    if (!home.empty()) {
      EXPECT_EQ(TempPlaylistPath(), home + "/.cache/Trackwise/TEMP$$$$.M3U") << ignored;
    }
  }
}

TEST_F(TempPlaylistTest, EachWriteReplacesTheFileEntirelyAndKeepsBytes) {
  // The cache/Trackwise directories do not exist yet, and the write creates them.
  const std::string path = dir.File("cache/Trackwise/TEMP$$$$.M3U");
  ASSERT_TRUE(WriteTempPlaylist(path, "/a.mp3\r\n/b.mp3\r\n/c.mp3\r\n").ok());
  struct stat info {};
  ASSERT_EQ(::stat(dir.File("cache/Trackwise").c_str(), &info), 0);
  // The directory the write makes is private to the user: mode 0700.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A byte that is not UTF-8, quotes, an apostrophe and a leading dash must all come back
  // unchanged.
  const std::string odd = "/M\xFCsik/-lead \"quoted\" it's.mp3\r\n";
  ASSERT_TRUE(WriteTempPlaylist(path, odd).ok());
  EXPECT_EQ(test::ReadFile(path), odd);
  // Writing an empty text leaves an empty file, not the earlier content.
  ASSERT_TRUE(WriteTempPlaylist(path, "").ok());
  EXPECT_EQ(test::ReadFile(path), "");
}

TEST_F(TempPlaylistTest, ASymlinkInItsPlaceIsReplacedNotFollowed) {
  const std::string target = dir.File("precious.txt");
  test::WriteFile(target, "keep");
  const std::string path = dir.File("TEMP$$$$.M3U");
  // The link points at a file elsewhere. The write must remove the link and create a plain file,
  // leaving the target's "keep" as it was.
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  ASSERT_TRUE(WriteTempPlaylist(path, "/a.mp3\r\n").ok());
  EXPECT_EQ(test::ReadFile(target), "keep");
  EXPECT_EQ(test::ReadFile(path), "/a.mp3\r\n");
}

TEST_F(TempPlaylistTest, AFailureNamesTheFileAndTheReason) {
  const std::string path = dir.File("TEMP$$$$.M3U");
  // A directory in the file's place cannot be removed as a file; the message gives the path and
  // the system's reason.
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  const Status status = WriteTempPlaylist(path, "/a.mp3\r\n");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.message(), "Cannot remove " + path + ": Is a directory");
}

TEST_F(TempPlaylistTest, AFileWhereTheDirectoryShouldBeIsAFailure) {
  // A regular file named cache keeps the directories from being made.
  test::WriteFile(dir.File("cache"), "not a directory");
  const Status status = WriteTempPlaylist(dir.File("cache/Trackwise/TEMP$$$$.M3U"), "/a.mp3\r\n");
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("Cannot make the directory"), std::string::npos) << status.message();
}

// The player reads the list from wherever it is written: a cache directory
// that someone else can write in (or that is not ours, or a link to
// elsewhere) is passed by for one only the user can reach.
TEST_F(TempPlaylistTest, ACacheDirectoryOthersCanChangeIsPassedByForAPrivateOne) {
  // The usual place is Trackwise inside XDG_CACHE_HOME. The fallback is Trackwise inside
  // XDG_RUNTIME_DIR, which is made private here with mode 0700.
  setenv("XDG_CACHE_HOME", dir.File("cache").c_str(), 1);
  const std::string runtime = dir.File("runtime");
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedRuntime = oldRuntime ? oldRuntime : "";
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const std::string usual = dir.File("cache/Trackwise/TEMP$$$$.M3U");
  const std::string fallback = runtime + "/Trackwise/TEMP$$$$.M3U";

  // The overload without a path chooses the place itself and returns the path it wrote.
  Result<std::string> written = WriteTempPlaylist("/a.mp3\r\n");
  ASSERT_TRUE(written.ok()) << written.status().message();
  EXPECT_EQ(written.value(), usual) << "the user's own directory is used";

  // `spoil` damages cache/Trackwise after it was made private; `rootOnly` marks a change only root
  // can make.
  struct Case {
    const char* what;
    std::function<void()> spoil;
    bool rootOnly;
  };
  const std::string trackwise = dir.File("cache/Trackwise");
  const std::string elsewhere = dir.File("elsewhere");
  const std::vector<Case> cases = {
      {"writable by everyone", [&] { ::chmod(trackwise.c_str(), 0777); }, false},
      {"writable by the group", [&] { ::chmod(trackwise.c_str(), 0770); }, false},
      {"a link to another directory",
       [&] {
         ::mkdir(elsewhere.c_str(), 0700);
         ::rename(trackwise.c_str(), (trackwise + ".old").c_str());
         // An ASSERT inside this lambda ends only the lambda, though the failure still counts for
         // the test.
         ASSERT_EQ(::symlink(elsewhere.c_str(), trackwise.c_str()), 0);
       },
       false},
      {"another user's", [&] { ASSERT_EQ(::chown(trackwise.c_str(), 65534, 65534), 0); }, true},
  };
  for (const Case& c : cases) {
    // Without root, a chown to another owner fails, so that case is skipped.
    if (c.rootOnly && ::geteuid() != 0) continue;
    // Each case starts with no cache and no link target. A write given the path then rebuilds
    // cache/Trackwise as a private directory before it is spoiled.
    std::filesystem::remove_all(dir.File("cache"));
    std::filesystem::remove_all(elsewhere);
    ASSERT_TRUE(WriteTempPlaylist(usual, "").ok());
    c.spoil();
    written = WriteTempPlaylist("/b.mp3\r\n");
    ASSERT_TRUE(written.ok()) << c.what << ": " << written.status().message();
    EXPECT_EQ(written.value(), fallback) << c.what;
    EXPECT_EQ(test::ReadFile(fallback), "/b.mp3\r\n") << c.what;
    // In the link case, nothing may land in the directory the link points to.
    EXPECT_FALSE(std::filesystem::exists(elsewhere + "/TEMP$$$$.M3U")) << c.what;
    // Once its directory is no longer private, a write to the usual path by name is refused with
    // kReadOnly.
    const Status refused = WriteTempPlaylist(usual, "/c.mp3\r\n");
    EXPECT_EQ(refused.code(), Status::Code::kReadOnly) << c.what;
  }

  // Nowhere private to write either: Play says why.
  ::chmod(runtime.c_str(), 0777);
  // The runtime directory is now writable by everyone and TMPDIR names a missing directory, so no
  // private place is left. The message begins with the first place that was refused.
  setenv("TMPDIR", dir.File("no such directory").c_str(), 1);
  written = WriteTempPlaylist("/d.mp3\r\n");
  unsetenv("TMPDIR");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.status().message().rfind("Cannot write the playlist: " + dir.File("cache/Trackwise"), 0), 0u)
      << written.status().message();
  // Restores XDG_RUNTIME_DIR here, because the fixture restores only XDG_CACHE_HOME.
  if (oldRuntime) {
    setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

TEST_F(PlayTest, PreparePlayWritesWhatItCollected) {
  const std::string file = dir.File("cache/TEMP$$$$.M3U");
  // PreparePlay collects as CollectPlaylist does and writes the result to `file`, creating cache/
  // on the way.
  const PlayOutcome result = PreparePlay(catalogue.get(), Tree(FolderKind::kAlbum, 3, false), {}, queue, file);
  EXPECT_TRUE(result.ShouldStartPlayer());
  EXPECT_EQ(result.tracks, 2u);
  EXPECT_EQ(test::ReadFile(file), "/m/a.mp3\r\n/m/b.mp3\r\n");

  // An empty view starts no player, but the file is still rewritten, here to nothing.
  const PlayOutcome empty = PreparePlay(catalogue.get(), PlaySource{}, {}, queue, file);
  EXPECT_FALSE(empty.ShouldStartPlayer());
  EXPECT_EQ(test::ReadFile(file), "") << "an empty view still replaces the file";
}

}  // namespace
}  // namespace trackwise::player
