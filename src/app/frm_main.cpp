#include "app/frm_main.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "app/frm_about.h"
#include "app/icons.h"
#include "platform/window_placement.h"
#include "common/twips.h"
#include "import/frm_import.h"
#include "import/frm_info.h"
#include "platform/file_exists.h"
#include "browser/edit_commands.h"
#include "browser/find_bar.h"
#include "browser/folder_contents.h"
#include "browser/folder_tree.h"
#include "browser/frame_layout.h"
#include "browser/frm_customize.h"
#include "browser/frm_help.h"
#include "browser/main_panes.h"
#include "browser/main_status_bar.h"
#include "browser/toolbar_buttons.h"
#include "browser/track_list_view.h"
#include "playlist/frm_playlist.h"
#include "platform/qt_text.h"

namespace trackwise::app {

namespace {

constexpr const char* kTrayTip = "<= Trackwise =>";
constexpr double kMinWindowHeightTwips = 3000;


// Menu texts treat '&' as the access key; a path shows its own '&' as is.
QString MenuCaption(const std::string& caption) {
  if (caption.size() <= 3) return Q(caption);
  return Q(caption.substr(0, 3)) + Q(caption.substr(3)).replace('&', "&&");
}

}  // namespace

frmMain::frmMain(platform::Dialogs& dialogs, platform::SettingsStore& store, player::PlayerAdapters adapters,
                 QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs), store_(store), endProgram_([] { QCoreApplication::exit(0); }) {
  setObjectName("frmMain");
  // The window's accessible name is its caption.
  setWindowTitle(" Trackwise");
  setWindowIcon(AppIcon());
  current_.DatabasePath = settings_.DatabasePath;
  fileCommands_ = std::make_unique<catalogue::FileCommands>(current_, *this, dialogs_,
                                                            [this] { mnuViewRefresh_Click(); });
  CreateMenus();
  CreateToolbar(browser::DefaultToolbarArrangement());
  CreatePanes();
  CreateStatusBar();
  if (!adapters.windows || !adapters.processes) adapters = player::PlayerAdapters::Desktop();
  player::PlayerCommands::Context context;
  context.mainWindow = this;
  context.browser = browser_;
  context.playlist = [this] { return frmPlaylist_; };
  context.catalogue = [this] { return CurrentCatalogue(); };
  context.settings = [this] {
    return player::PlaySettings{settings_.Randomize != 0, settings_.PlayBackMode, settings_.HidePlayer != 0,
                                settings_.AlwaysOnTop != 0};
  };
  player_ = new player::PlayerCommands(std::move(context), settings_.PlayerPath, dialogs_, store_,
                                       std::move(adapters), this);
  connect(player_, &player::PlayerCommands::nowPlayingChanged, this, &frmMain::ShowNowPlaying);
  CreatePlayerMenu();
}

frmMain::~frmMain() = default;

int frmMain::Px(double twips) const { return TwipsToPixels(twips, logicalDpiX()); }
double frmMain::Twips(int pixels) const { return PixelsToTwips(pixels, logicalDpiX()); }

// ---------------------------------------------------------------- building

void frmMain::CreateMenus() {
  mnuFile = menuBar()->addMenu("&File");
  mnuFile->setObjectName("mnuFile");
  mnuFileNew = mnuFile->addAction("&New...", this, &frmMain::mnuFileNew_Click);
  mnuFileNew->setObjectName("mnuFileNew");
  mnuFileNew->setShortcut(QKeySequence("Ctrl+N"));
  mnuFileOpen = mnuFile->addAction("&Open", this, &frmMain::mnuFileOpen_Click);
  mnuFileOpen->setObjectName("mnuFileOpen");
  mnuFileOpen->setShortcut(QKeySequence("Ctrl+O"));
  mnuFileSaveAs = mnuFile->addAction("&Save As...", this, &frmMain::mnuFileSaveAs_Click);
  mnuFileSaveAs->setObjectName("mnuFileSaveAs");
  mnuFile->addSeparator();
  mnuFileCompact = mnuFile->addAction("&Compact database", this, &frmMain::mnuFileCompact_Click);
  mnuFileCompact->setObjectName("mnuFileCompact");
  mnuFileCompact->setShortcut(QKeySequence("Ctrl+C"));
  mnuFileImport = mnuFile->addAction("&Import data from disk", this, &frmMain::mnuFileImport_Click);
  mnuFileImport->setObjectName("mnuFileImport");
  mnuFileImport->setShortcut(QKeySequence("Ctrl+I"));
  mnuFile->addSeparator();
  mnuFileInfo = mnuFile->addAction("MP3 &Tag Info", this, &frmMain::mnuFileInfo_Click);
  mnuFileInfo->setObjectName("mnuFileInfo");
  mnuFileInfo->setShortcut(QKeySequence("Ctrl+T"));
  mnuFileBar3 = mnuFile->addSeparator();
  mnuFileBar3->setVisible(false);
  for (int i = 0; i < RecentList::kSize; ++i) {
    mnuFileMRU[i] = mnuFile->addAction(QString(), this, [this, i] { mnuFileMRU_Click(i); });
    mnuFileMRU[i]->setObjectName(QStringLiteral("mnuFileMRU%1").arg(i));
    mnuFileMRU[i]->setVisible(false);
  }
  mnuFileBar4 = mnuFile->addSeparator();
  mnuFileExit = mnuFile->addAction("E&xit", this, &frmMain::mnuFileExit_Click);
  mnuFileExit->setObjectName("mnuFileExit");

  mnuEdit = menuBar()->addMenu("&Edit");
  mnuEdit->setObjectName("mnuEdit");
  mnuEditUndo = mnuEdit->addAction("&Undo", this, [this] { editCommands_->mnuEditUndo_Click(); });
  mnuEditUndo->setObjectName("mnuEditUndo");
  mnuEditUndo->setShortcut(QKeySequence("Ctrl+Z"));
  mnuEditUndo->setToolTip("Put back what the last delete or rename took or changed");
  connect(mnuEdit, &QMenu::aboutToShow, this, [this] { mnuEditUndo->setEnabled(editCommands_->CanUndo()); });
  mnuEdit->addSeparator();
  mnuEditDelete = mnuEdit->addAction("&Delete item", this, &frmMain::mnuEditDelete_Click);
  mnuEditDelete->setObjectName("mnuEditDelete");
  mnuEditInsert = mnuEdit->addAction("&Insert item", this, &frmMain::mnuEditInsert_Click);
  mnuEditInsert->setObjectName("mnuEditInsert");
  mnuEditRename = mnuEdit->addAction("&Rename item", this, &frmMain::mnuEditRename_Click);
  mnuEditRename->setObjectName("mnuEditRename");
  mnuEditUpdate = mnuEdit->addAction("&Update from files", this, [this] { editCommands_->mnuEditUpdate_Click(); });
  mnuEditUpdate->setObjectName("mnuEditUpdate");
  mnuEditUpdate->setToolTip("Read the files of the chosen folder again: title, number, bitrate and time");
  mnuEdit->addSeparator();
  mnuEditFind = mnuEdit->addAction("&Find...", this, &frmMain::mnuEditFind_Click);
  mnuEditFind->setObjectName("mnuEditFind");
  mnuEditFind->setShortcut(QKeySequence("Ctrl+F"));
  mnuEdit->addSeparator();
  mnuEditOptions = mnuEdit->addAction("&Options...", this, &frmMain::mnuEditOptions_Click);
  mnuEditOptions->setObjectName("mnuEditOptions");
  mnuEditCustomize = mnuEdit->addAction("&Customize toolbar", this, &frmMain::mnuEditCustomize_Click);
  mnuEditCustomize->setObjectName("mnuEditCustomize");

  mnuView = menuBar()->addMenu("&View");
  mnuView->setObjectName("mnuView");
  mnuViewToolbar = mnuView->addAction("&Toolbar", this, &frmMain::mnuViewToolbar_Click);
  mnuViewToolbar->setCheckable(true);
  mnuViewStatusBar = mnuView->addAction("Status &Bar", this, &frmMain::mnuViewStatusBar_Click);
  mnuViewStatusBar->setCheckable(true);
  mnuView->addSeparator();
  mnuViewPlaylist = mnuView->addAction("&Playlist", this, &frmMain::mnuViewPlaylist_Click);
  mnuViewPlaylist->setCheckable(true);
  mnuView->addSeparator();
  const std::pair<int, const char*> modes[] = {{0, "Lar&ge Icons"}, {2, "S&mall Icons"}, {3, "&Details"}};
  for (const auto& [index, caption] : modes) {
    const int mode = index;
    mnuViewListMode[mode] = mnuView->addAction(caption, this, [this, mode] { mnuViewListMode_Click(mode); });
    mnuViewListMode[mode]->setCheckable(true);
  }
  mnuView->addSeparator();
  // Arranging the icons has no command of its own: the items are there, disabled.
  mnuViewArrange = mnuView->addMenu("Arrange &Icons");
  mnuViewArrange->setObjectName("mnuViewArrange");
  for (const char* caption : {"by &Date", "by &Name", "by &Type", "by &Size"}) {
    mnuViewArrange->addAction(caption)->setEnabled(false);
  }
  mnuViewLineUp = mnuView->addAction("Li&ne Up Icons");
  mnuViewLineUp->setEnabled(false);
  mnuView->addSeparator();
  mnuViewRefresh = mnuView->addAction("&Refresh", this, &frmMain::mnuViewRefresh_Click);
  mnuViewRefresh->setShortcut(QKeySequence(Qt::Key_F5));

  // The "&MP3 Player" menu sits before Help; its items come with the player commands.
  mnuPlayer = menuBar()->addMenu("&MP3 Player");
  mnuPlayer->setObjectName("mnuPlayer");

  mnuHelp = menuBar()->addMenu("&Help");
  mnuHelp->setObjectName("mnuHelp");
  mnuHelpContents = mnuHelp->addAction("&Contents", this, &frmMain::mnuHelpContents_Click);
  mnuHelpContents->setObjectName("mnuHelpContents");
  mnuHelpContents->setShortcut(QKeySequence(QKeySequence::HelpContents));
  mnuHelpSearch = mnuHelp->addAction("&Search For Help On...", this, &frmMain::mnuHelpSearch_Click);
  mnuHelpSearch->setObjectName("mnuHelpSearch");
  mnuHelp->addSeparator();
  mnuHelpAbout = mnuHelp->addAction("&About Trackwise...", this, &frmMain::mnuHelpAbout_Click);
  mnuHelpAbout->setObjectName("mnuHelpAbout");
}

void frmMain::CreatePlayerMenu() {
  auto add = [this](QAction*& action, const char* name, const char* caption, void (player::PlayerCommands::*command)()) {
    action = mnuPlayer->addAction(caption, player_, command);
    action->setObjectName(name);
  };
  add(mnuPlayerGo, "mnuPlayerGo", "&Go!", &player::PlayerCommands::mnuPlayerGo_Click);
  add(mnuPlayerSelect, "mnuPlayerSelect", "Select", &player::PlayerCommands::mnuPlayerSelect_Click);
  mnuPlayer->addSeparator();
  add(mnuPlayerPlay, "mnuPlayerPlay", "&Play", &player::PlayerCommands::mnuPlayerPlay_Click);
  add(mnuPlayerPause, "mnuPlayerPause", "Pa&use", &player::PlayerCommands::mnuPlayerPause_Click);
  add(mnuPlayerStop, "mnuPlayerStop", "&Stop", &player::PlayerCommands::mnuPlayerStop_Click);
  add(mnuPlayerPrev, "mnuPlayerPrev", "&Previous Track", &player::PlayerCommands::mnuPlayerPrev_Click);
  add(mnuPlayerNext, "mnuPlayerNext", "&Next Track", &player::PlayerCommands::mnuPlayerNext_Click);
  mnuPlayer->addSeparator();
  add(mnuPlayerAlarm, "mnuPlayerAlarm", "Se&t the alarm timer", &player::PlayerCommands::mnuPlayerAlarm_Click);
}

void frmMain::CreateToolbar(const std::vector<std::string>& arrangement) {
  if (!tbToolBar) {
    tbToolBar = addToolBar("Toolbar");
    tbToolBar->setObjectName("tbToolBar");
    tbToolBar->setAccessibleName("Toolbar");
    tbToolBar->setMovable(false);
    // Small pictures, as the original's: every default button fits the
    // default width.
    tbToolBar->setIconSize(QSize(16, 16));
    if (auto* more = tbToolBar->findChild<QToolButton*>("qt_toolbar_ext_button")) {
      more->setAccessibleName("More buttons");
      more->setToolTip("More buttons");
    }
  }
  tbToolBar->clear();
  toolbarArrangement_ = arrangement;
  for (const std::string& key : arrangement) {
    if (key == browser::kToolbarSeparator) {
      tbToolBar->addSeparator();
      continue;
    }
    const browser::ToolbarButton* button = browser::FindToolbarButton(key);
    const ToolbarCommand* command = FindToolbarCommand(key);
    QAction* action = tbToolBar->addAction(command ? style()->standardIcon(command->icon) : QIcon(),
                                           Q(std::string(button->tip)));
    action->setObjectName(Q(key));
    action->setToolTip(Q(std::string(button->tip)));
    action->setStatusTip(Q(std::string(button->description)));
    const QString name = Q(key);
    connect(action, &QAction::triggered, this, [this, name, action] {
      tbToolBar_ButtonClick(name);
      // A click flips a checkable button; the player's own state decides.
      if (action->isCheckable()) {
        action->setChecked(player_->nowPlaying().state == platform::NowPlaying::State::kPaused);
      }
    });
    if (key == "Pause") {
      // Pressed while the player is paused, whoever paused it.
      action->setCheckable(true);
      action->setChecked(player_ && player_->nowPlaying().state == platform::NowPlaying::State::kPaused);
    }
  }
}

void frmMain::ShowNowPlaying() {
  const QString text = Q(player_->NowPlayingText());
  sbStatusBar->ShowNowPlaying(text);
  if (trayIcon_) trayIcon_->setToolTip(text.isEmpty() ? QString(kTrayTip) : text);
  using State = platform::NowPlaying::State;
  const State state = player_->nowPlaying().state;
  if (tbToolBar) {
    for (QAction* action : tbToolBar->actions()) {
      if (action->objectName() == "Pause") action->setChecked(state == State::kPaused);
    }
  }
  if (frmPlaylist_ && state != State::kNone) {
    frmPlaylist_->ShowPlayerState(state == State::kPlaying, state == State::kPaused);
  }
}

void frmMain::CreatePanes() {
  tvTreeView = new browser::FolderTree([this] { return CurrentCatalogue(); }, this);
  lvListView = new browser::TrackListView(this);
  panes_ = new browser::MainPanes(tvTreeView, lvListView, [this] { return frameGeometry().width(); }, this);
  setCentralWidget(panes_);
  lblTitle = panes_->lblTitle;
  imgSplitter = panes_->imgSplitter;
  picSplitter = panes_->picSplitter;
  browser_ = new browser::Browser(tvTreeView, lvListView, *this, this);
  editCommands_ = new browser::EditCommands(*browser_, *this, this, this);
  // The tree's own menu: the commands on the folder under the pointer.
  tvTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tvTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QTreeWidgetItem* node = tvTreeView->itemAt(at);
    if (!node) return;
    tvTreeView->setCurrentItem(node);
    tvTreeView->setFocus(Qt::PopupFocusReason);
    QMenu menu(tvTreeView);
    menu.setObjectName("mnuTree");
    menu.addAction(mnuEditUpdate);
    menu.addSeparator();
    menu.addAction(mnuEditRename);
    menu.addAction(mnuEditDelete);
    menu.exec(tvTreeView->viewport()->mapToGlobal(at));
  });
  // The find bar, hidden until Find, on a row of its own below the tool bar.
  tbFind = new browser::FindBar(*browser_, [this] { return CurrentCatalogue(); }, this);
  addToolBarBreak();
  addToolBar(Qt::TopToolBarArea, tbFind);
  tbFind->hide();
}

