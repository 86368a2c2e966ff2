/*
 * Builds the main window's menu bar from tables of commands. The constructor hands each menu's
 * rows to AddMenu, which makes one QAction per row and stores it in the frmMain member the row
 * points at. When the row's key names a tool bar button, AddMenu also gives the action that
 * button's picture and tips and records it for ToolbarAction. Rows with a null action become
 * separators. Checkable commands are rewired by ActOnCheck, which must run after AddMenu because
 * it removes the connection AddMenu made.
 */
#include "app/main_commands.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include "app/frm_about.h"
#include "app/frm_main.h"
#include "browser/edit_commands.h"
#include "browser/find_bar.h"
#include "browser/frm_help.h"
#include "browser/toolbar_buttons.h"
#include "catalogue/file_commands.h"
#include "import/frm_info.h"
#include "platform/qt_text.h"
#include "player/player_commands.h"

namespace trackwise::app {

MainCommands::MainCommands(frmMain& window, const Parts& parts) : window_(window) {
  using P = player::PlayerCommands;
  // Turns a PlayerCommands member function into a callable with no arguments. The result holds a
  // reference to parts.player rather than to parts, so the player must outlive the actions while
  // Parts itself may be a temporary.
  const auto player = [&player = parts.player](void (P::*command)()) {
    return [&player, command] { (player.*command)(); };
  };
  // A row with a null action: AddMenu adds a separator for it and reads none of its other fields.
  const Command bar{nullptr, "", "", "", {}};
  window.mnuFile = AddMenu(
      "mnuFile", "&File",
      {
          {&frmMain::mnuFileNew, "mnuFileNew", "&New...", "Ctrl+N", [&files = parts.files] { files.CreateNew(); }},
          {&frmMain::mnuFileOpen, "mnuFileOpen", "&Open", "Ctrl+O", [&files = parts.files] { files.Open(); }, "Open",
           QStyle::SP_DialogOpenButton},
          {&frmMain::mnuFileSaveAs, "mnuFileSaveAs", "&Save As...", "", [&files = parts.files] { files.SaveAs(); }},
          bar,
          {&frmMain::mnuFileCompact, "mnuFileCompact", "&Compact database", "Ctrl+C",
           [&files = parts.files] { files.Compact(); }, "Compact", QStyle::SP_DriveHDIcon},
          {&frmMain::mnuFileImport, "mnuFileImport", "&Import data from disk", "Ctrl+I",
           [&window] { window.mnuFileImport_Click(); }, "Import", QStyle::SP_DirOpenIcon},
          {&frmMain::mnuFileRelocate, "mnuFileRelocate", "&Relocate music...", "",
           [&files = parts.files] { files.Relocate(); }},
          bar,
          {&frmMain::mnuFileInfo, "mnuFileInfo", "MP3 &Tag Info", "Ctrl+T",
           // The chosen track's file at once; the file dialog without one.
           [&window] {
             import::frmInfo(window.dialogs(), &window, window.settings().ExtendedReading != 0,
                             window.settings().AllAudioFormats != 0, window.browser().SelectedTrackPath())
                 .exec();
           },
           "Info", QStyle::SP_MessageBoxInformation},
      });
  // The recent catalogues, each behind a separator shown with the first.
  window.mnuFileBar3 = window.mnuFile->addSeparator();
  // Starts hidden, like every slot below it, so with no recent catalogue the File menu shows no
  // extra separator before Exit.
  window.mnuFileBar3->setVisible(false);
  for (int i = 0; i < RecentList::kSize; ++i) {
    // Each slot captures its own index by value, so slot 2 calls mnuFileMRU_Click(2). Its caption
    // starts empty, and its object name becomes mnuFileMRU2.
    window.mnuFileMRU[i] = window.mnuFile->addAction(QString(), &window, [&window, i] { window.mnuFileMRU_Click(i); });
    window.mnuFileMRU[i]->setObjectName(QStringLiteral("mnuFileMRU%1").arg(i));
    window.mnuFileMRU[i]->setVisible(false);
  }
  window.mnuFile->addSeparator();
  // Exit closes the window the way its title bar does, so closeEvent decides what happens next
  // rather than the program ending here.
  window.mnuFileExit = window.mnuFile->addAction("E&xit", &window, &QWidget::close);
  window.mnuFileExit->setObjectName("mnuFileExit");

  window.mnuEdit = AddMenu(
      "mnuEdit", "&Edit",
      {
          {&frmMain::mnuEditUndo, "mnuEditUndo", "&Undo", "Ctrl+Z", [&edit = parts.edit] { edit.mnuEditUndo_Click(); }},
          {&frmMain::mnuEditRedo, "mnuEditRedo", "Re&do", "Ctrl+Shift+Z",
           [&edit = parts.edit] { edit.mnuEditRedo_Click(); }},
          bar,
          {&frmMain::mnuEditDelete, "mnuEditDelete", "&Delete item", "",
           [&edit = parts.edit] { edit.mnuEditDelete_Click(); }, "Delete", QStyle::SP_TrashIcon},
          {&frmMain::mnuEditInsert, "mnuEditInsert", "&Insert item", "",
           [&edit = parts.edit] { edit.mnuEditInsert_Click(); }, "Insert", QStyle::SP_FileDialogNewFolder},
          {&frmMain::mnuEditRename, "mnuEditRename", "&Rename item", "",
           [&edit = parts.edit] { edit.mnuEditRename_Click(); }},
          {&frmMain::mnuEditUpdate, "mnuEditUpdate", "&Update from files", "",
           [&edit = parts.edit] { edit.mnuEditUpdate_Click(); }},
          bar,
          {&frmMain::mnuEditFind, "mnuEditFind", "&Find...", "Ctrl+F", [&find = parts.find] { find.Open(); }, "Find",
           QStyle::SP_FileDialogContentsView},
          bar,
          {&frmMain::mnuEditOptions, "mnuEditOptions", "&Options...", "", [&window] { window.mnuEditOptions_Click(); },
           "Options", QStyle::SP_FileDialogDetailedView},
          {&frmMain::mnuEditCustomize, "mnuEditCustomize", "&Customize toolbar", "",
           [&window] { window.mnuEditCustomize_Click(); }},
      });
  window.mnuEditUndo->setToolTip("Put back what the last delete or rename took or changed");
  window.mnuEditRedo->setToolTip("Make the delete or rename undone last again");
  // Replaces the single shortcut AddMenu set. Ctrl+Shift+Z stays first, so it is the one the menu
  // shows, and Ctrl+Y works as well.
  window.mnuEditRedo->setShortcuts({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")});
  window.mnuEditUpdate->setToolTip("Read the files of the chosen folder again: title, number, bitrate and time");

  window.mnuView = AddMenu(
      "mnuView", "&View",
      {
          {&frmMain::mnuViewToolbar, "mnuViewToolbar", "&Toolbar", "", [&window] { window.mnuViewToolbar_Click(); }},
          {&frmMain::mnuViewStatusBar, "mnuViewStatusBar", "Status &Bar", "",
           [&window] { window.mnuViewStatusBar_Click(); }},
          bar,
          {&frmMain::mnuViewPlaylist, "mnuViewPlaylist", "&Playlist", "", [&window] { window.mnuViewPlaylist_Click(); },
           "Playlist", QStyle::SP_FileDialogListView},
          bar,
      });
  // ActOnCheck drops the click handler that AddMenu connected, so only a change of the check
  // drives ShowToolbar; with both connected, a click would run both.
  ActOnCheck(window.mnuViewToolbar, [&window](bool on) { window.ShowToolbar(on); });
  ActOnCheck(window.mnuViewStatusBar, [&window](bool on) { window.ShowStatusBar(on); });
  ActOnCheck(window.mnuViewPlaylist, [&window](bool on) { window.ShowPlaylist(on); });
  // One view mode is checked at a time; checking one shows it.
  auto* modeGroup = new QActionGroup(window.mnuView);
  modeGroup->setExclusive(true);
  // The numbers are the values passed to mnuViewListMode_Click and the slots of mnuViewListMode,
  // so slot 1 stays null.
  const std::pair<int, const char*> modes[] = {{0, "Lar&ge Icons"}, {2, "S&mall Icons"}, {3, "&Details"}};
  for (const auto& [mode, caption] : modes) {
    QAction* action = window.mnuView->addAction(caption);
    action->setActionGroup(modeGroup);
    window.mnuViewListMode[mode] = action;
    // The structured binding is copied into its own capture, since a lambda cannot capture a
    // binding before C++20.
    ActOnCheck(action, [&window, mode = mode](bool on) {
      if (on) window.mnuViewListMode_Click(mode);
    });
  }
  window.mnuView->addSeparator();
  // Arranging the icons has no command of its own: the items are there, disabled.
  window.mnuViewArrange = window.mnuView->addMenu("Arrange &Icons");
  window.mnuViewArrange->setObjectName("mnuViewArrange");
  for (const char* caption : {"by &Date", "by &Name", "by &Type", "by &Size"}) {
    window.mnuViewArrange->addAction(caption)->setEnabled(false);
  }
  window.mnuViewLineUp = window.mnuView->addAction("Li&ne Up Icons");
  window.mnuViewLineUp->setEnabled(false);
  window.mnuView->addSeparator();
  // Added outside AddMenu, so Refresh has no tool bar button and no entry in toolbarActions_; F5
  // is its only shortcut.
  window.mnuViewRefresh = window.mnuView->addAction("&Refresh", &window, &frmMain::mnuViewRefresh_Click);
  window.mnuViewRefresh->setShortcut(QKeySequence(Qt::Key_F5));

  window.mnuPlayer =
      AddMenu("mnuPlayer", "&MP3 Player",
              {
                  {&frmMain::mnuPlayerGo, "mnuPlayerGo", "&Go!", "", player(&P::mnuPlayerGo_Click), "Go",
                   QStyle::SP_ComputerIcon},
                  {&frmMain::mnuPlayerSelect, "mnuPlayerSelect", "Select", "", player(&P::mnuPlayerSelect_Click)},
                  bar,
                  {&frmMain::mnuPlayerPlay, "mnuPlayerPlay", "&Play", "", player(&P::mnuPlayerPlay_Click), "Play",
                   QStyle::SP_MediaPlay},
                  {&frmMain::mnuPlayerPause, "mnuPlayerPause", "Pa&use", "", player(&P::mnuPlayerPause_Click), "Pause",
                   QStyle::SP_MediaPause},
                  {&frmMain::mnuPlayerStop, "mnuPlayerStop", "&Stop", "", player(&P::mnuPlayerStop_Click), "Stop",
                   QStyle::SP_MediaStop},
                  {&frmMain::mnuPlayerPrev, "mnuPlayerPrev", "&Previous Track", "", player(&P::mnuPlayerPrev_Click),
                   "Prev", QStyle::SP_MediaSkipBackward},
                  {&frmMain::mnuPlayerNext, "mnuPlayerNext", "&Next Track", "", player(&P::mnuPlayerNext_Click), "Next",
                   QStyle::SP_MediaSkipForward},
                  bar,
                  {&frmMain::mnuPlayerAlarm, "mnuPlayerAlarm", "Se&t the alarm timer", "",
                   player(&P::mnuPlayerAlarm_Click), "Alarm", QStyle::SP_MessageBoxWarning},
              });
  // Pause is shown pressed while the player is paused, whoever paused it.
  ActOnCheck(window.mnuPlayerPause, [&window](bool) { window.PauseToggled(); });

  // About runs modally through exec, so the command returns only when the dialog closes.
  window.mnuHelp = AddMenu("mnuHelp", "&Help",
                           {
                               {&frmMain::mnuHelpContents, "mnuHelpContents", "&Contents", "F1",
                                [&manual = parts.manual] { manual.Show(); }},
                               {&frmMain::mnuHelpSearch, "mnuHelpSearch", "&Search For Help On...", "",
                                [&manual = parts.manual] { manual.Search(); }},
                               bar,
                               {&frmMain::mnuHelpAbout, "mnuHelpAbout", "&About Trackwise...", "",
                                [&window] { frmAbout(&window).exec(); }, "About", QStyle::SP_DialogHelpButton},
                           });
}

// Appends a menu to the window's menu bar and fills it in row order. It returns the menu so the
// caller can keep it in its frmMain member.
QMenu* MainCommands::AddMenu(const char* name, const char* caption, const std::vector<Command>& commands) {
  QMenu* menu = window_.menuBar()->addMenu(caption);
  menu->setObjectName(name);
  for (const Command& command : commands) {
    if (!command.action) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(command.caption, &window_, command.run);
    action->setObjectName(command.name);
    // An empty shortcut string means none. The field must not be null, since its first character
    // is read.
    if (*command.shortcut) action->setShortcut(QKeySequence(command.shortcut));
    // Stores the action through the row's member pointer, so the constructor can reach it
    // afterwards, as with mnuEditRedo's second shortcut.
    window_.*command.action = action;
    // Only a key found in the tool bar table gives the action a picture, tips and a place in
    // toolbarActions_. A row whose key finds no button keeps a plain action, and its icon field
    // goes unused.
    if (const browser::ToolbarButton* button = browser::FindToolbarButton(command.key)) {
      action->setIcon(window_.style()->standardIcon(command.icon));
      action->setToolTip(Q(std::string(button->tip)));
      action->setStatusTip(Q(std::string(button->description)));
      toolbarActions_.emplace_back(button->key, action);
    }
  }
  return menu;
}

void MainCommands::ActOnCheck(QAction* action, std::function<void(bool)> act) {
  action->setCheckable(true);
  // Removes every triggered connection to the window, including the run callable AddMenu connected
  // with the window as context, so the row's own command no longer runs on a click.
  QObject::disconnect(action, &QAction::triggered, &window_, nullptr);
  // toggled fires on any change of the check, whether from a click, the tool bar button or
  // setChecked, so act also runs when code sets the check.
  QObject::connect(action, &QAction::toggled, &window_, std::move(act));
}

QAction* MainCommands::ToolbarAction(std::string_view key) const {
  // A linear search in the order the buttons were recorded; the first action whose key matches
  // wins.
  for (const auto& [own, action] : toolbarActions_) {
    if (own == key) return action;
  }
  return nullptr;
}

}  // namespace trackwise::app
