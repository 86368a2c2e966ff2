#include "player/player_driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "common/text.h"
#include "platform/file_exists.h"
#include "platform/posix_file.h"
#include "platform/private_directory.h"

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

// In the files directory: what the player writes to standard error, and the
// note of a player left running at the program's end.
constexpr const char* kErrorFileName = "trackwise-player-messages.txt";
constexpr const char* kKeptFileName = "trackwise-player.kept";
// How much of the player's messages a report quotes.
constexpr std::size_t kErrorTailBytes = 4096;
constexpr int kErrorTailLines = 4;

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
  SavePlayer();
}

void PlayerDriver::SavePlayer() {
  // Kept where it is said to be kept ("Settings"), and at once where the
  // next start reads it ("General"), so that a run that never reaches its
  // end (a crash, a power cut) does not lose the choice.
  store_.Write("Settings", "MP3 Player", playerPath_);
  store_.Write("General", "MP3 Player", playerPath_);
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
      SavePlayer();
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
  if (const KnownPlayer* known = FindInPlayerTable(playerPath_)) {
    if (known->listOption && list) args.push_back(known->listOption);
    // Nothing to play: the player waits in a window of its own.
    if (known->idleOption && fileName.empty()) args.push_back(known->idleOption);
  }
  if (!fileName.empty()) args.push_back(Absolute(fileName));
  errorFile_ = FileOf(kErrorFileName);
  auto started = platform_.processes.Start(playerPath_, args, errorFile_);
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
  endedCleanlyAtMs_ = -1;
  startedFiles_ = tracks;
  if (!fileName.empty()) startedFiles_.push_back(Absolute(fileName));
  if (platform_.remote && IsRemotePlayer(playerPath_)) platform_.remote->Started(*started, startedFiles_);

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
  endedCleanlyAtMs_ = cleanly ? NowMs() : -1;
  if (platform_.remote && IsRemotePlayer(startedProgram_)) platform_.remote->Ended(cleanly);
  // Ended by us: no news.
  if (endRequested_) return StartCheck::kEnded;
  // Ended at a user's or the session's polite request (TERM, INT, HUP) after
  // it played a while: no news.
  const bool askedToEnd = ended.signalled && (ended.code == SIGTERM || ended.code == SIGINT || ended.code == SIGHUP);
  if (askedToEnd && elapsedMs >= kEndedAtOnceMs) return StartCheck::kEnded;
  if (!cleanly) {
    // A failure, whenever it comes, with what the player said last.
    std::string text = "The MP3 player " + startedProgram_ + " ended " +
                       (elapsedMs < kEndedAtOnceMs ? "at once " : "") +
                       (ended.signalled ? "by signal " + std::to_string(ended.code)
                                        : "with exit status " + std::to_string(ended.code)) +
                       ".";
    if (const std::string said = LastErrorLines(); !said.empty()) text += "\n\nIt said:\n" + said;
    dialogs_.ShowMessage(text);
    return StartCheck::kEnded;
  }
  // Ended well after a while: no news.
  if (elapsedMs >= kPlayedNothingMs) return StartCheck::kEnded;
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

std::string PlayerDriver::FileOf(const char* name) {
  if (!filesDirectory_) {
    const Result<std::string> dir = platform::PrivateDirectory();
    filesDirectory_ = dir.ok() ? dir.value() : std::string();
  }
  return filesDirectory_->empty() ? std::string() : *filesDirectory_ + "/" + name;
}

std::string PlayerDriver::LastErrorLines() {
  if (errorFile_.empty()) return {};
  const int fd = platform::OpenRetrying(errorFile_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat info {};
  std::string tail;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    const auto size = static_cast<std::uint64_t>(info.st_size);
    const std::uint64_t from = size > kErrorTailBytes ? size - kErrorTailBytes : 0;
    tail.resize(static_cast<std::size_t>(size - from));
    tail.resize(platform::ReadFullyAt(fd, tail.data(), tail.size(), from));
  }
  ::close(fd);
  // The last lines with something in them, terminal control sequences aside.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < tail.size()) {
    std::size_t end = tail.find_first_of("\r\n", start);
    if (end == std::string::npos) end = tail.size();
    std::string line = tail.substr(start, end - start);
    start = end + 1;
    line.erase(std::remove_if(line.begin(), line.end(), [](unsigned char c) { return c < 0x20 && c != '\t'; }),
               line.end());
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    lines.push_back(IsValidUtf8(line) ? line : Windows1252ToUtf8(line));
  }
  std::string said;
  const std::size_t first = lines.size() > kErrorTailLines ? lines.size() - kErrorTailLines : 0;
  for (std::size_t i = first; i < lines.size(); ++i) said += (said.empty() ? "" : "\n") + lines[i];
  return said;
}