void frmMain::CreateStatusBar() {
  auto* bar = new browser::MainStatusBar(this);
  setStatusBar(bar);
  sbStatusBar = bar;
  connect(bar, &browser::MainStatusBar::textPanelClicked, this, &frmMain::sbStatusBar_PanelClick);
}

void frmMain::sbStatusBar_PanelClick() {
  settings_.InfoDisplay = static_cast<std::int16_t>(browser::NextInfoDisplay(settings_.InfoDisplay));
  UpdateMainStatus();
}

// ---------------------------------------------------------------- life cycle

void frmMain::Form_Load() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Below this the panes would vanish.
  setMinimumSize(Px(browser::kMinWindowWidth), Px(kMinWindowHeightTwips));
  const LayoutSettings layout = ReadLayoutSettings(store_);
  // A place or size that would leave the window out of reach takes the
  // default, so that the exit does not store it again either.
  const LayoutSettings defaults;
  const QRect place = platform::PlaceOnScreens(
      {layout.MainLeft, layout.MainTop, layout.MainWidth, layout.MainHeight},
      {defaults.MainLeft, defaults.MainTop, defaults.MainWidth, defaults.MainHeight}, logicalDpiX(),
      platform::AvailableScreens());
  move(place.topLeft());
  resize(place.size());
  // Shown maximised, with the stored place and size behind it.
  if (layout.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
  panes_->ApplyGeometry(layout.TreeViewWidth, layout.SplitterLeft, layout.ListViewLeft);
  SetListMode(layout.ViewMode);
  for (int c = 0; c < browser::TrackListView::kColumns; ++c) lvListView->setColumnWidth(c, Px(layout.Heading[c]));
  sbStatusBar->setVisible(layout.Statusbar);
  mnuViewStatusBar->setChecked(layout.Statusbar);
  tbToolBar->setVisible(layout.Toolbar);
  mnuViewToolbar->setChecked(layout.Toolbar);
  firstActivate_ = true;
}

