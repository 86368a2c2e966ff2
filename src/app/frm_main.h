// The main window: owns the settings, the current catalogue and the recent
// list, and runs the program's life cycle: load (layout), first activation
// (settings, default catalogue, tray icon) and unload (settings written).
#pragma once

#include <QMainWindow>
#include <QStyle>
#include <array>
#include <functional>
#include <optional>

#include "app/recent_list.h"
#include "browser/browser.h"
#include "browser/main_status_bar.h"
#include "app/settings.h"
#include "catalogue/file_commands.h"
#include "catalogue/load_database.h"
#include "import/catalogue_import.h"
#include "platform/dialogs.h"
#include "platform/settings_store.h"
#include "player/player_commands.h"
#include "options/frm_options.h"
#include "playlist/frm_playlist.h"

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QToolBar;
class QTreeWidget;

namespace trackwise::browser {
class EditCommands;
class frmHelp;
class FolderTree;
class TrackListView;
class FindBar;
class MainPanes;
}

namespace trackwise::app {

class frmMain : public QMainWindow,
                public catalogue::CatalogueHost,
                public browser::BrowserHost,
                public import::ImportSink,
                public playlist::PlaylistHost,
                public options::OptionsHost {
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

  // CatalogueHost
  void SetCaption(const std::string& caption) override;
  void AddMRU(const std::string& path) override;
  void SaveDatabaseSetting(const std::string& path) override;

  // BrowserHost
  catalogue::Catalogue* CurrentCatalogue() override { return current_.CatalogueDb.get(); }
  platform::Dialogs& dialogs() override { return dialogs_; }
  void PlayMP3File(const std::string& path) override;
  void mnuEditDelete_Click() override;
  void mnuEditInsert_Click() override;
  void UpdateMainStatus() override;

  // ImportSink: new folders appear in the tree at once.
  void InsertTreeItem(catalogue::FolderKind kind, std::int64_t id, std::int64_t parentId,
                      const std::string& name) override;
  void RepaintFolderTree() override;
  void ShowMessage(const std::string& text) override;

  // PlaylistHost: the playlist window's buttons and keys.
  void mnuPlayerPlay_Click() override { player_->mnuPlayerPlay_Click(); }
  void mnuPlayerPause_Click() override { player_->mnuPlayerPause_Click(); }
  void mnuPlayerStop_Click() override { player_->mnuPlayerStop_Click(); }
  void mnuPlayerPrev_Click() override { player_->mnuPlayerPrev_Click(); }
  void mnuPlayerNext_Click() override { player_->mnuPlayerNext_Click(); }
  std::int16_t& InfoDisplay() override { return settings_.InfoDisplay; }

  // OptionsHost: the settings and the columns and panels the options show.
  options::OptionValues Options() override;
  void ApplyOptions(const options::OptionValues& values) override;
  double ColumnWidth(int column) override;
  void SetColumnWidth(int column, double twips) override;
  bool PlaylistPanelVisible(int number) override;
  void SetPlaylistPanelVisible(int number, bool visible) override;
  void UpdatePlaylistPanel() override;
  std::string PlayerPath() const override { return settings_.PlayerPath; }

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
  std::array<QLabel*, 2> lblTitle{};
  QFrame* imgSplitter = nullptr;
  QFrame* picSplitter = nullptr;

  QMenu* mnuFile = nullptr;
  QAction* mnuFileNew = nullptr;
  QAction* mnuFileOpen = nullptr;
  QAction* mnuFileSaveAs = nullptr;
  QAction* mnuFileCompact = nullptr;
  QAction* mnuFileImport = nullptr;
  QAction* mnuFileInfo = nullptr;
  QAction* mnuFileBar3 = nullptr;
  std::array<QAction*, RecentList::kSize> mnuFileMRU{};
  QAction* mnuFileBar4 = nullptr;
  QAction* mnuFileExit = nullptr;
  QMenu* mnuEdit = nullptr;
  QAction* mnuEditDelete = nullptr;
  QAction* mnuEditInsert = nullptr;
  QAction* mnuEditRename = nullptr;
  QAction* mnuEditUpdate = nullptr;
  QAction* mnuEditUndo = nullptr;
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
  void mnuFileNew_Click() { fileCommands_->CreateNew(); }
  void mnuFileOpen_Click() { fileCommands_->Open(); }
  void mnuFileSaveAs_Click() { fileCommands_->SaveAs(); }
  void mnuFileCompact_Click() { fileCommands_->Compact(); }
  void mnuFileImport_Click();
  void mnuEditRename_Click();
  void mnuFileInfo_Click();
  void mnuFileMRU_Click(int index);
  void mnuFileExit_Click();
  void mnuViewToolbar_Click();
  void mnuViewStatusBar_Click();
  void mnuViewPlaylist_Click() override;
  void mnuViewListMode_Click(int index);
  void mnuViewRefresh_Click();
  void mnuEditOptions_Click();
  void mnuEditFind_Click();
  void mnuEditCustomize_Click();
  void mnuHelpContents_Click();
  void mnuHelpSearch_Click();
  void mnuHelpAbout_Click();
  void tbToolBar_ButtonClick(const QString& key);
  // A click on the status bar's text panel: the next InfoDisplay.
  void sbStatusBar_PanelClick();
  // Brings the window to the front, restored if it was minimized.
  void ShowInFront();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
 private:
  // The menu command a tool bar button runs, and its picture.
  struct ToolbarCommand {
    std::string_view key;
    QAction* frmMain::*action;
    QStyle::StandardPixmap icon;
  };
  static const ToolbarCommand* FindToolbarCommand(std::string_view key);
  // Where the first start offers to make a catalogue.
  static std::string FirstCataloguePath();
  void CreateMenus();
  void CreatePlayerMenu();
  void CreateToolbar(const std::vector<std::string>& arrangement);
  // Shows the manual, at a topic when one is given.
  void ShowHelp(const std::optional<QString>& anchor);
  void CreatePanes();
  void CreateStatusBar();
  void ApplyRecentList();
  void SetListMode(int mode);
  void AddTrayIcon();
  // What our player plays, in the status bar, the tray and the Pause buttons.
  void ShowNowPlaying();
  void RemoveTrayIcon();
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
  browser::Browser* browser_ = nullptr;
  player::PlayerCommands* player_ = nullptr;
  std::unique_ptr<catalogue::FileCommands> fileCommands_;
  browser::EditCommands* editCommands_ = nullptr;
  browser::frmHelp* frmHelp_ = nullptr;
  bool firstActivate_ = false;
  bool unloaded_ = false;

  browser::MainPanes* panes_ = nullptr;
};

}  // namespace trackwise::app
