#include "player/player_commands.h"

#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QWidget>

#include "browser/browser.h"
#include "browser/folder_tree.h"
#include "browser/track_list_view.h"
#include "platform/mpris_control.h"
#include "player/now_playing.h"
#include "player/playlist_file.h"

namespace trackwise::player {

namespace {

// How often a player is polled when no descriptor tells of its end.
constexpr int kEndPollMs = 250;
// How long a player that ended at once may take to show that a copy already
// running took the list: as long as the remote control looks for it (a
// running VLC may take seconds to load the list it was handed).
constexpr int kHandOnCheckMs = platform::kHandOffSearchMs + 500;
// A player asked to end that still runs after this gets SIGKILL; the next
// one is started when it is gone, or a moment after that at the latest.
constexpr int kEndBoundMs = 2000;
constexpr int kStartAnywayMs = 2500;

// A list's entries, first to last, each with whether it is selected.
std::vector<SourceEntry> SourceEntries(const catalogue::EntryList& list) {
  std::vector<SourceEntry> entries;
  for (int row = 0; row < list.EntryCount(); ++row) {
    const catalogue::ListEntry entry = list.EntryAt(row);
    entries.push_back({entry.kind, entry.id, list.IsSelected(row), entry.category});
  }
  return entries;
}

}  // namespace

PlayerAdapters PlayerAdapters::Desktop() {
  PlayerAdapters adapters;
  adapters.windows = std::make_unique<platform::NoWindowMessages>();
  adapters.processes = std::make_unique<platform::PosixProcessStarter>();
  adapters.remote = std::make_unique<platform::MprisControl>();
  return adapters;
}

PlayerCommands::PlayerCommands(Context context, std::string& playerPath, platform::Dialogs& dialogs,
                               platform::SettingsStore& store, PlayerAdapters adapters, QObject* parent)
    : QObject(parent),
      context_(std::move(context)),
      dialogs_(dialogs),
      adapters_(std::move(adapters)),
      driver_(playerPath, dialogs, store, {*adapters_.windows, *adapters_.processes, adapters_.remote.get()},
              [this] {
                const PlaySettings settings = context_.settings ? context_.settings() : PlaySettings{};
                return PlayerOptions{settings.hidePlayer, settings.alwaysOnTop};
              }) {
  driver_.SetNotice([this](const std::string& text) { emit notice(QString::fromStdString(text)); });
  if (adapters_.remote) {
    platform::RemoteControl::Listener listener;
    listener.dropped = [this](const std::string& reason) { emit notice(QString::fromStdString(reason)); };
    listener.nowPlaying = [this](const platform::NowPlaying& now) {
      nowPlaying_ = now;
      nowPlayingText_ =
          player::NowPlayingText(nowPlaying_, context_.catalogue ? context_.catalogue() : nullptr, queue_);
      emit nowPlayingChanged();
    };
    adapters_.remote->SetListener(std::move(listener));
  }
}

std::string PlayerCommands::NowPlayingText() const { return nowPlayingText_; }

PlaySource PlayerCommands::CurrentPlaySource() const {
  PlaySource source;
  const catalogue::EntryList* playlist = context_.playlist ? context_.playlist() : nullptr;
  browser::Browser& browser = *context_.browser;
  if (playlist) {
    source.from = PlaySource::From::kPlaylist;
    source.entries = SourceEntries(*playlist);
  } else if (browser.lastClicked() == browser::Browser::Pane::kList) {
    source.from = PlaySource::From::kTrackList;
    source.entries = SourceEntries(*browser.list());
  } else {
    source.from = PlaySource::From::kFolderTree;
    const QTreeWidgetItem* node = browser.tree()->currentItem();
    if (node && browser.tree()->topLevelItemCount() > 0) {
      source.node = browser::FolderTree::RefOf(node);
      source.nodeExpanded = node->isExpanded();
      source.listShowsTracks = browser.TracksShown > 0;
    }
  }
  return source;
}

void PlayerCommands::mnuPlayerPlay_Click() {
  const PlaySource source = CurrentPlaySource();
  const PlaySettings settings = context_.settings ? context_.settings() : PlaySettings{};
  lastOutcome_ = PreparePlay(context_.catalogue ? context_.catalogue() : nullptr, source,
                             {settings.randomize, settings.playBackMode, 0}, queue_, {});
  if (source.from == PlaySource::From::kPlaylist && !lastOutcome_.emptySource && context_.mainWindow) {
    context_.mainWindow->showMinimized();
  }
  // One message for whatever went wrong; every dropped path was counted.
  if (const std::string problems = lastOutcome_.Problems(); !problems.empty()) dialogs_.ShowMessage(problems);
  if (lastOutcome_.ShouldStartPlayer()) PlayMP3File(lastOutcome_.playlistPath, queue_.entries());
}

void PlayerCommands::PlayMP3File(const std::string& path, const std::vector<std::string>& tracks) {
  if (!driver_.PlayerRunning()) {
    StartNow(path, tracks);
    return;
  }
  // One player at a time: the one we started is ended first, politely and
  // then for good, and the new one started when it is gone.
  pendingStart_ = [this, path, tracks] { StartNow(path, tracks); };
  if (ending_) return;
  ending_ = true;
  driver_.EndPlayer(false);
  if (!driver_.PlayerRunning()) {
    OnPlayerEnded();
    return;
  }
  QTimer::singleShot(kEndBoundMs, this, [this] {
    if (ending_) driver_.EndPlayer(true);
  });
  QTimer::singleShot(kStartAnywayMs, this, [this] {
    if (!ending_) return;
    ending_ = false;
    if (auto start = std::exchange(pendingStart_, {})) start();
  });
}

void PlayerCommands::StartNow(const std::string& path, const std::vector<std::string>& tracks) {
  if (driver_.PlayMP3File(path, tracks)) WatchPlayer();
}

void PlayerCommands::WatchPlayer() {
  // Later: this may run from the old notifier's own signal.
  if (endNotifier_) endNotifier_->deleteLater();
  endNotifier_ = nullptr;
  const auto pid = driver_.startedPid();
  if (!pid) return;
  const int fd = adapters_.processes->WatchEnd(*pid);
  if (fd >= 0) {
    endNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(endNotifier_, &QSocketNotifier::activated, this, [this, notifier = endNotifier_] {
      notifier->setEnabled(false);
      OnPlayerEnded();
    });
    connect(endNotifier_, &QObject::destroyed, endNotifier_, [fd] { ::close(fd); });
    return;
  }
  if (!endPoll_) {
    endPoll_ = new QTimer(this);
    endPoll_->setInterval(kEndPollMs);
    connect(endPoll_, &QTimer::timeout, this, [this] {
      if (!driver_.PlayerRunning()) OnPlayerEnded();
    });
  }
  endPoll_->start();
}

void PlayerCommands::OnPlayerEnded() {
  if (endPoll_) endPoll_->stop();
  // Collected at once: no process of ours is left behind.
  if (driver_.CheckStartedPlayer() == PlayerDriver::StartCheck::kMaybeHandedOn) {
    QTimer::singleShot(kHandOnCheckMs, this, [this, pid = driver_.startedPid()] {
      if (driver_.startedPid() == pid) driver_.CheckHandedOn();
    });
  }
  if (ending_) {
    ending_ = false;
    if (auto start = std::exchange(pendingStart_, {})) start();
  }
}

void PlayerCommands::mnuPlayerAlarm_Click() { dialogs_.ShowMessage("!"); }

void PlayerCommands::AdoptKeptPlayer() {
  if (driver_.AdoptKeptPlayer()) WatchPlayer();
}

}  // namespace trackwise::player