bool frmMain::event(QEvent* event) {
  // The first activation also runs when the window is first shown, since a
  // desktop without a window manager never activates it.
  if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) && firstActivate_) {
    QTimer::singleShot(0, this, &frmMain::Form_Activate);
  }
  return QMainWindow::event(event);
}

void frmMain::Form_Activate() {
  if (!firstActivate_) return;
  firstActivate_ = false;

  if (const auto stored = store_.Read("Toolbar", "Buttons")) {
    CreateToolbar(browser::ParseToolbarArrangement(*stored));
  }
  for (QAction* action : tbToolBar->actions()) action->setVisible(true);

  ReadActivationSettings(store_, settings_);
  current_.DatabasePath = settings_.DatabasePath;

  const PlaylistLayout playlist = ReadPlaylistLayout(store_);
  frmPlaylist_ = new playlist::frmPlaylist(this, this, settings_.PlaylistOnTop != 0);
  frmPlaylist_->RestoreLayout(playlist, store_.Read("Playlist", "Left") && store_.Read("Playlist", "Top"),
                              frameGeometry());

  recent_.SetCaptions(ReadRecentCaptions(store_));
  ApplyRecentList();

  // From here on a failing step is passed over.
  if (platform::FileExists(current_.DatabasePath, dialogs_) == 0) {
    // No catalogue yet (or it is gone): one can be made here, or chosen.
    if (!fileCommands_->ChooseFirstCatalogue(FirstCataloguePath())) {
      // Cancel ends the program at once: no setting is written.
      unloaded_ = true;
      QApplication::restoreOverrideCursor();
      endProgram_();
      return;
    }
  }
  fileCommands_->LoadAndRefresh();
  AddTrayIcon();
  QApplication::restoreOverrideCursor();
}

