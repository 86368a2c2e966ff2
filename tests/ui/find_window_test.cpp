// Find in the main window, on a real catalogue file: the find bar, the list
// of what was found, the status bar, Esc, opening a found folder, and
// deleting and renaming found tracks.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QThread>
#include <QTreeView>
#include <QTreeWidget>

#include "app/frm_main.h"
#include "browser/browser.h"
#include "browser/find_bar.h"
#include "browser/folder_tree.h"
#include "browser/main_status_bar.h"
#include "browser/track_list_view.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings_store.h"
#include "support/catalogue_fixture.h"
#include "support/play_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::browser {
namespace {

using Strings = std::vector<std::string>;

class FindWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CreateCatalogue(path);
    test::ExecSql(path, test::kPlayFixture);
    store.Write("General", "Database", path);
    window = std::make_unique<app::frmMain>(dialogs, store);
    window->setEndProgram([] {});
    window->Form_Load();
    window->Form_Activate();
    window->show();
  }

  // Types `text` into the find bar and waits for what it finds.
  void Type(const QString& text) {
    window->tbFind->txtFind->setText(text);
    window->tbFind->txtFind_Change();
    ASSERT_TRUE(window->tbFind->WaitForAnswer(20000));
  }
  Strings ListTexts() const {
    Strings texts;
    for (int row = 0; row < window->lvListView->EntryCount(); ++row) {
      texts.push_back(window->lvListView->EntryAt(row).text);
    }
    return texts;
  }
  std::string Status() const { return window->sbStatusBar->panel(1)->text().toStdString(); }
  void Key(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
  }

  test::TempDir dir;
  std::string path = dir.File("Music Collection.mdb");
  platform::ScriptedDialogs dialogs;
  platform::MemorySettingsStore store;
  std::unique_ptr<app::frmMain> window;
};

TEST_F(FindWindowTest, TypingListsWhatIsFoundAndEscReturnsToTheFolder) {
  const Strings folder = ListTexts();
  ASSERT_FALSE(folder.empty());
  EXPECT_FALSE(window->tbFind->isVisible());
  EXPECT_EQ(window->mnuEditFind->shortcut(), QKeySequence("Ctrl+F"));
  window->mnuEditFind->trigger();
  EXPECT_TRUE(window->tbFind->isVisible());
  EXPECT_EQ(window->tbFind->lblFind->buddy(), window->tbFind->txtFind);

  Type("BLUES");  // a category, and its tracks by its name
  EXPECT_EQ(ListTexts(), (Strings{"Blues", "Blues Intro", "Song B", "song a", "Loose", "Early one", "Only one",
                                  "A Blues Outro"}));
  EXPECT_EQ(Status(), "Found: 7 tracks - 1 folder");
  EXPECT_EQ(window->lvListView->EntryAt(0).kind, catalogue::Table::kCategory);

  Type("one b");  // both words, the b in a title or in a folder's name (Blues, Band)
  EXPECT_EQ(ListTexts(), (Strings{"Big one", "Early one", "Only one"}));
  Type("nothing of the kind");
  EXPECT_TRUE(ListTexts().empty());
  EXPECT_EQ(Status(), "Found: 0 tracks - 0 folders");

  // A click on the folder shown before leaves the search too.
  Type("blues");
  window->browser().tvTreeView_NodeClick(window->tvTreeView->currentItem());
  EXPECT_EQ(ListTexts(), folder);
  Type("blues");
  Key(window->tbFind->txtFind, Qt::Key_Escape);
  EXPECT_FALSE(window->tbFind->isVisible());
  EXPECT_EQ(ListTexts(), folder);
  EXPECT_NE(Status().rfind("Tracks:", 0), std::string::npos) << Status();
}

