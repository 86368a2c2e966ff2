// The main window: owns the settings, the current catalogue and the recent
// list, and runs the program's life cycle: load (layout), first activation
// (settings, default catalogue, tray icon) and unload (settings written).
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <optional>

#include "app/recent_list.h"
#include "app/settings.h"
#include "browser/browser.h"
#include "browser/edit_commands.h"
#include "browser/main_status_bar.h"
#include "catalogue/file_commands.h"
#include "catalogue/load_database.h"
#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "player/player_commands.h"
#include "playlist/frm_playlist.h"

class QAction;
class QFrame;
class QMenu;
class QSystemTrayIcon;
class QToolBar;

namespace trackwise::browser {
class FolderTree;
class TrackListView;
class FindBar;
class MainPanes;
class Manual;
}  // namespace trackwise::browser

namespace trackwise::app {

class MainCommands;
class MainOptions;

class frmMain : public QMainWindow, public catalogue::CatalogueHost, public browser::BrowserHost {
  Q_OBJECT
 public:
  // Without player adapters the window uses those of the desktop.
  frmMain(platform::Dialogs& dialogs, platform::SettingsStore& store, player::PlayerAdapters adapters = {},
          QWidget* parent = nullptr);
  ~frmMain() override;

  // The load handler: window layout, view mode, columns, bars. Run once
  // before the window is first shown.
  void Form_Load();

  catalogue::CurrentCatalogue& current() { return current_; }
  Settings& settings() { return settings_; }
  const RecentList& recent() const { return recent_; }
  browser::Browser& browser() { return *browser_; }
  player::PlayerCommands& player() { return *player_; }
  playlist::frmPlaylist* playlistWindow() const { return frmPlaylist_; }
  bool trayIconShown() const;

  // What ends the program (by default: leave the event loop). Tests replace it.
  void setEndProgram(std::function<void()> end) { endProgram_ = std::move(end); }
  // The catalogue the first activation opens instead of the one open last
  // (the file named on the command line).
  void setStartCatalogue(std::string path) { startCatalogue_ = std::move(path); }
  // Opens the catalogue at `path` (as File, Open does) and comes to the front.
  void OpenCatalogue(const std::string& path);

  // CatalogueHost
  void SetCaption(const std::string& caption) override;
  void AddMRU(const std::string& path) override;
  void SaveDatabaseSetting(const std::string& path) override;

  // BrowserHost
  catalogue::Catalogue* CurrentCatalogue() override { return current_.CatalogueDb.get(); }
  platform::Dialogs& dialogs() override { return dialogs_; }
  void PlayMP3File(const std::string& path) override { player_->PlayMP3File(path); }
  void mnuEditDelete_Click() override { editCommands_->mnuEditDelete_Click(); }
  void mnuEditInsert_Click() override { editCommands_->mnuEditInsert_Click(); }
  void UpdateMainStatus() override;

  // Twips <-> pixels on this window's screen.
  int Px(double twips) const;
  double Twips(int pixels) const;

  // Lays the panes out for splitter position x (twips).
  void SizeControls(double x);
  double splitterLeft() const;

  // Controls, named as the program knows them.
  browser::FolderTree* tvTreeView = nullptr;
  browser::TrackListView* lvListView = nullptr;
  QToolBar* tbToolBar = nullptr;
  browser::FindBar* tbFind = nullptr;
  browser::MainStatusBar* sbStatusBar = nullptr;
  QFrame* imgSplitter = nullptr;