std::string frmMain::FirstCataloguePath() {
  // Beside the user's music where there is such a folder, else in the
  // program's data folder.
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  const QString folder = !music.isEmpty() && QFileInfo(music).isDir()
                             ? music
                             : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  return QFile::encodeName(QDir(folder).filePath(QStringLiteral("Music Collection.mdb"))).toStdString();
}

void frmMain::closeEvent(QCloseEvent* event) {
  if (!unloaded_) Form_Unload();
  event->accept();
  QMainWindow::closeEvent(event);
  endProgram_();
}

void frmMain::Form_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  RemoveTrayIcon();
  if (settings_.SaveToolbar != 0) {
    store_.Write("Toolbar", "Buttons", browser::FormatToolbarArrangement(toolbarArrangement_));
  }
  WriteExitSettings(store_, CollectExitState());
  // A store that cannot be written loses the settings of this run only; the
  // catalogue has nothing unsaved.
  store_.Flush();
  if (frmPlaylist_) frmPlaylist_->close();
}

ExitState frmMain::CollectExitState() const {
  ExitState state;
  state.settings = settings_;
  state.settings.DatabasePath = current_.DatabasePath;
  state.statusbarChecked = mnuViewStatusBar->isChecked();
  state.toolbarChecked = mnuViewToolbar->isChecked();
  state.minimized = isMinimized();
  state.maximized = isMaximized();
  // A maximised window is stored with the place and size it returns to.
  const QRect restored = state.maximized ? normalGeometry() : QRect(pos(), size());
  state.mainLeft = static_cast<float>(Twips(restored.x()));
  state.mainTop = static_cast<float>(Twips(restored.y()));
  state.mainWidth = static_cast<float>(Twips(restored.width()));
  state.mainHeight = static_cast<float>(Twips(restored.height()));
  state.viewMode = static_cast<std::int16_t>(lvListView->viewMode());
  state.treeViewWidth = static_cast<float>(panes_->treeWidth());
  state.splitterLeft = static_cast<float>(panes_->splitterLeft());
  state.listViewLeft = static_cast<float>(panes_->listLeft());
  state.recentCaptions = recent_.captions();
  for (int c = 0; c < 6; ++c) state.headings[c] = static_cast<float>(Twips(lvListView->columnWidth(c)));
  if (frmPlaylist_) state.playlist = frmPlaylist_->CurrentLayout();
  return state;
}