// Ctrl+F, a word, Enter: the keyboard is on the first result; arrows move,
// Esc returns to the box, Enter opens as a double click does, and the
// accessibility bus names the row that has the focus.
TEST_F(FindWindowTest, TheKeyboardMovesFromTheFindBoxThroughTheResults) {
  QApplication::setActiveWindow(window.get());
  QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(window->tbFind->isVisible());
  ASSERT_EQ(QApplication::focusWidget(), window->tbFind->txtFind);
  QTest::keyClicks(window->tbFind->txtFind, "live");
  QTest::keyClick(window->tbFind->txtFind, Qt::Key_Return);  // before the answer came
  QWidget* results = window->lvListView->details();
  EXPECT_EQ(QApplication::focusWidget(), results) << "the list itself, not its container";
  ASSERT_TRUE(window->tbFind->WaitForAnswer(20000));
  ASSERT_EQ(ListTexts(), (Strings{"Live", "Song B", "song a"}));
  EXPECT_EQ(window->lvListView->SelectedRow(), 0) << "the first result is chosen once it is there";

  const auto focusedName = [results] {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(results);
    QAccessibleInterface* focused = list ? list->focusChild() : nullptr;
    return focused ? focused->text(QAccessible::Name).toStdString() : std::string("(none)");
  };
  QTest::keyClick(results, Qt::Key_Down);
  QTest::keyClick(results, Qt::Key_Down);
  EXPECT_EQ(window->lvListView->SelectedRow(), 2);
  EXPECT_EQ(focusedName(), "song a");

  QTest::keyClick(results, Qt::Key_Escape);
  EXPECT_EQ(QApplication::focusWidget(), window->tbFind->txtFind) << "Esc in the results: back to the box";
  EXPECT_TRUE(window->tbFind->isVisible());
  QTest::keyClick(window->tbFind->txtFind, Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), results);
  EXPECT_EQ(window->lvListView->SelectedRow(), 2) << "the row chosen before stays chosen";
  QTest::keyClick(results, Qt::Key_Up);
  QTest::keyClick(results, Qt::Key_Up);
  EXPECT_EQ(focusedName(), "Live");
  QTest::keyClick(results, Qt::Key_Return);
  EXPECT_EQ(window->tvTreeView->currentItem()->text(0), "Live") << "the album opens";
  EXPECT_EQ(ListTexts(), (Strings{"song a", "Song B"}));

  // In the icon views the same keys reach the rows.
  window->mnuViewListMode_Click(TrackListView::kSmallIcons);
  window->lvListView->setFocus();
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(window->lvListView->icons()));
}

TEST_F(FindWindowTest, KeysTypedIntoTheFieldSearchAfterAPause) {
  window->mnuEditFind->trigger();
  for (const QString letter : {"o", "u", "t"}) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, letter);
    QApplication::sendEvent(window->tbFind->txtFind, &press);
  }
  EXPECT_EQ(window->tbFind->txtFind->text(), "out");
  QElapsedTimer pause;
  pause.start();
  while (pause.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(window->tbFind->WaitForAnswer(20000));
  EXPECT_EQ(ListTexts(), Strings{"A Blues Outro"});
}

TEST_F(FindWindowTest, AFoundFolderOpensAndFoundTracksCanBeDeleted) {
  window->mnuEditFind->trigger();
  Type("live");
  ASSERT_EQ(ListTexts(), (Strings{"Live", "Song B", "song a"})) << "the album, and its tracks by its title";
  window->lvListView->SelectRow(0);
  window->browser().lvListView_DblClick();
  EXPECT_EQ(window->tvTreeView->currentItem()->text(0), "Live");
  EXPECT_EQ(ListTexts(), (Strings{"song a", "Song B"})) << "the album is shown";

  Type("song");
  ASSERT_EQ(ListTexts(), (Strings{"Song B", "song a"}));
  window->lvListView->SelectRow(1);
  window->lvListView->view()->setFocus();
  dialogs.AnswerMessage(platform::MsgAnswer::kYes);
  window->mnuEditDelete->trigger();
  EXPECT_EQ(ListTexts(), Strings{"Song B"});
  EXPECT_EQ(test::QueryText(path, "SELECT count(*) FROM Track WHERE TrackID = 3"), "0");
  Type("song");
  EXPECT_EQ(ListTexts(), Strings{"Song B"}) << "a deleted track is not found again";

  // A track renamed in the window is found by its new title at once.
  window->lvListView->SelectRow(0);
  ASSERT_TRUE(window->browser().lvListView_AfterLabelEdit(0, "Zebra"))
      << (dialogs.shown().empty() ? std::string() : dialogs.shown().back().text);
  Type("zebra");
  EXPECT_EQ(ListTexts(), Strings{"Zebra"});
}

TEST_F(FindWindowTest, TheToolbarButtonOpensTheBarAndTheIndexIsBuiltMeanwhile) {
  window->tbToolBar_ButtonClick("Find");
  EXPECT_TRUE(window->tbFind->isVisible());
  Type("outro");
  EXPECT_EQ(ListTexts(), Strings{"A Blues Outro"});
  // The worker lays the structures out and indexes in the background: up to
  // 20 s of real time on a busy machine (processEvents returns at once when
  // nothing is pending, so the wait is timed, not counted).
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 20000 && test::QueryText(path, "SELECT sum(Tracks) FROM TrackwiseFindTrackRun") != "8") {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  EXPECT_EQ(test::QueryText(path, "SELECT sum(Tracks) FROM TrackwiseFindTrackRun"), "8");
  EXPECT_EQ(test::QueryText(path, "SELECT count(*) FROM Track"), "8") << "the table keeps its rows";
}

}  // namespace
}  // namespace trackwise::browser
