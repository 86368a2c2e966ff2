// The frame of the main window: tool bar, menus, status bar, help, sizes,
// and what the accessibility bus reads of the window and its dialogs.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <set>

#include "app/frm_about.h"
#include "app/frm_main.h"
#include "browser/frm_customize.h"
#include "browser/frm_help.h"
#include "browser/folder_tree.h"
#include "browser/frm_insert.h"
#include "browser/main_status_bar.h"
#include "browser/track_list_view.h"
#include "import/frm_import.h"
#include "options/frm_options.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings_store.h"
#include "playlist/frm_playlist.h"
#include "support/catalogue_fixture.h"
#include "support/play_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::app {
namespace {

using Strings = std::vector<std::string>;

// Qt gives separator actions empty text, so each separator shows up here as "", which is what the
// expected lists in TheMenusHoldEveryItem rely on.
Strings Captions(const QMenu* menu) {
  Strings captions;
  for (const QAction* action : menu->actions()) captions.push_back(action->text().toStdString());
  return captions;
}

// Spins the event loop in slices of up to 50 ms until `done` holds or `ms` has passed. With ms 0
// the loop body never runs, because elapsed() < 0 is false, so the call returns without processing
// any events.
void WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Runs `answer` on the modal dialog of type T once it is shown.
template <class T>
void Answer(std::function<void(T&)> answer) {
  // A zero-delay single shot runs only once control is back in an event loop. Here that is the
  // modal dialog's own loop, so Answer must be called before the action that opens the dialog, and
  // the lambda then finds that dialog as the active modal widget.
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    answer(*dialog);
  });
}

// Every text shown must be readable on the accessibility bus, and every
// control must have a name. Walks the interfaces below `root`; the cells of
// item views and the parts of scroll areas are their views' own business.
void ExpectReadable(QWidget* root, const std::string& where) {
  // Roles that must carry a non-empty name. Labels are checked separately, against the text they
  // show.
  static const std::set<QAccessible::Role> kControls = {
      QAccessible::PushButton, QAccessible::CheckBox,  QAccessible::RadioButton, QAccessible::ComboBox,
      QAccessible::EditableText, QAccessible::SpinBox, QAccessible::List,      QAccessible::Tree,
      QAccessible::Table,      QAccessible::ButtonMenu, QAccessible::ToolBar,   QAccessible::StatusBar};
  // The walk is held in a std::function so that the lambda can call itself recursively.
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* iface) {
    if (!iface) return;
    auto* widget = qobject_cast<QWidget*>(iface->object());
    // A hidden widget is skipped together with all its children. Interfaces whose object is not a
    // QWidget are still checked and walked.
    if (widget && !widget->isVisible()) return;
    const QString name = iface->text(QAccessible::Name);
    if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
      // The access key's "&" is not read.
      QString shown = label->text();
      // Drops each access-key "&" and keeps the character after it, so "Status &Bar" is compared
      // as "Status Bar" and "&&" as a single "&".
      shown.replace(QRegularExpression("&(.)"), "\\1");
      // The shown text counts as read if it appears in either the Name or the Value, so a label
      // may expose its text through either one.
      EXPECT_TRUE(name.contains(shown) || iface->text(QAccessible::Value).contains(shown))
          << where << ": label " << label->objectName().toStdString() << " shows '" << label->text().toStdString()
          << "' but reads '" << name.toStdString() << "'";
    }
    // Only controls with a widget behind them are held to the naming rule.
    if (widget && kControls.count(iface->role())) {
      EXPECT_FALSE(name.trimmed().isEmpty())
          << where << ": a " << widget->metaObject()->className() << " " << widget->objectName().toStdString()
          << " has no name";
    }
    // The view or scroll bar itself has already been checked for a name above; only its children
    // are left unwalked.
    if (iface->role() == QAccessible::List || iface->role() == QAccessible::Tree || iface->role() == QAccessible::Table ||
        iface->role() == QAccessible::ScrollBar) {
      return;
    }
    for (int i = 0; i < iface->childCount(); ++i) walk(iface->child(i));
  };
  // The root's own interface must exist, and its name must equal the window caption before any of
  // its children are walked.
  QAccessibleInterface* top = QAccessible::queryAccessibleInterface(root);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->text(QAccessible::Name), root->windowTitle()) << where << ": the window's name is its caption";
  walk(top);
}