// ---------------------------------------------------------------- catalogue host

void frmMain::SetCaption(const std::string& caption) { setWindowTitle(Q(caption)); }

void frmMain::AddMRU(const std::string& path) {
  recent_.AddMRU(path);
  mnuFileBar3->setVisible(true);
  ApplyRecentList();
}

void frmMain::SaveDatabaseSetting(const std::string& path) {
  store_.Write("Settings", "Database", path);
  store_.Flush();
}

void frmMain::ApplyRecentList() {
  for (int i = 0; i < RecentList::kSize; ++i) {
    mnuFileMRU[i]->setText(MenuCaption(recent_.captions()[i]));
    mnuFileMRU[i]->setVisible(recent_.IsShown(i));
    if (recent_.IsShown(i)) mnuFileBar3->setVisible(true);
  }
}

// ---------------------------------------------------------------- commands

void frmMain::mnuFileImport_Click() {
  import::frmImport dialog(CurrentCatalogue(), *this, dialogs_, this, settings_.ExtendedReading != 0);
  dialog.exec();
  // What the import added reaches the sorted views now.
  if (catalogue::Catalogue* catalogue = CurrentCatalogue()) catalogue->RequerySorted();
  mnuViewRefresh_Click();
}

void frmMain::mnuFileInfo_Click() {
  import::frmInfo dialog(dialogs_, this, settings_.ExtendedReading != 0);
  dialog.exec();
}

