// The external player: choosing it, starting it on a playlist or a file, and
// remote-controlling it. WinPlay3 and WinAMP are clicked through their
// windows (the command table below); any other player is commanded over its
// remote-control interface when it offers one.
#pragma once

#include <sys/types.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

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
// The first of kKnownPlayers found as an executable file in the folders of
// `pathVariable` (the PATH environment variable's form), or nothing.
std::optional<std::string> FindKnownPlayer(std::string_view pathVariable);

class PlayerDriver {
 public:
  // `playerPath` is the in-memory setting PlayerPath, owned by the window.
  PlayerDriver(std::string& playerPath, platform::Dialogs& dialogs, platform::SettingsStore& store,
               PlayerPlatform platform, std::function<PlayerOptions()> options);

  // Lets the user choose the player; the choice is kept and saved at once
  // under "Settings", "MP3 Player". Cancel changes nothing.
  void mnuPlayerSelect_Click();
  // Starts the player with `fileName` as its one argument (none when empty).
  // When none is at PlayerPath, a known player found on the PATH is taken
  // (said once, and stored), else the user is asked for one. Shows a message
  // and returns false when it cannot be started.
  bool PlayMP3File(const std::string& fileName);
  void mnuPlayerGo_Click() { PlayMP3File(""); }
  // Locates the player's window (and WinPlay3's five buttons).
  void FindPlayerWindow();
  void mnuPlayerStop_Click() { Command(PlayerCommand::kStop); }
  void mnuPlayerPause_Click() { Command(PlayerCommand::kPause); }
  void mnuPlayerPrev_Click() { Command(PlayerCommand::kPrevious); }
  void mnuPlayerNext_Click() { Command(PlayerCommand::kNext); }
  void Command(PlayerCommand command);

  // After a start: when the player has already ended with a failure, says
  // so (once). A player that ended with status 0 handed the list on to a
  // copy already running, which is fine.
  void CheckStartedPlayer();

  std::optional<pid_t> startedPid() const { return startedPid_; }
  platform::WindowHandle playerWindow() const { return playerWindow_; }
  const std::array<platform::WindowHandle, 5>& buttons() const { return buttons_; }

 private:
  std::string& playerPath_;
  platform::Dialogs& dialogs_;
  platform::SettingsStore& store_;
  PlayerPlatform platform_;
  std::function<PlayerOptions()> options_;
  platform::WindowHandle playerWindow_ = 0;
  std::array<platform::WindowHandle, 5> buttons_{};
  std::optional<pid_t> startedPid_;
  std::string startedProgram_;
  bool startChecked_ = true;
};

}  // namespace trackwise::player