void PlayerDriver::Notice(const std::string& text) {
  if (notice_) {
    notice_(text);
  } else {
    dialogs_.ShowMessage(text);
  }
}

void PlayerDriver::KeepRunningPlayer() {
  const std::string kept = FileOf(kKeptFileName);
  if (kept.empty()) return;
  ::unlink(kept.c_str());
  if (!PlayerRunning()) return;
  const auto identity = platform_.processes.Identity(*startedPid_);
  if (!identity) return;
  std::string note = std::to_string(*startedPid_) + "\n" + *identity + "\n" + startedProgram_ + "\n";
  for (const std::string& file : startedFiles_) {
    if (file.find('\n') == std::string::npos) note += file + "\n";
  }
  // Made anew, for this user alone, never through a link.
  const int fd = platform::OpenRetrying(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  const bool written = platform::WriteFully(fd, note.data(), note.size());
  ::close(fd);
  if (!written) ::unlink(kept.c_str());
}

bool PlayerDriver::AdoptKeptPlayer() {
  const std::string kept = FileOf(kKeptFileName);
  if (kept.empty()) return false;
  const int fd = platform::OpenRetrying(kept.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  std::string note(64 * 1024, '\0');
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid();
  note.resize(regular ? platform::ReadFullyAt(fd, note.data(), note.size(), 0) : 0);
  ::close(fd);
  // Taken once: a note that leads nowhere is not read again.
  ::unlink(kept.c_str());
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < note.size();) {
    const std::size_t end = note.find('\n', start);
    if (end == std::string::npos) break;
    lines.push_back(note.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() < 3) return false;
  pid_t pid = 0;
  const auto [end, ec] = std::from_chars(lines[0].data(), lines[0].data() + lines[0].size(), pid);
  if (ec != std::errc() || end != lines[0].data() + lines[0].size() || pid <= 1) return false;
  // Only that very process, still running the program it was started with.
  if (!platform_.processes.Adopt(pid, lines[1])) return false;
  startedPid_ = pid;
  startedProgram_ = lines[2];
  startedFiles_.assign(lines.begin() + 3, lines.end());
  startedWithList_ = false;
  startedAtMs_ = NowMs() - kEndedAtOnceMs;
  startChecked_ = false;
  endRequested_ = false;
  errorFile_.clear();
  if (platform_.remote && IsRemotePlayer(startedProgram_)) platform_.remote->Started(pid, startedFiles_);
  return true;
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
    // Commands go to the player we started, or to the copy that took its
    // list (found, or still looked for after a clean end); with neither,
    // nothing is sent.
    const bool remote = platform_.remote && IsRemotePlayer(startedProgram_.empty() ? playerPath_ : startedProgram_);
    const bool handedOn =
        remote && (platform_.remote->Found() ||
                   (endedCleanlyAtMs_ >= 0 && NowMs() - endedCleanlyAtMs_ < platform::kHandOffSearchMs));
    if (!PlayerRunning() && !handedOn) {
      Notice("Nothing that Trackwise started is playing.");
      return;
    }
    if (remote) {
      platform_.remote->Send(click.remote);
    } else if (command == PlayerCommand::kStop) {
      // A player without remote control (and often without a window) is
      // stopped by ending it.
      EndPlayer(false);
    } else {
      Notice("The MP3 player " + startedProgram_ + " takes no remote commands: only Stop reaches it, by ending it.");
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