void frmMain::InsertTreeItem(catalogue::FolderKind kind, std::int64_t id, std::int64_t parentId,
                             const std::string& name) {
  browser_->InsertTreeItem(kind, id, parentId, name);
}

void frmMain::RepaintFolderTree() { tvTreeView->viewport()->update(); }

void frmMain::ShowMessage(const std::string& text) { dialogs_.ShowMessage(text); }

void frmMain::mnuFileMRU_Click(int index) {
  current_.DatabasePath = recent_.PathOf(index);
  fileCommands_->LoadAndRefresh();
}

void frmMain::mnuFileExit_Click() { close(); }

// The bars' own visibility decides, since a checkable menu item has already
// flipped its check by the time its command runs.
void frmMain::mnuViewToolbar_Click() {
  const bool show = tbToolBar->isHidden();
  tbToolBar->setVisible(show);
  mnuViewToolbar->setChecked(show);
  panes_->SizeControls(panes_->splitterLeft());
}

void frmMain::mnuViewStatusBar_Click() {
  const bool show = sbStatusBar->isHidden();
  sbStatusBar->setVisible(show);
  mnuViewStatusBar->setChecked(show);
  panes_->SizeControls(panes_->splitterLeft());
}

void frmMain::mnuViewPlaylist_Click() {
  if (!frmPlaylist_) return;
  const bool show = frmPlaylist_->isHidden();
  frmPlaylist_->setVisible(show);
  mnuViewPlaylist->setChecked(show);
}

