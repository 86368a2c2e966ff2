// The external player: choosing it, starting it on a playlist or a file, and
// remote-controlling it. WinPlay3 and WinAMP are clicked through their
// windows (the command table below); any other player is commanded over its
// remote-control interface when it offers one.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/process_starter.h"
#include "platform/remote_control.h"
#include "platform/settings_store.h"
#include "platform/window_messages.h"

namespace trackwise::player {

// The players known by name, decided from the file name at PlayerPath as
// stored (letter case counts); no file there is of neither kind.
enum class PlayerKind { kOther, kWinPlay3, kWinAmp };
PlayerKind KindOf(const std::string& playerPath);

enum class PlayerCommand { kStop, kPause, kPrevious, kNext };

// The platform pieces the driver works through.
struct PlayerPlatform {
  platform::WindowMessages& windows;
  platform::ProcessStarter& processes;
  platform::RemoteControl* remote = nullptr;  // none: other players get no commands
};

struct PlayerOptions {
  bool hidePlayer = false;
  bool alwaysOnTop = false;
};

inline constexpr const char* kSelectPlayerTitle = "Please select default MP3 Player";
inline constexpr const char* kPlayerFilter =
    "WinPlay3 Player|winplay3.exe|WinAMP Player|winamp.exe|museArc Player|musearc.exe|"
    "All executables (*.EXE)|*.exe|All programs (*)|*";

// Players that Debian ships and that take an M3U playlist and speak MPRIS, in
// the order they are preferred when no player has been chosen.
inline constexpr const char* kKnownPlayers[] = {"mpv", "vlc", "audacious", "celluloid", "clementine", "strawberry"};

// What a known player needs: the argument that makes it read the file that
// follows as an M3U list (none: the list is its one argument), and whether
// it can be commanded over MPRIS. Found by the program's file name.
// `idleOption`, when there is one, starts the player waiting with a window
// of its own when it is given nothing to play (Go!).
struct KnownPlayer {
  const char* program;
  const char* listOption;
  bool mpris;
  const char* idleOption = nullptr;
};
inline constexpr KnownPlayer kPlayerTable[] = {
    {"mpv", nullptr, true, "--player-operation-mode=pseudo-gui"},
    {"vlc", nullptr, true},
    {"cvlc", nullptr, true},
    {"audacious", nullptr, true},
    {"celluloid", nullptr, true},
    {"clementine", nullptr, true},
    {"strawberry", nullptr, true},
    {"mpg123", "-@", false},
    {"mpg321", "-@", false},
    {"mplayer", "-playlist", false},
};
// The table's entry for the player at `playerPath`, if it has one.
const KnownPlayer* FindInPlayerTable(const std::string& playerPath);
// Whether the player at `playerPath` is commanded over MPRIS rather than by
// window messages: every player but WinPlay3 and WinAMP, unless the table
// says it has no remote control.
bool IsRemotePlayer(const std::string& playerPath);
// The first of kKnownPlayers found as an executable file in the folders of
// `pathVariable` (the PATH environment variable's form), or nothing.
std::optional<std::string> FindKnownPlayer(std::string_view pathVariable);

class PlayerDriver {
 public:
  // `playerPath` is the in-memory setting PlayerPath, owned by the window.
  PlayerDriver(std::string& playerPath, platform::Dialogs& dialogs, platform::SettingsStore& store,
               PlayerPlatform platform, std::function<PlayerOptions()> options);

  // Lets the user choose the player; the choice is kept and saved at once
  // under "Settings", "MP3 Player" and under "General", "MP3 Player", where
  // the next start reads it. Cancel changes nothing.
  void SelectPlayer();
  // Starts the player with `fileName` as its one argument (none when empty;
  // an M3U list gets the option the player table names). When none is at
  // PlayerPath, a known player found on the PATH is taken (said once, and
  // stored), else the user is asked for one. Shows a message and returns
  // false when it cannot be started. `tracks`, the files of the list, are
  // how the remote control knows the player that took the list over.
  bool PlayMP3File(const std::string& fileName, const std::vector<std::string>& tracks = {});
  // Locates the player's window (and WinPlay3's five buttons).
  void FindPlayerWindow();
  // Sends the command to the player we started (or the copy that took its
  // list). With none playing, or a player that takes only Stop, a notice
  // says so instead.
  void Command(PlayerCommand command);

  // Where a short note goes that needs no answer (the status bar); without
  // one, to a message box.
  void SetNotice(std::function<void(const std::string&)> notice) { notice_ = std::move(notice); }
  // Where the player's standard error and the note of a player kept running
  // are written; by default PrivateDirectory().
  void SetFilesDirectory(std::string directory) { filesDirectory_ = std::move(directory); }

  // At the program's end: a player we started that still plays is noted
  // (its process, identity and files), so that the next start can take it
  // on; otherwise any such note is removed.
  void KeepRunningPlayer();
  // At the program's start: takes on the player a former run noted, when
  // that very process still runs. Returns whether it did.
  bool AdoptKeptPlayer();

  // How the started player was found to stand.
  enum class StartCheck {
    kRunning,        // still running, or nothing to check
    kEnded,          // ended (a failure soon after its start was reported)
    kMaybeHandedOn,  // ended at once with status 0: see CheckHandedOn()
  };
  // Polls the started player; when it has ended, tells the remote control
  // and reports a failure at its start, once.
  StartCheck CheckStartedPlayer();
  // What `ended` says about the started player, `elapsedMs` after its start.
  StartCheck PlayerEnded(const platform::ProcessStarter::Ended& ended, std::int64_t elapsedMs);
  // A while after a player ended at once with status 0 (as long as the
  // remote control looks for a copy that took the list): unless it found
  // one, says it played nothing.
  void CheckHandedOn();
  // Whether the started player still runs.
  bool PlayerRunning();
  // Ends the started player: asks it over MPRIS to quit and signals its
  // process group (SIGTERM, or SIGKILL when `force`).
  void EndPlayer(bool force);

  std::optional<pid_t> startedPid() const { return startedPid_; }
  platform::WindowHandle playerWindow() const { return playerWindow_; }
  const std::array<platform::WindowHandle, 5>& buttons() const { return buttons_; }

 private:
  void ReportPlayedNothing();
  // Stores the player chosen or found, at once.
  void SavePlayer();
  void Notice(const std::string& text);
  // The file the player's standard error goes to ("" when there is none).
  std::string FileOf(const char* name);
  // The last few lines the player wrote to its standard error.
  std::string LastErrorLines();

  std::string& playerPath_;
  platform::Dialogs& dialogs_;
  platform::SettingsStore& store_;
  PlayerPlatform platform_;
  std::function<PlayerOptions()> options_;
  platform::WindowHandle playerWindow_ = 0;
  std::array<platform::WindowHandle, 5> buttons_{};
  std::optional<pid_t> startedPid_;
  std::string startedProgram_;
  std::vector<std::string> startedFiles_;  // the list and its tracks, for the remote control
  std::string errorFile_;
  std::function<void(const std::string&)> notice_;
  std::optional<std::string> filesDirectory_;
  bool startedWithList_ = false;
  std::int64_t startedAtMs_ = 0;
  std::int64_t endedCleanlyAtMs_ = -1;  // when it ended with status 0 (-1: it did not)
  bool startChecked_ = true;
  bool endRequested_ = false;
};

}  // namespace trackwise::player
