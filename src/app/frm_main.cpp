#include "app/frm_main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/frm_convert.h"
#include "app/icons.h"
#include "app/main_commands.h"
#include "app/main_options.h"
#include "browser/find_bar.h"
#include "browser/folder_tree.h"
#include "browser/frame_layout.h"
#include "browser/frm_customize.h"
#include "browser/frm_help.h"
#include "browser/main_panes.h"
#include "browser/status_text.h"
#include "browser/toolbar_buttons.h"
#include "browser/track_list_view.h"
#include "catalogue/folder_contents.h"
#include "common/twips.h"
#include "import/frm_import.h"
#include "platform/qt_text.h"
#include "platform/window_placement.h"

namespace trackwise::app {

namespace {

constexpr const char* kTrayTip = "<= Trackwise =>";
// How long a note stays in the status bar.
constexpr int kNoticeMs = 10000;
// Our own key: the directory the import dialog showed last.
constexpr const char* kImportDirectoryKey = "ImportDirectory";
constexpr double kMinWindowHeightTwips = 3000;
// The default window's share of an 800 x 600 screen (6500 x 6000 twips at
// 15 twips a pixel).
constexpr double kDefaultWidthShare = 6500.0 / 12000.0;
constexpr double kDefaultHeightShare = 6000.0 / 9000.0;

// Where the first start offers to make a catalogue: beside the user's music
// where there is such a folder, else in the program's data folder.
std::string FirstCataloguePath() {
  const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  const QString folder = !music.isEmpty() && QFileInfo(music).isDir()
                             ? music
                             : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  return QFile::encodeName(QDir(folder).filePath(QStringLiteral("Music Collection.mdb"))).toStdString();
}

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
  fileCommands_ = std::make_unique<catalogue::FileCommands>(
      current_, *this, dialogs_, [this] { mnuViewRefresh_Click(); },
      [this](const std::string& jet) { return ConvertJetFile(jet, dialogs_, this); });
  manual_ = new browser::Manual(this, dialogs_);
  CreatePanes();
  if (!adapters.windows || !adapters.processes) adapters = player::PlayerAdapters::Desktop();
  player::PlayerCommands::Context context;
  context.mainWindow = this;
  context.browser = browser_;
  context.playlist = [this]() -> const catalogue::EntryList* {
    return frmPlaylist_ && frmPlaylist_->isVisible() ? frmPlaylist_ : nullptr;
  };
  context.catalogue = [this] { return CurrentCatalogue(); };
  context.settings = [this] {
    return player::PlaySettings{settings_.Randomize != 0, settings_.PlayBackMode, settings_.HidePlayer != 0,
                                settings_.AlwaysOnTop != 0};
  };
  player_ = new player::PlayerCommands(std::move(context), settings_.PlayerPath, dialogs_, store_,
                                       std::move(adapters), this);
  connect(player_, &player::PlayerCommands::nowPlayingChanged, this, &frmMain::ShowNowPlaying);
  options_ = std::make_unique<MainOptions>(settings_, *lvListView, [this] { return frmPlaylist_; });
  commands_ = std::make_unique<MainCommands>(
      *this, MainCommands::Parts{*fileCommands_, *editCommands_, *tbFind, *player_, *manual_});
  UpdateUndoActions();
  CreateToolbar(browser::DefaultToolbarArrangement());
  sbStatusBar = new browser::MainStatusBar(this);
  setStatusBar(sbStatusBar);
  // Notes of the player commands need no answer: the status bar says them.
  connect(player_, &player::PlayerCommands::notice, sbStatusBar,
          [bar = sbStatusBar](const QString& text) { bar->showMessage(text, kNoticeMs); });
  connect(sbStatusBar, &browser::MainStatusBar::textPanelClicked, this, &frmMain::sbStatusBar_PanelClick);
}

frmMain::~frmMain() = default;

int frmMain::Px(double twips) const { return TwipsToPixels(twips, logicalDpiX()); }
double frmMain::Twips(int pixels) const { return PixelsToTwips(pixels, logicalDpiX()); }

// ---------------------------------------------------------------- tool bar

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
  // The buttons share the menus' actions; only the separators are the tool
  // bar's own.
  const QList<QAction*> before = tbToolBar->actions();
  tbToolBar->clear();
  for (QAction* action : before) {
    if (action->isSeparator()) delete action;
  }
  toolbarArrangement_ = arrangement;
  for (const std::string& key : arrangement) {
    QAction* action = commands_->ToolbarAction(key);
    if (!action) {
      tbToolBar->addSeparator();
      continue;
    }
    tbToolBar->addAction(action);
    // Each button is found by its key.
    tbToolBar->widgetForAction(action)->setObjectName(Q(key));
  }
}

void frmMain::tbToolBar_ButtonClick(const QString& key) {
  if (QAction* action = commands_->ToolbarAction(key.toStdString())) action->trigger();
}

