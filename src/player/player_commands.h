// The "&MP3 Player" commands of the main window: Play from what the user
// looks at (the playlist window when it is visible, else the track list
// after a click in it, else the folder tree), Go, Select, the four remote
// commands and the alarm. The work is done by the play command and the
// player driver; this object reads the windows and shows the one message
// a command may have.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/folder.h"
#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "player/play_command.h"
#include "player/player_driver.h"

class QSocketNotifier;
class QTimer;
class QWidget;

namespace trackwise::browser {
class Browser;
}

namespace trackwise::player {

// The settings Play and the driver read, as they stand when a command runs.
struct PlaySettings {
  bool randomize = false;
  int playBackMode = 1;
  bool hidePlayer = false;
  bool alwaysOnTop = false;
};

// The platform pieces, owned; tests hand in fakes.
struct PlayerAdapters {
  std::unique_ptr<platform::WindowMessages> windows;
  std::unique_ptr<platform::ProcessStarter> processes;
  std::unique_ptr<platform::RemoteControl> remote;
  // The adapters of a Linux desktop: no player windows, posix_spawn, MPRIS.
  static PlayerAdapters Desktop();
};

class PlayerCommands : public QObject {
  Q_OBJECT
 public:
  struct Context {
    QWidget* mainWindow = nullptr;
    browser::Browser* browser = nullptr;
    // The playlist window while it is shown; nullptr while it is hidden.
    std::function<const catalogue::EntryList*()> playlist;
    std::function<catalogue::Catalogue*()> catalogue;
    std::function<PlaySettings()> settings;
  };

  PlayerCommands(Context context, std::string& playerPath, platform::Dialogs& dialogs,
                 platform::SettingsStore& store, PlayerAdapters adapters, QObject* parent = nullptr);

  void mnuPlayerPlay_Click();
  void mnuPlayerGo_Click() { PlayMP3File(""); }
  void mnuPlayerSelect_Click() { driver_.SelectPlayer(); }
  void mnuPlayerPause_Click() { driver_.Command(PlayerCommand::kPause); }
  void mnuPlayerStop_Click() { driver_.Command(PlayerCommand::kStop); }
  void mnuPlayerPrev_Click() { driver_.Command(PlayerCommand::kPrevious); }
  void mnuPlayerNext_Click() { driver_.Command(PlayerCommand::kNext); }
  void mnuPlayerAlarm_Click();
  // At the program's end: a player still playing is noted for the next
  // start. At its start (once the settings are read): a player a former
  // run noted is taken on, when that process still runs.
  void KeepRunningPlayer() { driver_.KeepRunningPlayer(); }
  void AdoptKeptPlayer();
  // Starts the player on one file (a track's path, or the playlist file with
  // its `tracks`). A player we started that still runs is ended first: one
  // player at a time.
  void PlayMP3File(const std::string& path, const std::vector<std::string>& tracks = {});

  // What Play would take its tracks from now.
  PlaySource CurrentPlaySource() const;
  const PlayOutcome& lastOutcome() const { return lastOutcome_; }
  PlayerDriver& driver() { return driver_; }
  PlayerAdapters& adapters() { return adapters_; }
  // What our player plays, as it last said (State::kNone: nothing of ours).
  const platform::NowPlaying& nowPlaying() const { return nowPlaying_; }
  // "Playing: artist - title (m:ss)" while our player plays or is paused,
  // with the catalogue's names for a track it holds; empty otherwise.
  std::string NowPlayingText() const;

 signals:
  void nowPlayingChanged();
  // A short note for the status bar (a command that reached no player).
  void notice(const QString& text);

 private:
  // Watches the started player, to collect it as soon as it ends.
  void WatchPlayer();
  void OnPlayerEnded();
  void StartNow(const std::string& path, const std::vector<std::string>& tracks);

  Context context_;
  platform::Dialogs& dialogs_;
  PlayerAdapters adapters_;
  PlayerDriver driver_;
  PlayQueue queue_;
  PlayOutcome lastOutcome_;
  platform::NowPlaying nowPlaying_;
  std::string nowPlayingText_;
  QSocketNotifier* endNotifier_ = nullptr;
  QTimer* endPoll_ = nullptr;
  // A start that waits for the player before it to end.
  std::function<void()> pendingStart_;
  bool ending_ = false;
};

}  // namespace trackwise::player