// Builds a catalogue with the play fixture's rows, points the settings store's General/Database at
// it, and opens the main window the way startup does: Form_Load, then Form_Activate, then show.
// processEvents lets the layout settle before any test measures it.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CreateCatalogue(path);
    test::ExecSql(path, test::kPlayFixture);
    store.Write("General", "Database", path);
    window = std::make_unique<frmMain>(dialogs, store);
    // The end-of-program callback is replaced with one that does nothing.
    window->setEndProgram([] {});
    window->Form_Load();
    window->Form_Activate();
    window->show();
    QApplication::processEvents();
  }
  // dir is declared before path because members initialise in declaration order and path's
  // initializer calls dir.File.
  test::TempDir dir;
  std::string path = dir.File("Music Collection.mdb");
  platform::ScriptedDialogs dialogs;
  platform::MemorySettingsStore store;
  // Declared last, so the window is destroyed first, before the store and the dialogs it was
  // constructed with.
  std::unique_ptr<frmMain> window;
};

// The splitter where the user dragged it, through a shrink to the smallest
// window and back.
TEST_F(FrameTest, TheSplitterComesBackWhereItWasDraggedAfterAShrink) {
  // The window is widened to Px(9000) first, so that a drag to 5000 fits inside it.
  window->resize(window->Px(9000), window->height());
  QApplication::processEvents();
  auto send = [this](QEvent::Type type, int x) {
    // Builds the event at splitter-local (x, 5) together with the matching global point. A release
    // holds no buttons, while a press or move holds the left button.
    QMouseEvent event(type, QPointF(x, 5), window->imgSplitter->mapToGlobal(QPointF(x, 5)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->imgSplitter, &event);
  };
  const int startX = window->imgSplitter->x();
  // Positions are local to the splitter, which starts at startX. Moving to Px(5000) - startX
  // therefore puts the pointer at Px(5000) in window coordinates.
  send(QEvent::MouseButtonPress, 1);
  send(QEvent::MouseMove, window->Px(5000) - startX);
  send(QEvent::MouseButtonRelease, window->Px(5000) - startX);
  const double dragged = window->splitterLeft();
  // splitterLeft() is compared in the same units as the 5000 target, with a tolerance of 30.
  EXPECT_NEAR(dragged, 5000, 30);

  // At Px(3000) the splitter must be pushed below 2000. Widening back to Px(9000) must then
  // restore the dragged position to within 1.
  window->resize(window->Px(3000), window->height());
  QApplication::processEvents();
  EXPECT_LT(window->splitterLeft(), 2000) << "squeezed into the smallest window";
  window->resize(window->Px(9000), window->height());
  QApplication::processEvents();
  EXPECT_NEAR(window->splitterLeft(), dragged, 1) << "back where it was dragged";
}

// At the default width of Px(6500), all 16 non-separator buttons must have visible widgets,
// meaning none sits in the overflow, and all must be enabled.
TEST_F(FrameTest, EveryDefaultButtonShowsAtTheDefaultWidthEnabled) {
  EXPECT_EQ(window->width(), window->Px(6500));
  int buttons = 0;
  for (QAction* action : window->tbToolBar->actions()) {
    if (action->isSeparator()) continue;
    ++buttons;
    QWidget* button = window->tbToolBar->widgetForAction(action);
    ASSERT_NE(button, nullptr) << action->objectName().toStdString();
    EXPECT_TRUE(button->isVisible()) << action->objectName().toStdString() << " is behind the overflow arrow";
    EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
  }
  EXPECT_EQ(buttons, 16);
}

TEST_F(FrameTest, AButtonAndItsMenuItemAreOneCommand) {
  // Each row pairs a tool button's object name with the menu action it should share, plus the tool
  // tip that action gives the button.
  const struct {
    const char* button;
    const char* item;
    const char* tip;
  } kShared[] = {
      {"Open", "mnuFileOpen", "Open new database"},
      {"Delete", "mnuEditDelete", "Delete current item"},
      {"Playlist", "mnuViewPlaylist", "Show playlist window"},
      {"Pause", "mnuPlayerPause", "Pause MP3 Player"},
  };
  for (const auto& shared : kShared) {
    auto* button = window->tbToolBar->findChild<QToolButton*>(shared.button);
    auto* item = window->findChild<QAction*>(shared.item);
    ASSERT_NE(button, nullptr) << shared.button;
    ASSERT_NE(item, nullptr) << shared.item;
    // The button's default action is the menu action itself, so text, tip, enabled state and check
    // are shared by one object rather than kept in step.
    EXPECT_EQ(button->defaultAction(), item) << shared.button;
    EXPECT_EQ(button->toolTip(), shared.tip);
    EXPECT_FALSE(item->icon().isNull()) << shared.item << " shows the button's picture in the menu";
  }
  // The state of one is the state of the other.
  auto* deleteItem = window->findChild<QAction*>("mnuEditDelete");
  // Disabling the menu item must disable the button, which proves they share one state.
  deleteItem->setEnabled(false);
  EXPECT_FALSE(window->tbToolBar->findChild<QToolButton*>("Delete")->isEnabled());
  deleteItem->setEnabled(true);
  // The menu item shows the playlist and checks the button. Clicking the button then hides the
  // playlist and unchecks the item.
  window->findChild<QAction*>("mnuViewPlaylist")->trigger();
  EXPECT_TRUE(window->playlistWindow()->isVisible());
  EXPECT_TRUE(window->tbToolBar->findChild<QToolButton*>("Playlist")->isChecked()) << "pressed while it is shown";
  window->tbToolBar->findChild<QToolButton*>("Playlist")->click();
  EXPECT_FALSE(window->playlistWindow()->isVisible());
  EXPECT_FALSE(window->findChild<QAction*>("mnuViewPlaylist")->isChecked());
}

// tbToolBar_ButtonClick dispatches on a button key string. "Playlist" toggles, so two calls show
// and then hide the window.
TEST_F(FrameTest, ButtonsRunTheirCommandsByKey) {
  window->tbToolBar_ButtonClick("Playlist");
  EXPECT_TRUE(window->playlistWindow()->isVisible());
  window->tbToolBar_ButtonClick("Playlist");
  EXPECT_FALSE(window->playlistWindow()->isVisible());

  // Scripts the next file dialog as cancelled. shown() records that dialog, with the caption
  // checked below.
  dialogs.AnswerFile(std::nullopt);
  window->tbToolBar_ButtonClick("Open");
  ASSERT_EQ(dialogs.shown().size(), 1u);
  EXPECT_EQ(dialogs.shown()[0].text, "Open Trackwise database");

  bool aboutShown = false;
  // The answer is queued before the click because the modal dialog blocks tbToolBar_ButtonClick
  // until cmdOK closes it.
  Answer<frmAbout>([&](frmAbout& about) {
    aboutShown = true;
    about.cmdOK->click();
  });
  window->tbToolBar_ButtonClick("About");
  EXPECT_TRUE(aboutShown);

  bool importShown = false;
  Answer<import::frmImport>([&](import::frmImport& import) {
    importShown = true;
    import.cmdCancel->click();
  });
  window->tbToolBar_ButtonClick("Import");
  EXPECT_TRUE(importShown);

  bool optionsShown = false;
  Answer<options::frmOptions>([&](options::frmOptions& options) {
    optionsShown = true;
    options.cmdCancel->click();
  });
  window->tbToolBar_ButtonClick("Options");
  EXPECT_TRUE(optionsShown);

  // After Clear, an unknown key must not open any dialog.
  dialogs.Clear();
  window->tbToolBar_ButtonClick("NoSuchKey");
  EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(FrameTest, TheMenusHoldEveryItem) {
  // Each "" marks a separator, so the order of both items and separators is pinned.
  EXPECT_EQ(Captions(window->mnuView),
            (Strings{"&Toolbar", "Status &Bar", "", "&Playlist", "", "Lar&ge Icons", "S&mall Icons", "&Details", "",
                     "Arrange &Icons", "Li&ne Up Icons", "", "&Refresh"}));
  EXPECT_EQ(Captions(window->mnuViewArrange), (Strings{"by &Date", "by &Name", "by &Type", "by &Size"}));
  EXPECT_EQ(Captions(window->mnuHelp), (Strings{"&Contents", "&Search For Help On...", "", "&About Trackwise..."}));
}

TEST_F(FrameTest, HelpShowsTheManualAndFindsATopic) {
  window->mnuHelpContents->trigger();
  // Help Contents opens an frmHelp child showing the manual, and no message dialog.
  auto* help = window->findChild<browser::frmHelp*>();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_TRUE(help->txtManual->toPlainText().contains("Importing music"));
  EXPECT_TRUE(dialogs.shown().empty());

  // Typing "play" must list at least two topics with "Playing" first. Accepting the search brings
  // the help window back.
  Answer<browser::frmHelpSearch>([](browser::frmHelpSearch& search) {
    search.txtSearch->setText("play");
    ASSERT_GE(search.lstTopics->count(), 2);  // "Playing", "The playlist window"
    EXPECT_EQ(search.lstTopics->item(0)->text(), "Playing");
    search.accept();
  });
  // Hiding the help first proves that accepting the search shows it again, rather than it simply
  // staying open.
  help->hide();
  window->mnuHelpSearch->trigger();
  EXPECT_TRUE(help->isVisible());
  EXPECT_FALSE(browser::HelpTopics().isEmpty());

  // The words of a section find it, not only those of its heading.
  const std::pair<const char*, const char*> searches[] = {
      {"mpv", "Getting started"}, {"new catalogue", "Getting started"},          {"compact", "Catalogue files"},
      {"accents", "Finding"},     {"flac", "Audio formats, tags and VBR files"}, {"redo", "Editing the catalogue"},
  };
  // Each word is looked up through its own modal search. The first topic listed must be the
  // section whose body holds the word.
  for (const auto& [typed, first] : searches) {
    // Init-captures copy the two strings into the queued lambda, since structured bindings cannot
    // be captured by name before C++20.
    Answer<browser::frmHelpSearch>([typed = typed, first = first](browser::frmHelpSearch& search) {
      search.txtSearch->setText(typed);
      ASSERT_GE(search.lstTopics->count(), 1) << typed;
      EXPECT_EQ(search.lstTopics->item(0)->text().toStdString(), first) << typed;
      search.reject();
    });
    window->mnuHelpSearch->trigger();
  }
}

// Every audio format and every command of trackwise-cli is found by Help
// search.
TEST_F(FrameTest, HelpSearchFindsEveryFormatAndCommand) {
  // There are 21 words, all checked through the same modal search dialog.
  const char* words[] = {"mp3",      "flac",    "ogg",    "vorbis", "opus",    "m4a",      "aac",
                         "wav",      "aiff",    "vbr",    "new",    "tree",    "info",     "import",
                         "playlist", "compact", "rescan", "find",   "convert", "relocate", "trackwise-cli"};
  for (const char* word : words) {
    bool found = false;
    // found is set inside the modal loop that trigger runs, so it already holds the result when
    // trigger returns and the EXPECT reads it.
    Answer<browser::frmHelpSearch>([word, &found](browser::frmHelpSearch& search) {
      search.txtSearch->setText(word);
      found = search.lstTopics->count() > 0;
      search.reject();
    });
    window->mnuHelpSearch->trigger();
    EXPECT_TRUE(found) << word;
  }
}

TEST_F(FrameTest, TheStatusBarCyclesItsTextAndKeepsTheTimeCurrent) {
  auto* bar = window->sbStatusBar;
  // Panel 1 starts with both counts. One click leaves only the track count, and after three clicks
  // InfoDisplay reads 1.
  EXPECT_EQ(bar->panel(1)->text(), "Tracks:  2 - Folders:  3");
  window->sbStatusBar_PanelClick();
  EXPECT_EQ(bar->panel(1)->text(), "Tracks:  2");
  window->sbStatusBar_PanelClick();
  window->sbStatusBar_PanelClick();
  EXPECT_EQ(window->settings().InfoDisplay, 1);
  // Setting InfoDisplay directly and calling UpdateMainStatus shows the counts together with the
  // total playtime.
  window->settings().InfoDisplay = 11;
  window->UpdateMainStatus();
  EXPECT_EQ(bar->panel(1)->text(), "Tracks:  2 - Folders:  3 - Playtime: 04:00");

  // The time moves on by itself (to the second when the format shows seconds).
  const QString before = bar->panel(3)->text();
  // The change of the clock is only awaited, for up to 2500 ms, when the short time format shows
  // seconds. Otherwise ms is 0 and WaitFor returns at once.
  const bool seconds = QLocale().timeFormat(QLocale::ShortFormat).contains('s');
  WaitFor([&] { return bar->panel(3)->text() != before; }, seconds ? 2500 : 0);
  if (seconds) {
    EXPECT_NE(bar->panel(3)->text(), before);
  }

  // Narrow: the date and time keep their place; the text gives way.
  window->resize(1, window->height());
  QApplication::processEvents();
  EXPECT_LE(bar->panel(1)->geometry().right(), bar->panel(2)->geometry().left());
  EXPECT_LE(bar->panel(2)->geometry().right(), bar->panel(3)->geometry().left());
  EXPECT_LE(bar->panel(3)->geometry().right(), bar->width());
}

// A size taken while minimised (as window managers do when a maximised
// window is minimised and restored) lays nothing out; the change of state
// back does, though the size stays.
TEST_F(FrameTest, EveryChangeOfWindowStateLaysThePanesOutAnew) {
  // The list fills the window when its right edge lies within Px(300) of the window's right edge
  // and its height is within Px(600) of the central widget's height.
  const auto listFills = [this] {
    const int right = window->lvListView->mapTo(window.get(), QPoint(window->lvListView->width(), 0)).x();
    return std::abs(window->width() - right) < window->Px(300) &&
           window->lvListView->height() > window->centralWidget()->height() - window->Px(600);
  };
  window->resize(window->Px(6500), window->Px(6000));
  QApplication::processEvents();
  ASSERT_TRUE(listFills());
  // Each pass restores a state after a resize made while minimised. The second resize to the same
  // size causes no resize of its own, so only the change of state can lay the panes out again.
  for (const Qt::WindowState back : {Qt::WindowNoState, Qt::WindowMaximized}) {
    window->setWindowState(back);
    QApplication::processEvents();
    window->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    window->resize(window->Px(12000), window->Px(9000));
    QApplication::processEvents();
    window->setWindowState(back);
    window->resize(window->Px(12000), window->Px(9000));
    QApplication::processEvents();
    EXPECT_TRUE(listFills()) << "state " << back << ": the list is " << window->lvListView->width() << "x"
                             << window->lvListView->height() << " in a window of " << window->width() << "x"
                             << window->height();
  }
}

// A screen reader toggles a checkable button through the bus's Toggle
// action, which changes the check without a trigger: the command acts on
// the check however it changes.
TEST_F(FrameTest, CheckableCommandsActOnTheirCheckHoweverItChanges) {
  QWidget* button = window->tbToolBar->findChild<QWidget*>("Playlist");
  ASSERT_NE(button, nullptr);
  // doAction(toggle) flips the button's check without triggering the action. The playlist must
  // still follow the check.
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
  ASSERT_TRUE(iface && iface->actionInterface());
  ASSERT_TRUE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(window->mnuViewPlaylist->isChecked());
  EXPECT_TRUE(window->playlistWindow()->isVisible());
  iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_FALSE(window->playlistWindow()->isVisible());

  // setChecked alone hides the status bar, and trigger checks the item again and shows it.
  window->mnuViewStatusBar->setChecked(false);
  EXPECT_FALSE(window->sbStatusBar->isVisible());
  window->mnuViewStatusBar->trigger();
  EXPECT_TRUE(window->sbStatusBar->isVisible());
  // Checking the first mode sets large icons. Triggering the already-checked mode must leave it
  // checked and mode 3 unchecked.
  window->mnuViewListMode[0]->setChecked(true);
  EXPECT_EQ(window->lvListView->viewMode(), browser::TrackListView::kLargeIcons);
  window->mnuViewListMode[0]->trigger();
  EXPECT_TRUE(window->mnuViewListMode[0]->isChecked()) << "a mode chosen again stays chosen";
  EXPECT_FALSE(window->mnuViewListMode[3]->isChecked());
}

TEST_F(FrameTest, AVerySmallWindowKeepsItsPanes) {
  // A 200x100 request is held to at least Px(3000) in both directions, and both panes keep more
  // than 20 px of height.
  window->resize(200, 100);
  QApplication::processEvents();
  EXPECT_GE(window->width(), window->Px(3000));
  EXPECT_GE(window->height(), window->Px(3000));
  EXPECT_GT(window->tvTreeView->height(), 20);
  EXPECT_GT(window->lvListView->height(), 20);
}

TEST_F(FrameTest, CustomizeChoosesAndOrdersTheButtonsAndTheExitStoresThem) {
  Answer<browser::frmCustomize>([](browser::frmCustomize& customize) {
    // Removing row 1 (Compact) leaves 15 of the 16 default buttons. Moving the last row (Next) up
    // once puts it before Prev, as the expected list shows.
    customize.lstCurrent->setCurrentRow(1);  // Compact
    customize.cmdRemove_Click();
    customize.lstCurrent->setCurrentRow(customize.lstCurrent->count() - 1);  // Next
    customize.cmdUp_Click();
    customize.accept();
  });
  window->mnuEditCustomize->trigger();
  Strings keys;
  for (QAction* action : window->tbToolBar->actions()) {
    // Separators are recorded as "|" and buttons by the object name of their widget, matching the
    // format the exit stores.
    keys.push_back(action->isSeparator() ? "|"
                                         : window->tbToolBar->widgetForAction(action)->objectName().toStdString());
  }
  EXPECT_EQ(keys, (Strings{"Open", "Import", "|", "Insert", "Delete", "Options", "|", "Go", "Playlist", "Alarm",
                           "Info", "About", "|", "Stop", "Play", "Pause", "Next", "Prev"}));
  // Form_Unload writes the order under Toolbar/Buttons as one comma-joined string, with "|" for
  // each separator.
  window->Form_Unload();
  EXPECT_EQ(store.Read("Toolbar", "Buttons"),
            "Open,Import,|,Insert,Delete,Options,|,Go,Playlist,Alarm,Info,About,|,Stop,Play,Pause,Next,Prev");
}

TEST_F(FrameTest, EveryTextIsReadableAndEveryControlNamed) {
  ExpectReadable(window.get(), "main window");
  window->mnuViewPlaylist_Click();
  ExpectReadable(window->playlistWindow(), "playlist window");

  // About is shown non-modally here, so it can be walked directly without Answer.
  frmAbout about(window.get());
  about.show();
  ExpectReadable(&about, "About");

  // Each modal dialog is walked from inside its own loop and then closed, so the next trigger
  // finds only its own dialog.
  Answer<import::frmImport>([](import::frmImport& import) {
    ExpectReadable(&import, "Import");
    import.cmdCancel->click();
  });
  window->mnuFileImport->trigger();
  Answer<browser::frmInsert>([](browser::frmInsert& insert) {
    ExpectReadable(&insert, "Insert");
    insert.cmdCancel->click();
  });
  window->mnuEditInsert->trigger();
  Answer<browser::frmCustomize>([](browser::frmCustomize& customize) {
    ExpectReadable(&customize, "Customize");
    customize.reject();
  });
  window->mnuEditCustomize->trigger();
  Answer<browser::frmHelpSearch>([](browser::frmHelpSearch& search) {
    ExpectReadable(&search, "Search for help");
    search.reject();
  });
  window->mnuHelpSearch->trigger();

  // A caption that changes is the name that is read.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(window.get())->text(QAccessible::Name),
            " Trackwise 'Music Collection.mdb'");
}

}  // namespace
}  // namespace trackwise::app