void frmMain::ShowNowPlaying() {
  const QString text = Q(player_->NowPlayingText());
  sbStatusBar->ShowNowPlaying(text);
  if (trayIcon_) trayIcon_->setToolTip(text.isEmpty() ? QString(kTrayTip) : text);
  showingPauseState_ = true;
  mnuPlayerPause->setChecked(player_->nowPlaying().state == platform::NowPlaying::State::kPaused);
  showingPauseState_ = false;
}

void frmMain::PauseToggled() {
  if (showingPauseState_) return;
  player_->mnuPlayerPause_Click();
  // The check shows what the player does, not what was clicked.
  ShowNowPlaying();
}

void frmMain::CreatePanes() {
  tvTreeView = new browser::FolderTree([this] { return CurrentCatalogue(); }, this);
  lvListView = new browser::TrackListView(this);
  panes_ = new browser::MainPanes(tvTreeView, lvListView, [this] { return frameGeometry().width(); }, this);
  setCentralWidget(panes_);
  imgSplitter = panes_->imgSplitter;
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
    menu.addActions({mnuEditUpdate, menu.addSeparator(), mnuEditRename, mnuEditDelete});
    menu.exec(tvTreeView->viewport()->mapToGlobal(at));
  });
  // The find bar, hidden until Find, on a row of its own below the tool bar.
  tbFind = new browser::FindBar(*browser_, [this] { return CurrentCatalogue(); }, this);
  addToolBarBreak();
  addToolBar(Qt::TopToolBarArea, tbFind);
  tbFind->hide();
}

void frmMain::sbStatusBar_PanelClick() {
  settings_.InfoDisplay = static_cast<std::int16_t>(browser::NextInfoDisplay(settings_.InfoDisplay));
  UpdateMainStatus();
}

void frmMain::UpdateMainStatus() {
  if (browser_->Finding()) {
    sbStatusBar->panel(1)->setText(Q(browser_->FoundStatus()));
    return;
  }
  const auto status = browser::MainStatusText(settings_.InfoDisplay, browser_->TracksShown, browser_->FoldersShown,
                                              browser_->SecondsShown);
  if (status) sbStatusBar->panel(1)->setText(Q(*status));
}

// ---------------------------------------------------------------- life cycle