  // The commands, one action each, shared by the menus and the tool bar.
  QMenu* mnuFile = nullptr;
  QAction* mnuFileNew = nullptr;
  QAction* mnuFileOpen = nullptr;
  QAction* mnuFileSaveAs = nullptr;
  QAction* mnuFileCompact = nullptr;
  QAction* mnuFileImport = nullptr;
  QAction* mnuFileRelocate = nullptr;
  QAction* mnuFileInfo = nullptr;
  QAction* mnuFileBar3 = nullptr;
  std::array<QAction*, RecentList::kSize> mnuFileMRU{};
  QAction* mnuFileExit = nullptr;
  QMenu* mnuEdit = nullptr;
  QAction* mnuEditDelete = nullptr;
  QAction* mnuEditInsert = nullptr;
  QAction* mnuEditRename = nullptr;
  QAction* mnuEditUpdate = nullptr;
  QAction* mnuEditUndo = nullptr;
  QAction* mnuEditRedo = nullptr;
  QAction* mnuEditFind = nullptr;
  QAction* mnuEditOptions = nullptr;
  QAction* mnuEditCustomize = nullptr;
  QMenu* mnuView = nullptr;
  QAction* mnuViewToolbar = nullptr;
  QAction* mnuViewStatusBar = nullptr;
  QAction* mnuViewPlaylist = nullptr;
  std::array<QAction*, 4> mnuViewListMode{};  // indexes 0, 2, 3 are used
  QMenu* mnuViewArrange = nullptr;
  QAction* mnuViewLineUp = nullptr;
  QAction* mnuViewRefresh = nullptr;
  QMenu* mnuPlayer = nullptr;
  QAction* mnuPlayerGo = nullptr;
  QAction* mnuPlayerSelect = nullptr;
  QAction* mnuPlayerPlay = nullptr;
  QAction* mnuPlayerPause = nullptr;
  QAction* mnuPlayerStop = nullptr;
  QAction* mnuPlayerPrev = nullptr;
  QAction* mnuPlayerNext = nullptr;
  QAction* mnuPlayerAlarm = nullptr;
  QMenu* mnuHelp = nullptr;
  QAction* mnuHelpContents = nullptr;
  QAction* mnuHelpSearch = nullptr;
  QAction* mnuHelpAbout = nullptr;

 public slots:
  void Form_Activate();
  void Form_Unload();
  void mnuFileImport_Click();
  void mnuFileMRU_Click(int index);
  // Each flips its bar or window (and the menu's check with it).
  void mnuViewToolbar_Click();
  void mnuViewStatusBar_Click();
  void mnuViewPlaylist_Click();
  // What the checks of View, Toolbar, Status Bar and Playlist do.
  void ShowToolbar(bool show);
  void ShowStatusBar(bool show);
  void ShowPlaylist(bool show);
  // The check of Pause changed by the user: the player is told.
  void PauseToggled();
  void mnuViewListMode_Click(int mode);
  void mnuViewRefresh_Click();
  void mnuEditOptions_Click();
  void mnuEditCustomize_Click();
  // A tool bar button, by its key: runs the command it shares.
  void tbToolBar_ButtonClick(const QString& key);
  // A click on the status bar's text panel: the next InfoDisplay.
  void sbStatusBar_PanelClick();
  // Brings the window to the front, restored if it was minimized.
  void ShowInFront();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void CreateToolbar(const std::vector<std::string>& arrangement);
  void CreatePanes();
  void ApplyRecentList();
  void AddTrayIcon();
  // What our player plays, in the status bar, the tray and the Pause button.
  void ShowNowPlaying();
  // Undo and Redo enabled as the open catalogue's history stands, now and
  // whenever it changes.
  void FollowChangeHistory();
  void UpdateUndoActions();
  ExitState CollectExitState() const;

  platform::Dialogs& dialogs_;
  platform::SettingsStore& store_;
  catalogue::CurrentCatalogue current_;
  Settings settings_;
  RecentList recent_;
  std::vector<std::string> toolbarArrangement_;
  playlist::frmPlaylist* frmPlaylist_ = nullptr;
  QSystemTrayIcon* trayIcon_ = nullptr;
  std::function<void()> endProgram_;
  browser::MainPanes* panes_ = nullptr;
  browser::Browser* browser_ = nullptr;
  browser::EditCommands* editCommands_ = nullptr;
  browser::Manual* manual_ = nullptr;
  player::PlayerCommands* player_ = nullptr;
  std::unique_ptr<catalogue::FileCommands> fileCommands_;
  std::unique_ptr<MainOptions> options_;
  std::unique_ptr<MainCommands> commands_;
  bool firstActivate_ = false;
  std::optional<std::string> startCatalogue_;
  bool showingPauseState_ = false;  // Pause's check set from the player's state
  bool unloaded_ = false;
};

}  // namespace trackwise::app
