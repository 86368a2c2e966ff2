#include "player/player_driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "common/text.h"
#include "platform/file_exists.h"

namespace trackwise::player {

namespace {

using platform::WindowMessages;

constexpr const char* kWinPlay3File = "WINPLAY3.EXE";
constexpr const char* kWinAmpFile = "WINAMP.EXE";
constexpr const char* kWinPlay3Class = "Windows Layer III Player";
constexpr const char* kWinPlay3Title = "WinPlay3";
constexpr const char* kWinAmpClass = "WinAMP666";

// The command table: which WinPlay3 button (1 to 5) and which point of the
// WinAMP window (x; y is always 87) each command clicks.
struct Click {
  int winPlay3Button;
  int winAmpX;
  platform::RemoteCommand remote;
};
Click ClickFor(PlayerCommand command) {
  switch (command) {
    case PlayerCommand::kStop: return {2, 90, platform::RemoteCommand::kStop};
    case PlayerCommand::kPause: return {3, 65, platform::RemoteCommand::kPlayPause};
    case PlayerCommand::kPrevious: return {4, 19, platform::RemoteCommand::kPrevious};
    case PlayerCommand::kNext: break;
  }
  return {5, 111, platform::RemoteCommand::kNext};
}
constexpr int kWinAmpY = 87;

// SetWindowPos: topmost, and neither size, move nor activate.
constexpr std::int64_t kTopmost = -1;
constexpr unsigned kNoSizeNoMoveNoActivate = 19;
constexpr int kHide = 0;

// A player that fails sooner than this after its start failed "at once"; one
// that ends with status 0 within kPlayedNothingMs may have played nothing.
constexpr std::int64_t kEndedAtOnceMs = 1500;
constexpr std::int64_t kPlayedNothingMs = 1000;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool IsM3u(std::string_view path) { return path.size() >= 4 && EqualsNoCase(path.substr(path.size() - 4), ".m3u"); }

std::string Absolute(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  char* cwd = ::getcwd(nullptr, 0);
  if (!cwd) return path;
  std::string absolute = std::string(cwd) + "/" + path;
  std::free(cwd);
  return absolute;
}

}  // namespace

const KnownPlayer* FindInPlayerTable(const std::string& playerPath) {
  const std::string_view name = BareName(playerPath);
  for (const KnownPlayer& known : kPlayerTable) {
    if (name == known.program) return &known;
  }
  return nullptr;
}

bool IsRemotePlayer(const std::string& playerPath) {
  if (KindOf(playerPath) != PlayerKind::kOther) return false;
  const KnownPlayer* known = FindInPlayerTable(playerPath);
  return !known || known->mpris;
}

PlayerKind KindOf(const std::string& playerPath) {
  struct stat info {};
  if (::stat(playerPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return PlayerKind::kOther;
  const std::string_view name = BareName(playerPath);
  if (name == kWinPlay3File) return PlayerKind::kWinPlay3;
  if (name == kWinAmpFile) return PlayerKind::kWinAmp;
  return PlayerKind::kOther;
}

PlayerDriver::PlayerDriver(std::string& playerPath, platform::Dialogs& dialogs, platform::SettingsStore& store,
                           PlayerPlatform platform, std::function<PlayerOptions()> options)
    : playerPath_(playerPath), dialogs_(dialogs), store_(store), platform_(platform), options_(std::move(options)) {}

std::optional<std::string> FindKnownPlayer(std::string_view pathVariable) {
  std::vector<std::string> folders;
  for (std::size_t start = 0; start <= pathVariable.size();) {
    const std::size_t colon = std::min(pathVariable.find(':', start), pathVariable.size());
    const std::string folder(pathVariable.substr(start, colon - start));
    // Only folders from the root: never the working folder ("" or ".").
    if (!folder.empty() && folder.front() == '/') folders.push_back(folder);
    start = colon + 1;
  }
  for (const char* program : kKnownPlayers) {
    for (const std::string& folder : folders) {
      const std::string candidate = folder + "/" + program;
      struct stat info {};
      if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
  }
  return std::nullopt;
}

void PlayerDriver::SelectPlayer() {
  platform::FileDialogOptions options;
  options.title = kSelectPlayerTitle;
  options.filter = kPlayerFilter;
  options.mustExist = true;
  // Where programs are, with every program listed (players here have no
  // ".exe"), unless the player chosen before is somewhere else.
  options.filterIndex = 4;
  struct stat chosenBefore {};
  options.directory = ::stat(playerPath_.c_str(), &chosenBefore) == 0 && S_ISREG(chosenBefore.st_mode)
                          ? std::string(playerPath_.substr(0, playerPath_.rfind('/') + 1))
                          : "/usr/bin";
  const auto chosen = dialogs_.OpenFile(options);
  if (!chosen) return;
  // Linux has no short names: the path is kept as chosen. The window
  // handles found so far stay as they are.
  playerPath_ = *chosen;
  store_.Write("Settings", "MP3 Player", playerPath_);
  store_.Flush();
}

bool PlayerDriver::PlayMP3File(const std::string& fileName, const std::vector<std::string>& tracks) {
  if (platform::FileExists(playerPath_, dialogs_) == 0) {
    const char* path = std::getenv("PATH");
    if (const auto known = FindKnownPlayer(path ? path : "")) {
      // A player the system has: used, kept, and said once.
      dialogs_.ShowMessage("Trackwise plays your music with " + *known +
                               ".\nTo use another player, choose it with \"Select\" in the menu \"MP3 Player\".",
                           platform::MsgButtons::kOk, platform::MsgIcon::kInformation);
      playerPath_ = *known;
      store_.Write("Settings", "MP3 Player", playerPath_);
      store_.Flush();
    }
  }
  if (platform::FileExists(playerPath_, dialogs_) == 0) {
    SelectPlayer();
    if (platform::FileExists(playerPath_, dialogs_) == 0) {
      dialogs_.ShowMessage("No MP3 player was found at " + playerPath_ +
                           ".\nChoose one with \"Select\" in the menu \"MP3 Player\".");
      return false;
    }
  }
  // An absolute path, so that a name starting with "-" is never taken for
  // an option; each argument reaches the player as its own exact bytes.
  std::vector<std::string> args;
  const bool list = IsM3u(fileName);
  if (const KnownPlayer* known = FindInPlayerTable(playerPath_); known && known->listOption && list) {
    args.push_back(known->listOption);
  }
  if (!fileName.empty()) args.push_back(Absolute(fileName));
  auto started = platform_.processes.Start(playerPath_, args);
  if (!started.ok()) {
    dialogs_.ShowMessage("Unable to start the MP3 player " + playerPath_ + ":\n" + started.status().message());
    return false;
  }
  startedPid_ = *started;
  startedProgram_ = playerPath_;
  startedWithList_ = list;
  startedAtMs_ = NowMs();
  startChecked_ = false;
  endRequested_ = false;
  if (platform_.remote && IsRemotePlayer(playerPath_)) {
    std::vector<std::string> ours = tracks;
    if (!fileName.empty()) ours.push_back(Absolute(fileName));
    platform_.remote->Started(*started, ours);
  }

  FindPlayerWindow();
  const PlayerOptions options = options_ ? options_() : PlayerOptions{};
  if (options.hidePlayer) platform_.windows.ShowWindow(playerWindow_, kHide);
  if (options.alwaysOnTop) {
    platform_.windows.SetWindowPos(playerWindow_, kTopmost, 0, 0, 0, 0, kNoSizeNoMoveNoActivate);
  }
  return true;
}

PlayerDriver::StartCheck PlayerDriver::CheckStartedPlayer() {
  if (startChecked_ || !startedPid_) return StartCheck::kRunning;
  const auto ended = platform_.processes.Poll(*startedPid_);
  if (!ended) return StartCheck::kRunning;
  return PlayerEnded(*ended, NowMs() - startedAtMs_);
}

PlayerDriver::StartCheck PlayerDriver::PlayerEnded(const platform::ProcessStarter::Ended& ended,
                                                   std::int64_t elapsedMs) {
  if (startChecked_) return StartCheck::kEnded;
  startChecked_ = true;
  const bool cleanly = !ended.signalled && ended.code == 0;
  if (platform_.remote && IsRemotePlayer(startedProgram_)) platform_.remote->Ended(cleanly);
  // Ended by us, or after a while: no news.
  if (endRequested_ || elapsedMs >= (cleanly ? kPlayedNothingMs : kEndedAtOnceMs)) return StartCheck::kEnded;
  if (!cleanly) {
    dialogs_.ShowMessage("The MP3 player " + startedProgram_ + " ended at once " +
                         (ended.signalled ? "by signal " + std::to_string(ended.code)
                                          : "with exit status " + std::to_string(ended.code)) +
                         ".");
    return StartCheck::kEnded;
  }
  // Status 0 at once: a player that handed the list to its copy already
  // running, or one that took the list for something it cannot play. Only
  // a player with remote control can show which.
  if (platform_.remote && IsRemotePlayer(startedProgram_)) return StartCheck::kMaybeHandedOn;
  ReportPlayedNothing();
  return StartCheck::kEnded;
}

void PlayerDriver::CheckHandedOn() {
  if (platform_.remote && platform_.remote->Found()) return;
  ReportPlayedNothing();
}

void PlayerDriver::ReportPlayedNothing() {
  dialogs_.ShowMessage("The MP3 player " + startedProgram_ + " ended at once" +
                       (startedWithList_ ? "; it may not read M3U playlists." : " without playing."));
}

bool PlayerDriver::PlayerRunning() {
  return startedPid_ && !startChecked_ && !platform_.processes.Poll(*startedPid_);
}

void PlayerDriver::EndPlayer(bool force) {
  if (!PlayerRunning()) return;
  endRequested_ = true;
  if (!force && platform_.remote && IsRemotePlayer(startedProgram_) && platform_.remote->Found()) {
    platform_.remote->Send(platform::RemoteCommand::kQuit);
  }
  platform_.processes.Signal(*startedPid_, force ? SIGKILL : SIGTERM);
}

void PlayerDriver::FindPlayerWindow() {
  WindowMessages& windows = platform_.windows;
  switch (KindOf(playerPath_)) {
    case PlayerKind::kWinPlay3:
      playerWindow_ = windows.FindWindow(kWinPlay3Class, kWinPlay3Title);
      buttons_[0] = windows.GetWindow(playerWindow_, WindowMessages::kFirstChild);
      for (std::size_t i = 1; i < buttons_.size(); ++i) {
        buttons_[i] = windows.GetWindow(buttons_[i - 1], WindowMessages::kNextWindow);
      }
      break;
    case PlayerKind::kWinAmp: playerWindow_ = windows.FindWindow(kWinAmpClass, std::nullopt); break;
    case PlayerKind::kOther: break;
  }
}

void PlayerDriver::Command(PlayerCommand command) {
  const Click click = ClickFor(command);
  const PlayerKind kind = KindOf(playerPath_);
  if (kind == PlayerKind::kOther) {
    if (IsRemotePlayer(playerPath_)) {
      if (platform_.remote) platform_.remote->Send(click.remote);
    } else if (command == PlayerCommand::kStop && PlayerRunning()) {
      // A player without remote control (and often without a window) is
      // stopped by ending it.
      platform_.processes.Signal(*startedPid_, SIGTERM);
    } else {
      dialogs_.ShowMessage("The MP3 player " + playerPath_ +
                           " takes no remote commands: only Stop reaches it, by ending it.");
    }
    return;
  }
  if (playerWindow_ == 0) FindPlayerWindow();
  WindowMessages& windows = platform_.windows;
  if (kind == PlayerKind::kWinPlay3) {
    const platform::WindowHandle button = buttons_[click.winPlay3Button - 1];
    windows.SendMessage(button, WindowMessages::kButtonDown, 0, 0);
    windows.SendMessage(button, WindowMessages::kButtonUp, 0, 0);
  } else {
    const std::int64_t point = std::int64_t{kWinAmpY} * 65536 + click.winAmpX;
    windows.SendMessage(playerWindow_, WindowMessages::kButtonDown, 0, point);
    windows.SendMessage(playerWindow_, WindowMessages::kButtonUp, 0, point);
  }
}

}  // namespace trackwise::player