void frmMain::Form_Load() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Below this the panes would vanish.
  setMinimumSize(Px(browser::kMinWindowWidth), Px(kMinWindowHeightTwips));
  LayoutSettings layout = ReadLayoutSettings(store_);
  // A place or size that would leave the window out of reach takes the
  // default, so that the exit does not store it again either.
  LayoutSettings defaults;
  if (!layout.SizeStored) {
    // The default size was about half of an 800 x 600 screen: the same
    // share of the screen at hand (on an 800 x 600 screen, the same size).
    const QList<QRect> screens = platform::AvailableScreens();
    if (!screens.isEmpty()) {
      defaults.MainWidth = static_cast<float>(Twips(screens.front().width()) * kDefaultWidthShare);
      defaults.MainHeight = static_cast<float>(Twips(screens.front().height()) * kDefaultHeightShare);
      layout.MainWidth = defaults.MainWidth;
      layout.MainHeight = defaults.MainHeight;
    }
  }
  const QRect place = platform::PlaceOnScreens(
      {layout.MainLeft, layout.MainTop, layout.MainWidth, layout.MainHeight},
      {defaults.MainLeft, defaults.MainTop, defaults.MainWidth, defaults.MainHeight}, logicalDpiX(),
      platform::AvailableScreens());
  move(place.topLeft());
  resize(place.size());
  // Shown maximised, with the stored place and size behind it.
  if (layout.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
  panes_->ApplyGeometry(layout.TreeViewWidth, layout.SplitterLeft, layout.ListViewLeft);
  mnuViewListMode_Click(layout.ViewMode);
  for (int c = 0; c < browser::TrackListView::kColumns; ++c) lvListView->setColumnWidth(c, Px(layout.Heading[c]));
  // Stored widths are kept exactly; the default ones leave no half-empty
  // list: the last column takes the free width.
  lvListView->setLastColumnFills(!layout.HeadingsStored);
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
  current_.DatabasePath = startCatalogue_.value_or(settings_.DatabasePath);

  frmPlaylist_ = new playlist::frmPlaylist(this, player_, &settings_.InfoDisplay, settings_.PlaylistOnTop != 0);
  connect(frmPlaylist_, &playlist::frmPlaylist::hideRequested, this, &frmMain::mnuViewPlaylist_Click);
  frmPlaylist_->RestoreLayout(ReadPlaylistLayout(store_),
                              store_.Read("Playlist", "Left") && store_.Read("Playlist", "Top"), frameGeometry());

  recent_.SetCaptions(ReadRecentCaptions(store_));
  ApplyRecentList();
  // A player the last run left playing is ours again.
  player_->AdoptKeptPlayer();

  // From here on a failing step is passed over; Cancel at the first-start
  // choice ends the program at once, with no setting written.
  if (!fileCommands_->OpenAtStart(FirstCataloguePath())) {
    unloaded_ = true;
    QApplication::restoreOverrideCursor();
    endProgram_();
    return;
  }
  AddTrayIcon();
  QApplication::restoreOverrideCursor();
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
  delete trayIcon_;
  trayIcon_ = nullptr;
  if (settings_.SaveToolbar != 0) {
    store_.Write("Toolbar", "Buttons", browser::FormatToolbarArrangement(toolbarArrangement_));
  }
  WriteExitSettings(store_, CollectExitState());
  // A store that cannot be written loses the settings of this run only; the
  // catalogue has nothing unsaved.
  store_.Flush();
  // A player still playing keeps playing; the next start takes it on.
  player_->KeepRunningPlayer();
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

void frmMain::OpenCatalogue(const std::string& path) {
  ShowInFront();
  current_.DatabasePath = path;
  fileCommands_->LoadAndRefresh();
}

void frmMain::mnuFileMRU_Click(int index) {
  current_.DatabasePath = recent_.PathOf(index);
  fileCommands_->LoadAndRefresh();
}

// ---------------------------------------------------------------- window commands

void frmMain::mnuFileImport_Click() {
  // The directory chosen last, else the user's music (the desktop's Music
  // folder); the dialog falls back to the working directory.
  std::optional<std::string> start = store_.Read("Settings", kImportDirectoryKey);
  if (!start || start->empty()) {
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (!music.isEmpty()) start = QFile::encodeName(music).toStdString();
  }
  import::frmImport dialog(CurrentCatalogue(), *browser_, dialogs_, this, settings_.ExtendedReading != 0,
                           settings_.AllAudioFormats != 0, start);
  dialog.exec();
  if (const auto chosen = dialog.DirectoryPath(); chosen && chosen != start) {
    store_.Write("Settings", kImportDirectoryKey, *chosen);
    store_.Flush();
  }
  // What the import added reaches the sorted views now.
  if (catalogue::Catalogue* catalogue = CurrentCatalogue()) catalogue->RequerySorted();
  mnuViewRefresh_Click();
}

// The bars' own visibility decides; the check follows, and the check's
// handler below is then a no-op.
void frmMain::mnuViewToolbar_Click() {
  const bool show = tbToolBar->isHidden();
  mnuViewToolbar->setChecked(show);
  ShowToolbar(show);
}

void frmMain::mnuViewStatusBar_Click() {
  const bool show = sbStatusBar->isHidden();
  mnuViewStatusBar->setChecked(show);
  ShowStatusBar(show);
}

void frmMain::mnuViewPlaylist_Click() {
  const bool show = frmPlaylist_ && frmPlaylist_->isHidden();
  mnuViewPlaylist->setChecked(show);
  ShowPlaylist(show);
}

void frmMain::ShowToolbar(bool show) {
  if (tbToolBar->isHidden() != show) return;
  tbToolBar->setVisible(show);
  panes_->SizeControls(panes_->splitterLeft());
}

void frmMain::ShowStatusBar(bool show) {
  if (sbStatusBar->isHidden() != show) return;
  sbStatusBar->setVisible(show);
  panes_->SizeControls(panes_->splitterLeft());
}

void frmMain::ShowPlaylist(bool show) {
  if (!frmPlaylist_) {
    // Not made before the first activation: nothing to show.
    if (show) mnuViewPlaylist->setChecked(false);
    return;
  }
  frmPlaylist_->setVisible(show);
}

void frmMain::mnuViewListMode_Click(int mode) {
  lvListView->setViewMode(mode);
  // The group unchecks the others.
  if (mnuViewListMode[lvListView->viewMode()]) mnuViewListMode[lvListView->viewMode()]->setChecked(true);
}

void frmMain::mnuViewRefresh_Click() {
  // The catalogue may have been opened anew (another file, or the same one
  // compacted): searches start again on it, and its own history of changes
  // decides Undo and Redo.
  tbFind->Reset();
  FollowChangeHistory();
  browser_->mnuViewRefresh_Click();
}

void frmMain::FollowChangeHistory() {
  if (catalogue::Catalogue* catalogue = CurrentCatalogue()) {
    catalogue->history().SetObserver([this] { UpdateUndoActions(); });
  }
  UpdateUndoActions();
}

void frmMain::UpdateUndoActions() {
  mnuEditUndo->setEnabled(editCommands_->CanUndo());
  mnuEditRedo->setEnabled(editCommands_->CanRedo());
}

void frmMain::mnuEditOptions_Click() {
  const bool extendedSwitchedOn = options_->Edit(this);
  UpdateMainStatus();
  if (extendedSwitchedOn) editCommands_->OfferUpdateForExtendedReading();
}

void frmMain::mnuEditCustomize_Click() {
  browser::frmCustomize dialog(toolbarArrangement_, this);
  if (dialog.exec() == QDialog::Accepted) CreateToolbar(dialog.arrangement());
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

void frmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // Maximised, restored or shown again: a size the window took while it was
  // minimised laid nothing out, and a restore to the same size brings no
  // resize. The panes are laid out now and once more when the window system
  // has settled the frame.
  const auto relayout = [this] {
    if (!isMinimized()) panes_->Relayout();
  };
  relayout();
  QTimer::singleShot(0, this, relayout);
}

}  // namespace trackwise::app
