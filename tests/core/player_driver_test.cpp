// The player driver: choosing the player, starting it with exact arguments,
// the window-message command table, and the remote control of other players.
#include "player/player_driver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/scripted_dialogs.h"
#include "support/player_fakes.h"
#include "platform/settings_store.h"
#include "support/temp_dir.h"

namespace trackwise::player {
namespace {

using platform::WindowHandle;
using Strings = std::vector<std::string>;

using test::FakeRemote;
using test::FakeStarter;
using test::RecordingWindows;

// Each test gets a temporary directory, scripted dialogs, an in-memory settings store and fakes
// for windows, starting processes and remote control. The tests read from these what the driver
// did.
class PlayerDriverTest : public ::testing::Test {
 protected:
  // The PATH holds one folder of the test's own: no player of the machine
  // is found unless a test puts one there.
  void SetUp() override {
    // PATH is saved here and restored in TearDown, so the narrowed PATH does not reach other
    // tests.
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    ::mkdir(dir.File("bin").c_str(), 0755);
    ::setenv("PATH", dir.File("bin").c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", savedPath_.c_str(), 1); }
  // An executable file named `name` in the temporary directory.
  std::string Program(const std::string& name, const std::string& body = "#!/bin/sh\nexit 0\n") {
    // The script exits 0 at once unless `body` says otherwise. Mode 0755 makes it executable for
    // the driver's checks and for the real starter.
    const std::string path = dir.File(name);
    test::WriteFile(path, body);
    ::chmod(path.c_str(), 0755);
    return path;
  }
  PlayerDriver Driver(platform::ProcessStarter& starter) {
    // The driver reads and writes `playerPath` itself, so a test's later assignment affects the
    // same driver, and SelectPlayer changes it. The options are read through the lambda at each
    // use, so changing `options` afterwards takes effect.
    PlayerDriver driver(playerPath, dialogs, store, {windows, starter, &remote}, [this] { return options; });
    driver.SetNotice([this](const std::string& text) { notices.push_back(text); });
    // The kept-player note and the player's messages file are written to this directory.
    driver.SetFilesDirectory(dir.path());
    return driver;
  }

  test::TempDir dir;
  std::string playerPath;
  platform::ScriptedDialogs dialogs;
  platform::MemorySettingsStore store;
  RecordingWindows windows;
  FakeStarter starter;
  FakeRemote remote;
  PlayerOptions options;
  Strings notices;  // what the status bar would say

 private:
  std::string savedPath_;
};

TEST_F(PlayerDriverTest, TheKindComesFromTheStoredFileNameWithItsLetterCase) {
  // Only the exact upper-case names WINPLAY3.EXE and WINAMP.EXE, on an existing file, give a known
  // kind. Lower case, other names, a missing file and a Windows path all give kOther.
  const std::pair<std::string, PlayerKind> cases[] = {
      {Program("WINPLAY3.EXE"), PlayerKind::kWinPlay3}, {Program("WINAMP.EXE"), PlayerKind::kWinAmp},
      {Program("winamp.exe"), PlayerKind::kOther},      {Program("musearc.exe"), PlayerKind::kOther},
      {dir.File("gone/WINAMP.EXE"), PlayerKind::kOther}, {"C:\\WINPLAY3\\WINPLAY3.EXE", PlayerKind::kOther},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(KindOf(path), kind) << path;
  ASSERT_EQ(::mkdir(dir.File("d").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.File("d/WINAMP.EXE").c_str(), 0755), 0);
  // A directory with the right name is still kOther.
  EXPECT_EQ(KindOf(dir.File("d/WINAMP.EXE")), PlayerKind::kOther) << "a directory is no player";
}

TEST_F(PlayerDriverTest, CommandsClickTheButtonsOfTheTable) {
  using Sent = RecordingWindows::Sent;
  struct Case {
    PlayerCommand command;
    WindowHandle winPlay3Button;
    std::int64_t winAmpPoint;
  };
  // For WinPlay3 each command goes to its own button window, 102 to 105. For WinAmp all commands
  // go to window 200, with a per-command value in the last parameter.
  const Case cases[] = {
      {PlayerCommand::kStop, 102, 0x57005A},
      {PlayerCommand::kPause, 103, 0x570041},
      {PlayerCommand::kPrevious, 104, 0x570013},
      {PlayerCommand::kNext, 105, 0x57006F},
  };
  for (const Case& c : cases) {
    playerPath = Program("WINPLAY3.EXE");
    PlayerDriver driver = Driver(starter);
    windows.sent.clear();
    driver.Command(c.command);
    // Each command sends two messages to the same target, 513 and then 514; for WinPlay3 they
    // carry no other data.
    EXPECT_EQ(windows.sent, (std::vector<Sent>{{c.winPlay3Button, 513, 0, 0}, {c.winPlay3Button, 514, 0, 0}}));

    playerPath = Program("WINAMP.EXE");
    PlayerDriver winAmp = Driver(starter);
    windows.sent.clear();
    winAmp.Command(c.command);
    EXPECT_EQ(windows.sent, (std::vector<Sent>{{200, 513, 0, c.winAmpPoint}, {200, 514, 0, c.winAmpPoint}}));
  }
  // The remote control stays unused for both known kinds.
  EXPECT_TRUE(remote.sent.empty()) << "the two known players get no remote commands";
}

TEST_F(PlayerDriverTest, WindowsAreFoundOnceAndKeptUntilTheNextStart) {
  playerPath = Program("WINPLAY3.EXE");
  PlayerDriver driver = Driver(starter);
  driver.Command(PlayerCommand::kPause);
  driver.Command(PlayerCommand::kNext);
  // Two commands cause a single window lookup, and the five handles found are kept.
  EXPECT_EQ(windows.finds, Strings{"Windows Layer III Player|WinPlay3"});
  EXPECT_EQ(driver.buttons(), (std::array<WindowHandle, 5>{101, 102, 103, 104, 105}));
  // A start drops what was found, so the windows are looked up again.
  ASSERT_TRUE(driver.PlayMP3File(""));
  EXPECT_EQ(windows.finds.size(), 2u) << "looked up again at every start";

  playerPath = Program("WINAMP.EXE");
  PlayerDriver winAmp = Driver(starter);
  winAmp.Command(PlayerCommand::kStop);
  // A WinAmp driver looks up windows with its own string.
  EXPECT_EQ(windows.finds.back(), "WinAMP666|<none>");
}

TEST_F(PlayerDriverTest, OtherPlayersAreCommandedRemotelyAndGetNoClicks) {
  playerPath = Program("mpv");
  PlayerDriver driver = Driver(starter);
  // FakeStarter gives pid 4242. The remote control gets the extra files and the list path, in that
  // order.
  ASSERT_TRUE(driver.PlayMP3File("/music/list.m3u", {"/music/a.mp3"}));
  EXPECT_EQ(remote.started, std::vector<pid_t>{4242});
  EXPECT_EQ(remote.files, (Strings{"/music/a.mp3", "/music/list.m3u"})) << "how a hand-off is recognised";
  driver.Command(PlayerCommand::kStop);
  driver.Command(PlayerCommand::kPause);
  driver.Command(PlayerCommand::kPrevious);
  driver.Command(PlayerCommand::kNext);
  using platform::RemoteCommand;
  // Each command becomes one remote command, with Pause mapped to kPlayPause.
  EXPECT_EQ(remote.sent, (std::vector<RemoteCommand>{RemoteCommand::kStop, RemoteCommand::kPlayPause,
                                                     RemoteCommand::kPrevious, RemoteCommand::kNext}));
  // Other players get neither clicks nor window lookups.
  EXPECT_TRUE(windows.sent.empty());
  EXPECT_TRUE(windows.finds.empty());
}

// What the known players are given, and how those without remote control
// are answered.
TEST_F(PlayerDriverTest, KnownPlayersGetTheOptionThatMakesThemReadTheList) {
  // `forList` is what each player gets for a playlist: mpg123 and mpg321 take it after -@, mplayer
  // after -playlist, and the rest as a bare argument. `remote` says whether the player counts as
  // remotely controllable.
  const struct {
    const char* program;
    Strings forList;
    bool remote;
  } cases[] = {
      {"mpg123", {"-@", "/music/TEMP$$$$.M3U"}, false},
      {"mpg321", {"-@", "/music/TEMP$$$$.M3U"}, false},
      {"mplayer", {"-playlist", "/music/TEMP$$$$.M3U"}, false},
      {"mpv", {"/music/TEMP$$$$.M3U"}, true},
      {"my-own-player", {"/music/TEMP$$$$.M3U"}, true},
  };
  for (const auto& c : cases) {
    playerPath = Program(c.program);
    PlayerDriver driver = Driver(starter);
    starter.starts.clear();
    remote.started.clear();
    // The first start gets the list and the second a single track, which every player receives
    // bare.
    ASSERT_TRUE(driver.PlayMP3File("/music/TEMP$$$$.M3U"));
    ASSERT_TRUE(driver.PlayMP3File("/music/one.mp3"));
    ASSERT_EQ(starter.starts.size(), 2u);
    EXPECT_EQ(starter.starts[0].second, c.forList) << c.program;
    EXPECT_EQ(starter.starts[1].second, Strings{"/music/one.mp3"}) << c.program << ": a track is a track";
    EXPECT_EQ(IsRemotePlayer(playerPath), c.remote) << c.program;
    // The remote control learns of each start only for remote players.
    EXPECT_EQ(remote.started.size(), c.remote ? 2u : 0u) << c.program;

    // Without remote control, Stop ends the player and the rest says so, in
    // the status bar.
    dialogs.Clear();
    notices.clear();
    starter.signalsSent.clear();
    remote.sent.clear();
    // On a player without remote control, Pause yields one notice and nothing else. Stop sends
    // SIGTERM to the started pid and adds no notice.
    driver.Command(PlayerCommand::kPause);
    driver.Command(PlayerCommand::kStop);
    EXPECT_TRUE(dialogs.shown().empty()) << c.program;
    if (c.remote) {
      EXPECT_EQ(remote.sent.size(), 2u) << c.program;
      EXPECT_TRUE(starter.signalsSent.empty()) << c.program;
    } else {
      EXPECT_EQ(notices, Strings{"The MP3 player " + playerPath +
                                 " takes no remote commands: only Stop reaches it, by ending it."});
      EXPECT_EQ(starter.signalsSent, (std::vector<std::pair<pid_t, int>>{{4242, SIGTERM}})) << c.program;
      EXPECT_TRUE(remote.sent.empty());
    }
    // Once it has ended, a command reaches nobody, and the status bar says so.
    notices.clear();
    // Setting `ended` makes the fake starter report the player as ended. After that, every command
    // gives the same notice and sends nothing.
    starter.ended = platform::ProcessStarter::Ended{};
    remote.sent.clear();
    for (const PlayerCommand command : {PlayerCommand::kStop, PlayerCommand::kPause, PlayerCommand::kNext}) {
      driver.Command(command);
    }
    EXPECT_EQ(notices, Strings(3, "Nothing that Trackwise started is playing.")) << c.program;
    EXPECT_TRUE(remote.sent.empty()) << c.program;
    EXPECT_TRUE(dialogs.shown().empty()) << c.program;
  }
}

// Go! starts a known player in the form that waits with a window of its
// own (mpv alone prints its usage and ends otherwise).
TEST_F(PlayerDriverTest, GoStartsAKnownPlayerWaitingInAWindow) {
  // Only mpv gets an argument when started without a file; the other players start with none.
  const std::pair<const char*, Strings> cases[] = {
      {"mpv", {"--player-operation-mode=pseudo-gui"}}, {"vlc", {}}, {"audacious", {}}, {"my-own-player", {}}};
  for (const auto& [program, expected] : cases) {
    playerPath = Program(program);
    PlayerDriver driver = Driver(starter);
    starter.starts.clear();
    ASSERT_TRUE(driver.PlayMP3File(""));
    ASSERT_EQ(starter.starts.size(), 1u);
    EXPECT_EQ(starter.starts[0].second, expected) << program;
    // The player's error output goes to trackwise-player-messages.txt in the files directory,
    // where a later failure report reads it.
    EXPECT_EQ(starter.errorFiles.back(), dir.File("trackwise-player-messages.txt"))
        << "what the player says is kept for a report";
  }
}

// A player that a former run left playing is taken on by the next start:
// that very process, and only it.
TEST_F(PlayerDriverTest, APlayerLeftPlayingIsTakenOnByTheNextStart) {
  // The first driver writes its note in KeepRunningPlayer and is destroyed at the end of the
  // block, leaving the player running.
  playerPath = Program("mpv");
  {
    PlayerDriver first = Driver(starter);
    ASSERT_TRUE(first.PlayMP3File("/music/list.m3u", {"/music/a.mp3"}));
    first.KeepRunningPlayer();
  }
  // The note holds one item per line: the pid, the starter's identity for it, the player path,
  // then the files the remote control was given.
  EXPECT_EQ(test::ReadFile(dir.File("trackwise-player.kept")),
            "4242\nidentity of 4242\n" + playerPath + "\n/music/a.mp3\n/music/list.m3u\n");
  FakeStarter next;
  remote.started.clear();
  PlayerDriver second = Driver(next);
  // The new starter receives the pid together with the recorded identity, so it can check that the
  // process is the same one; the `adoptable` case below is refused.
  ASSERT_TRUE(second.AdoptKeptPlayer());
  EXPECT_EQ(next.adopted, (std::vector<std::pair<pid_t, std::string>>{{4242, "identity of 4242"}}));
  EXPECT_EQ(remote.started, std::vector<pid_t>{4242}) << "the remote control looks for it";
  EXPECT_EQ(remote.files, (Strings{"/music/a.mp3", "/music/list.m3u"}));
  EXPECT_TRUE(second.PlayerRunning());
  // The first adoption takes the note, so a second call finds none.
  EXPECT_FALSE(second.AdoptKeptPlayer()) << "the note is taken once";

  // A process that is no longer the player is left alone.
  second.KeepRunningPlayer();
  // With `adoptable` false the starter refuses the process, so nothing is adopted and no player
  // counts as running.
  FakeStarter third;
  third.adoptable = false;
  PlayerDriver refused = Driver(third);
  EXPECT_FALSE(refused.AdoptKeptPlayer());
  EXPECT_FALSE(refused.PlayerRunning());
  // A player that has ended leaves no note.
  starter.ended = platform::ProcessStarter::Ended{};
  PlayerDriver ended = Driver(starter);
  ASSERT_TRUE(ended.PlayMP3File("/music/one.mp3"));
  // The player is reported ended before KeepRunningPlayer, so no note is written.
  starter.ended = platform::ProcessStarter::Ended{};
  ended.KeepRunningPlayer();
  EXPECT_FALSE(std::filesystem::exists(dir.File("trackwise-player.kept")));
}

// Status 0 at once: played nothing, unless a copy already running took the
// list (which only the remote control can tell).
TEST_F(PlayerDriverTest, APlayerThatEndsAtOnceWithoutPlayingIsReportedOnce) {
  // `cleanly` is an end with status 0. The second argument of PlayerEnded is how long the player
  // ran: 300 counts as at once, 60000 does not.
  const platform::ProcessStarter::Ended cleanly{false, 0};
  playerPath = Program("mpg123");
  PlayerDriver driver = Driver(starter);
  ASSERT_TRUE(driver.PlayMP3File("/music/TEMP$$$$.M3U"));
  // Without remote control the driver cannot learn of a hand-off, so an immediate clean end is
  // kEnded. Reporting the same end twice still shows only one dialog.
  EXPECT_EQ(driver.PlayerEnded(cleanly, 300), PlayerDriver::StartCheck::kEnded);
  EXPECT_EQ(driver.PlayerEnded(cleanly, 300), PlayerDriver::StartCheck::kEnded);
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "The MP3 player " + playerPath + " ended at once; it may not read M3U playlists.");

  // The same driver now reads vlc, a remote player, from `playerPath`.
  playerPath = Program("vlc");
  for (bool handedOn : {false, true}) {
    dialogs.Clear();
    remote.found = false;
    ASSERT_TRUE(driver.PlayMP3File("/music/TEMP$$$$.M3U"));
    // For a remote player the answer is kMaybeHandedOn, and the remote control is told the player
    // ended. CheckHandedOn then shows the dialog only if no running copy took the list.
    EXPECT_EQ(driver.PlayerEnded(cleanly, 300), PlayerDriver::StartCheck::kMaybeHandedOn);
    EXPECT_EQ(remote.ended.back(), true);
    remote.found = handedOn;
    driver.CheckHandedOn();
    EXPECT_EQ(dialogs.shown().size(), handedOn ? 0u : 1u);
  }
  // Ending after a while is no news.
  dialogs.Clear();
  ASSERT_TRUE(driver.PlayMP3File("/music/TEMP$$$$.M3U"));
  // After a longer run, a clean end is kEnded and shows no dialog.
  EXPECT_EQ(driver.PlayerEnded(cleanly, 60000), PlayerDriver::StartCheck::kEnded);
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(PlayerDriverTest, StartingHidesOrRaisesWhatWasFound) {
  playerPath = Program("WINAMP.EXE");
  // With both PlayerOptions fields on, the window 200 found gets one show call with 0 and one
  // placement with -1 and 19.
  options = {true, true};
  PlayerDriver driver = Driver(starter);
  ASSERT_TRUE(driver.PlayMP3File("/tmp/TEMP$$$$.M3U"));
  ASSERT_EQ(starter.starts.size(), 1u);
  EXPECT_EQ(starter.starts[0].first, playerPath);
  EXPECT_EQ(starter.starts[0].second, Strings{"/tmp/TEMP$$$$.M3U"});
  EXPECT_EQ(windows.shown, (std::vector<std::pair<WindowHandle, int>>{{200, 0}}));
  EXPECT_EQ(windows.placed, (std::vector<std::tuple<WindowHandle, std::int64_t, unsigned>>{{200, -1, 19}}));

  // Go: the player alone, without an argument.
  driver.PlayMP3File("");
  // An empty file name starts the player with no argument.
  EXPECT_EQ(starter.starts.back().second, Strings{});
}

TEST_F(PlayerDriverTest, SelectingAPlayerStoresItAtOnceAndCancelChangesNothing) {
  playerPath = "C:\\WINPLAY3\\WINPLAY3.EXE";
  PlayerDriver driver = Driver(starter);
  // Cancelling the file dialog leaves the path unchanged and stores nothing.
  dialogs.AnswerFile(std::nullopt);
  driver.SelectPlayer();
  EXPECT_EQ(playerPath, "C:\\WINPLAY3\\WINPLAY3.EXE");
  EXPECT_TRUE(store.writes().empty());
  ASSERT_EQ(dialogs.shown().size(), 1u);
  const auto& options = dialogs.shown()[0].options;
  EXPECT_EQ(options.title, "Please select default MP3 Player");
  EXPECT_EQ(options.fileName, "");
  // Five filters: the three known player names in both letter cases, *.exe, and all programs.
  EXPECT_EQ(platform::ConvertFileFilter(options.filter),
            (Strings{"WinPlay3 Player (winplay3.exe WINPLAY3.EXE)", "WinAMP Player (winamp.exe WINAMP.EXE)",
                     "museArc Player (musearc.exe MUSEARC.EXE)", "All executables (*.exe *.EXE)",
                     "All programs (*)"}));

  const std::string chosen = Program("my player");
  dialogs.AnswerFile(chosen);
  driver.SelectPlayer();
  EXPECT_EQ(playerPath, chosen);
  // The choice is written at once with the key "MP3 Player" under two sections, Settings and
  // General.
  EXPECT_EQ(store.writes(), (std::vector<platform::MemorySettingsStore::Entry>{{"Settings", "MP3 Player", chosen},
                                                                               {"General", "MP3 Player", chosen}}));
}

TEST_F(PlayerDriverTest, AMissingPlayerIsAskedForFirst) {
  // This Windows path does not exist here, so the driver asks for a player before starting.
  playerPath = "C:\\WINPLAY3\\WINPLAY3.EXE";
  PlayerDriver driver = Driver(starter);
  const std::string chosen = Program("player");
  dialogs.AnswerFile(chosen);
  ASSERT_TRUE(driver.PlayMP3File("/tmp/list.m3u"));
  EXPECT_EQ(dialogs.shown().at(0).text, "Please select default MP3 Player");
  // filterIndex counts from zero, so 4 is the fifth filter listed above, "All programs (*)".
  EXPECT_EQ(dialogs.shown()[0].options.directory, "/usr/bin") << "where programs are";
  EXPECT_EQ(dialogs.shown()[0].options.filterIndex, 4) << "All programs (*), not *.exe";
  ASSERT_EQ(starter.starts.size(), 1u);
  EXPECT_EQ(starter.starts[0].first, chosen);

  // Cancelled: one clear message, nothing started.
  playerPath = dir.File("missing/player");
  // This time no answer is scripted, so the selection gives nothing and a second dialog explains;
  // the start count stays at the 1 from before.
  dialogs.Clear();
  EXPECT_FALSE(driver.PlayMP3File("/tmp/list.m3u"));
  ASSERT_EQ(dialogs.shown().size(), 2u);
  EXPECT_EQ(dialogs.shown()[1].text,
            "No MP3 player was found at " + playerPath + ".\nChoose one with \"Select\" in the menu \"MP3 Player\".");
  EXPECT_EQ(starter.starts.size(), 1u);
}

TEST_F(PlayerDriverTest, APlayerOfTheSystemIsFoundWithoutAHuntSaidOnceAndKept) {
  playerPath = "C:\\WINPLAY3\\WINPLAY3.EXE";  // the stored default, not on Linux
  // vlc is created first, yet mpv is chosen, so the preferred order decides and not the order of
  // creation. celluloid is not executable and does not count.
  for (const char* name : {"vlc", "mpv", "audacious"}) Program("bin/" + std::string(name));
  test::WriteFile(dir.File("bin/celluloid"), "not executable");
  PlayerDriver driver = Driver(starter);
  ASSERT_TRUE(driver.PlayMP3File("/tmp/list.m3u"));
  const std::string mpv = dir.File("bin/mpv");
  ASSERT_EQ(dialogs.shown().size(), 1u);
  // The automatic choice is told once in a dialog and stored in both sections, so later starts ask
  // nothing.
  EXPECT_EQ(dialogs.shown()[0].text, "Trackwise plays your music with " + mpv +
                                         ".\nTo use another player, choose it with \"Select\" in the menu \"MP3 "
                                         "Player\".");
  EXPECT_EQ(playerPath, mpv);
  EXPECT_EQ(store.Read("Settings", "MP3 Player"), mpv);
  EXPECT_EQ(store.Read("General", "MP3 Player"), mpv) << "where the next start reads it, before any exit";
  ASSERT_EQ(starter.starts.size(), 1u);
  EXPECT_EQ(starter.starts[0].first, mpv);
  // The next Play asks nothing.
  dialogs.Clear();
  ASSERT_TRUE(driver.PlayMP3File("/tmp/list.m3u"));
  EXPECT_TRUE(dialogs.shown().empty());

  // The preferred order, whatever the order of the folders on the PATH.
  const std::string other = dir.File("other");
  ::mkdir(other.c_str(), 0755);
  // The folder other holds only audacious. Listed first on PATH, it still loses to mpv in bin,
  // because the preference among players comes before the folder order.
  Program("other/audacious");
  EXPECT_EQ(FindKnownPlayer(other + ":" + dir.File("bin")), mpv);
  EXPECT_EQ(FindKnownPlayer(other), other + "/audacious");
  // The empty, "." and relative PATH entries find nothing here.
  EXPECT_EQ(FindKnownPlayer(":.:bin"), std::nullopt) << "never the working folder";
}

// The real starter: what the player receives, and the failures a user sees.
class RealStartTest : public PlayerDriverTest {
 protected:
  // Waits (bounded) until the started program has ended.
  void WaitForEnd(PlayerDriver& driver) {
    // Polls every 10 ms, at most 500 times, about five seconds. startedPid must hold a value, so
    // this is only called after a successful start.
    for (int i = 0; i < 500 && !real.Poll(*driver.startedPid()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The real POSIX starter runs the scripts as real processes.
  platform::PosixProcessStarter real;
};

TEST_F(RealStartTest, EachArgumentReachesThePlayerAsItsExactBytes) {
  const std::string record = dir.File("args");
  // The recorder writes each argument followed by "|". The redirection creates the record file
  // even with no argument, so the empty name reads back as an empty file.
  playerPath = Program("recorder", "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > '" + record + "'\n");
  PlayerDriver driver = Driver(real);
  const std::string cwd = std::filesystem::current_path().string();
  // Spaces, quotes, $ and backticks must reach the player literally, with no shell between, and
  // bytes that are not UTF-8 must pass too. A relative name starting with a dash is made absolute
  // against the working folder, so it cannot read as an option. An empty name means no argument at
  // all.
  const std::pair<std::string, std::string> cases[] = {
      {"/music/a b/It's \"quoted\" $HOME `x`.mp3", "/music/a b/It's \"quoted\" $HOME `x`.mp3|"},
      {"/music/M\xFCsik\xFF.mp3", "/music/M\xFCsik\xFF.mp3|"},
      {"-v.mp3", cwd + "/-v.mp3|"},
      {"", ""},
  };
  for (const auto& [argument, received] : cases) {
    ::unlink(record.c_str());
    ASSERT_TRUE(driver.PlayMP3File(argument)) << argument;
    WaitForEnd(driver);
    // The record is removed before each start, so an earlier run cannot satisfy the check.
    EXPECT_EQ(test::ReadFile(record), received) << argument;
  }
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(RealStartTest, APlayerThatCannotRunIsReportedAndNothingHangs) {
  const std::string notExecutable = dir.File("plain");
  test::WriteFile(notExecutable, "#!/bin/sh\n");
  // The first file lacks the execute bit; the second is executable but holds no program. Starting
  // fails in both cases, and one dialog gives the path and the reason.
  const std::string noProgram = Program("garbage", "not a program at all\n");
  for (const std::string& path : {notExecutable, noProgram}) {
    playerPath = path;
    dialogs.Clear();
    PlayerDriver driver = Driver(real);
    EXPECT_FALSE(driver.PlayMP3File("/tmp/list.m3u")) << path;
    ASSERT_EQ(dialogs.shown().size(), 1u) << path;
    EXPECT_EQ(dialogs.shown()[0].text.rfind("Unable to start the MP3 player " + path + ":\n", 0), 0u)
        << dialogs.shown()[0].text;
  }

  // A directory is no player: the selection is offered, then the message.
  playerPath = dir.path();
  // The selection dialog is unanswered, so the start with the directory fails after it, and the
  // message comes as the second dialog.
  dialogs.Clear();
  PlayerDriver driver = Driver(real);
  EXPECT_FALSE(driver.PlayMP3File(""));
  ASSERT_EQ(dialogs.shown().size(), 2u);
  EXPECT_EQ(dialogs.shown()[0].text, "Please select default MP3 Player");
}

// A failure is reported whenever it comes, with what the player said last;
// a player the user or the session ends politely is no news.
TEST_F(RealStartTest, AFailureLaterIsReportedWithThePlayersLastWords) {
  // The script writes four lines to standard error, one with an escape sequence and one empty,
  // then waits two seconds and exits with 3, too late to count as ending at once.
  playerPath = Program("failing-later",
                       "#!/bin/sh\nprintf 'starting\\n\\033[Kline one\\n\\nAudio device: cannot open\\n' >&2\n"
                       "/bin/sleep 2\nexit 3\n");
  PlayerDriver driver = Driver(real);
  ASSERT_TRUE(driver.PlayMP3File("/music/list.m3u"));
  WaitForEnd(driver);
  driver.CheckStartedPlayer();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  // The report drops the escape byte and the empty line but keeps the rest of the text in order.
  EXPECT_EQ(dialogs.shown()[0].text, "The MP3 player " + playerPath +
                                         " ended with exit status 3.\n\nIt said:\nstarting\n[Kline one\n"
                                         "Audio device: cannot open");

  // A player ended by SIGTERM is no failure and shows no dialog.
  playerPath = Program("ended-by-user", "#!/bin/sh\n/bin/sleep 2\nkill -TERM $$\n");
  dialogs.Clear();
  ASSERT_TRUE(driver.PlayMP3File("/music/list.m3u"));
  WaitForEnd(driver);
  driver.CheckStartedPlayer();
  EXPECT_TRUE(dialogs.shown().empty());
}

// The real process left playing by a former run, taken on by its identity.
TEST_F(RealStartTest, TheProcessLeftPlayingIsTakenOnAndStopped) {
  // The script only sleeps, under the name mpg123, so it keeps running until stopped.
  playerPath = Program("mpg123", "#!/bin/sh\n/bin/sleep 30\n");
  {
    PlayerDriver first = Driver(real);
    ASSERT_TRUE(first.PlayMP3File("/music/list.m3u"));
    // The program's end comes long after its start; a process just started
    // has no command line for a moment.
    for (int i = 0; i < 100 && !real.Identity(*first.startedPid()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    first.KeepRunningPlayer();
  }
  // The note must exist, so the identity was known before it was written.
  ASSERT_TRUE(std::filesystem::exists(dir.File("trackwise-player.kept")));
  platform::PosixProcessStarter next;
  PlayerDriver second = Driver(next);
  ASSERT_TRUE(second.AdoptKeptPlayer());
  ASSERT_TRUE(second.PlayerRunning());
  // Stop reaches the adopted process although this driver did not start it.
  second.Command(PlayerCommand::kStop);
  // Waits up to about five seconds for the end.
  for (int i = 0; i < 500 && second.PlayerRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(second.PlayerRunning()) << "Stop reaches the player taken on";
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(RealStartTest, APlayerThatEndsAtOnceWithAFailureIsReportedOnce) {
  playerPath = Program("failing", "#!/bin/sh\nexit 3\n");
  PlayerDriver driver = Driver(real);
  ASSERT_TRUE(driver.PlayMP3File(""));
  WaitForEnd(driver);
  // Two checks of the same end give one dialog.
  driver.CheckStartedPlayer();
  driver.CheckStartedPlayer();
  ASSERT_EQ(dialogs.shown().size(), 1u);
  // An immediate failure gives the short message with "at once" and the exit status.
  EXPECT_EQ(dialogs.shown()[0].text, "The MP3 player " + playerPath + " ended at once with exit status 3.");

  // Ending with success (a player handing the list to its running copy)
  // is no failure.
  playerPath = Program("handing-on", "#!/bin/sh\nexit 0\n");
  dialogs.Clear();
  // An immediate exit 0 may be a hand-off to a running copy, so nothing is shown.
  ASSERT_TRUE(driver.PlayMP3File(""));
  WaitForEnd(driver);
  driver.CheckStartedPlayer();
  EXPECT_TRUE(dialogs.shown().empty());
}

}  // namespace
}  // namespace trackwise::player