void frmMain::SetListMode(int mode) {
  lvListView->setViewMode(mode);
  for (QAction* item : mnuViewListMode) {
    if (item) item->setChecked(false);
  }
  if (mnuViewListMode[lvListView->viewMode()]) mnuViewListMode[lvListView->viewMode()]->setChecked(true);
}

void frmMain::mnuViewListMode_Click(int index) { SetListMode(index); }

void frmMain::mnuViewRefresh_Click() {
  // The catalogue may have been opened anew (another file, or the same one
  // compacted): searches start again on it.
  tbFind->Reset();
  browser_->mnuViewRefresh_Click();
}

void frmMain::mnuEditFind_Click() { tbFind->Open(); }

void frmMain::PlayMP3File(const std::string& path) { player_->PlayMP3File(path); }

void frmMain::mnuEditDelete_Click() { editCommands_->mnuEditDelete_Click(); }
void frmMain::mnuEditInsert_Click() { editCommands_->mnuEditInsert_Click(); }
void frmMain::mnuEditRename_Click() { editCommands_->mnuEditRename_Click(); }

void frmMain::UpdateMainStatus() {
  if (browser_->Finding()) {
    sbStatusBar->panel(1)->setText(Q(browser_->FoundStatus()));
    return;
  }
  const auto status = browser::MainStatusText(settings_.InfoDisplay, browser_->TracksShown, browser_->FoldersShown,
                                              browser_->SecondsShown);
  if (status) sbStatusBar->panel(1)->setText(Q(*status));
}

void frmMain::mnuEditOptions_Click() {
  const bool extendedBefore = settings_.ExtendedReading != 0;
  options::frmOptions dialog(*this, this);
  dialog.exec();
  UpdateMainStatus();
  // The tracks catalogued so far were read the default way: offered once,
  // when the extended reading is switched on.
  if (!extendedBefore && settings_.ExtendedReading != 0 && CurrentCatalogue() &&
      dialogs_.ShowMessage("Files imported from now on are read the extended way: their ID3v2 tags and VBR "
                           "headers.\n\nUpdate the tracks already in the catalogue from their files now?",
                           platform::MsgButtons::kYesNo, platform::MsgIcon::kQuestion,
                           " Update from files") == platform::MsgAnswer::kYes) {
    editCommands_->mnuEditUpdate_Click(true);
  }
}

options::OptionValues frmMain::Options() {
  options::OptionValues values;
  for (std::size_t i = 0; i < options::kOptionCount; ++i) {
    const auto option = static_cast<options::Option>(i);
    values[option] = OptionSetting(settings_, option);
  }
  return values;
}

void frmMain::ApplyOptions(const options::OptionValues& values) {
  for (std::size_t i = 0; i < options::kOptionCount; ++i) {
    const auto option = static_cast<options::Option>(i);
    OptionSetting(settings_, option) = values[option];
  }
}

double frmMain::ColumnWidth(int column) { return Twips(lvListView->columnWidth(column)); }

void frmMain::SetColumnWidth(int column, double twips) {
  lvListView->setColumnWidth(column, Px(twips));
  if (frmPlaylist_) {
    frmPlaylist_->lvPlaylist->setColumnHidden(column, twips <= 0);
    if (twips > 0) frmPlaylist_->lvPlaylist->setColumnWidth(column, Px(twips));
  }
}

bool frmMain::PlaylistPanelVisible(int number) { return frmPlaylist_ && frmPlaylist_->isPanelVisible(number); }

void frmMain::SetPlaylistPanelVisible(int number, bool visible) {
  if (frmPlaylist_) frmPlaylist_->setPanelVisible(number, visible);
}

void frmMain::UpdatePlaylistPanel() {
  if (frmPlaylist_) frmPlaylist_->UpdatePanel();
}

void frmMain::mnuEditCustomize_Click() {
  browser::frmCustomize dialog(toolbarArrangement_, this);
  if (dialog.exec() == QDialog::Accepted) CreateToolbar(dialog.arrangement());
}

void frmMain::mnuHelpContents_Click() { ShowHelp(std::nullopt); }

