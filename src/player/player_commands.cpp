#include "player/player_commands.h"

#include <QTimer>
#include <QTreeWidgetItem>
#include <QWidget>

#include "browser/browser.h"
#include "browser/folder_tree.h"
#include "browser/track_list_view.h"
#include "platform/mpris_control.h"
#include "player/playlist_file.h"
#include "playlist/frm_playlist.h"

namespace trackwise::player {

namespace {

// How long after a start the player is checked for having ended at once.
constexpr int kStartCheckMs = 1500;

SourceEntry Source(const browser::ListEntry& entry, bool selected) {
  return {entry.kind, entry.id, selected, entry.category};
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
              }) {}

PlaySource PlayerCommands::CurrentPlaySource() const {
  PlaySource source;
  const playlist::frmPlaylist* playlist = context_.playlist ? context_.playlist() : nullptr;
  browser::Browser& browser = *context_.browser;
  if (playlist && playlist->isVisible()) {
    source.from = PlaySource::From::kPlaylist;
    for (int row = 0; row < playlist->EntryCount(); ++row) {
      source.entries.push_back(Source(playlist->EntryAt(row), playlist->IsSelected(row)));
    }
  } else if (browser.FocusFlag == 1) {
    source.from = PlaySource::From::kTrackList;
    const browser::TrackListView* list = browser.list();
    for (int row = 0; row < list->EntryCount(); ++row) {
      source.entries.push_back(Source(list->EntryAt(row), list->IsSelected(row)));
    }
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
  if (lastOutcome_.ShouldStartPlayer()) PlayMP3File(lastOutcome_.playlistPath);
}

bool PlayerCommands::PlayMP3File(const std::string& path) {
  const bool started = driver_.PlayMP3File(path);
  if (started) WatchStart();
  return started;
}

void PlayerCommands::WatchStart() {
  QTimer::singleShot(kStartCheckMs, this, [this] { driver_.CheckStartedPlayer(); });
}

void PlayerCommands::mnuPlayerAlarm_Click() { dialogs_.ShowMessage("!"); }

}  // namespace trackwise::player