void frmMain::mnuHelpSearch_Click() {
  if (browser::ManualHtml().isEmpty()) {
    dialogs_.ShowMessage(browser::kNoHelp, platform::MsgButtons::kOk, platform::MsgIcon::kInformation);
    return;
  }
  browser::frmHelpSearch search(this);
  if (search.exec() == QDialog::Accepted) ShowHelp(search.chosenAnchor());
}

void frmMain::ShowHelp(const std::optional<QString>& anchor) {
  if (browser::ManualHtml().isEmpty()) {
    dialogs_.ShowMessage(browser::kNoHelp, platform::MsgButtons::kOk, platform::MsgIcon::kInformation);
    return;
  }
  if (!frmHelp_) frmHelp_ = new browser::frmHelp(this);
  frmHelp_->ShowTopic(anchor.value_or(QString()));
}

void frmMain::mnuHelpAbout_Click() {
  frmAbout about(this);
  about.exec();
}

// Each tool bar button runs its menu command, with the menu item's own
// checks and state.
const frmMain::ToolbarCommand* frmMain::FindToolbarCommand(std::string_view key) {
  static const ToolbarCommand kCommands[] = {
      {"Open", &frmMain::mnuFileOpen, QStyle::SP_DialogOpenButton},
      {"Compact", &frmMain::mnuFileCompact, QStyle::SP_DriveHDIcon},
      {"Import", &frmMain::mnuFileImport, QStyle::SP_DirOpenIcon},
      {"Info", &frmMain::mnuFileInfo, QStyle::SP_MessageBoxInformation},
      {"Insert", &frmMain::mnuEditInsert, QStyle::SP_FileDialogNewFolder},
      {"Delete", &frmMain::mnuEditDelete, QStyle::SP_TrashIcon},
      {"Find", &frmMain::mnuEditFind, QStyle::SP_FileDialogContentsView},
      {"Options", &frmMain::mnuEditOptions, QStyle::SP_FileDialogDetailedView},
      {"Playlist", &frmMain::mnuViewPlaylist, QStyle::SP_FileDialogListView},
      {"About", &frmMain::mnuHelpAbout, QStyle::SP_DialogHelpButton},
      {"Go", &frmMain::mnuPlayerGo, QStyle::SP_ComputerIcon},
      {"Play", &frmMain::mnuPlayerPlay, QStyle::SP_MediaPlay},
      {"Pause", &frmMain::mnuPlayerPause, QStyle::SP_MediaPause},
      {"Stop", &frmMain::mnuPlayerStop, QStyle::SP_MediaStop},
      {"Prev", &frmMain::mnuPlayerPrev, QStyle::SP_MediaSkipBackward},
      {"Next", &frmMain::mnuPlayerNext, QStyle::SP_MediaSkipForward},
      {"Alarm", &frmMain::mnuPlayerAlarm, QStyle::SP_MessageBoxWarning},
  };
  for (const ToolbarCommand& command : kCommands) {
    if (key == command.key) return &command;
  }
  return nullptr;
}

void frmMain::tbToolBar_ButtonClick(const QString& key) {
  if (const ToolbarCommand* command = FindToolbarCommand(key.toStdString())) (this->*command->action)->trigger();
}

// ---------------------------------------------------------------- tray icon

void frmMain::AddTrayIcon() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  trayIcon_ = new QSystemTrayIcon(AppIcon(), this);
  trayIcon_->setToolTip(kTrayTip);
  connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Context) ShowInFront();
  });
  trayIcon_->show();
}

void frmMain::RemoveTrayIcon() {
  if (!trayIcon_) return;
  trayIcon_->hide();
  delete trayIcon_;
  trayIcon_ = nullptr;
}

bool frmMain::trayIconShown() const { return trayIcon_ && trayIcon_->isVisible(); }

void frmMain::ShowInFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

// ---------------------------------------------------------------- panes

void frmMain::SizeControls(double x) { panes_->SizeControls(x); }
double frmMain::splitterLeft() const { return panes_->splitterLeft(); }

void frmMain::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (isMinimized()) return;
  if (Twips(width()) < browser::kMinWindowWidth) {
    resize(Px(browser::kMinWindowWidth), height());
    return;
  }
  // The position the user chose, clamped to this width: a window shrunk to
  // its minimum and widened again has its splitter back where it was.
  panes_->Relayout();
}

}  // namespace trackwise::app
