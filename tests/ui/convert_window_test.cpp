// The window with catalogues of the Windows version and moved music: a Jet
// file opened is offered for conversion through the conversion dialog, and
// File, "&Relocate music..." moves the tracks' directories.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "app/frm_convert.h"
#include "app/frm_main.h"
#include "browser/folder_tree.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings_store.h"
#include "support/catalogue_fixture.h"
#include "support/play_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::app {
namespace {

using platform::MsgAnswer;
using Kind = platform::ScriptedDialogs::Shown::Kind;

class ConvertWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CreateCatalogue(path);
    test::ExecSql(path, test::kPlayFixture);
    // The settings name the test catalogue, so Form_Load opens it as the current one.
    store.Write("General", "Database", path);
    // Tests work on a copy, so the shared test data file is never altered.
    std::filesystem::copy_file(std::string(TRACKWISE_TEST_DATA) + "/jet/small.mdb", jet);
    window = std::make_unique<frmMain>(dialogs, store);
    window->setEndProgram([] {});
    window->Form_Load();
    window->Form_Activate();
    window->show();
    QApplication::processEvents();
    // Dialogs shown while loading are dropped, so each test counts only its own.
    dialogs.Clear();
  }
  // The conversion dialog, answered by `answer` once it shows (the Jet file
  // is read first, off the window's thread).
  void AnswerConvert(std::function<void(frmConvert&)> answer) {
    // Returns true only for the conversion dialog, so a progress dialog shown while the file is
    // read keeps the poll going.
    AnswerWhenShown([answer](QWidget* modal) {
      auto* dialog = qobject_cast<frmConvert*>(modal);
      if (dialog) answer(*dialog);
      return dialog != nullptr;
    });
  }
  // Calls `answer` with the active modal window until it says it was the
  // one it waited for (for 20 seconds at most).
  void AnswerWhenShown(std::function<bool(QWidget*)> answer) {
    // Parented to the window so it goes away with it. It keeps firing while a modal dialog runs
    // its own event loop.
    auto* poll = new QTimer(window.get());
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, waited] {
      QWidget* modal = QApplication::activeModalWidget();
      // Stops once the awaited window is answered or after 20000 ms, whichever comes first; any
      // other modal window is left alone.
      if ((modal && answer(modal)) || waited->elapsed() > 20000) poll->deleteLater();
    });
    poll->start(10);
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& shown : dialogs.shown()) {
      // Only message boxes are kept; file, directory and text prompts are left out.
      if (shown.kind == Kind::kMessage) texts.push_back(shown.text);
    }
    return texts;
  }

  test::TempDir dir;
  std::string path = dir.File("Music Collection.mdb");
  std::string jet = dir.File("Windows.mdb");
  platform::ScriptedDialogs dialogs;
  platform::MemorySettingsStore store;
  std::unique_ptr<frmMain> window;
};

TEST_F(ConvertWindowTest, AJetFileOpenedIsConvertedWithTheDirectoriesChosenAndOpened) {
  const std::string before = test::ReadFile(jet);
  const std::string music = dir.File("Music");
  std::filesystem::create_directories(music + "/Rock/The Night Owls/First Flight");
  test::WriteFile(music + "/Rock/The Night Owls/First Flight/01 - Intro.mp3", "ID3");
  const std::string converted = dir.File("Converted.mdb");

  // Answers are used up in the order the window asks for them.
  dialogs.AnswerFile(jet);                 // File, Open
  dialogs.AnswerMessage(MsgAnswer::kYes);  // convert it
  dialogs.AnswerFile(music);               // the directory of D:\MP3\ now
  dialogs.AnswerFile(converted);           // the new catalogue's name
  AnswerConvert([&](frmConvert& convert) {
    auto* folders = convert.findChild<QTreeWidget*>("lstFolders");
    ASSERT_NE(folders, nullptr);
    const auto found = folders->findItems("D:\\MP3\\", Qt::MatchExactly, 0);
    ASSERT_EQ(found.size(), 1);
    // The folder list shows each stored directory with its track count in column 1, and the
    // directory chosen for it in column 2.
    EXPECT_EQ(found[0]->text(1), "31") << "its tracks";
    folders->setCurrentItem(found[0]);
    convert.findChild<QPushButton*>("cmdChoose")->click();
    EXPECT_EQ(found[0]->text(2).toStdString(), music);
    convert.findChild<QPushButton*>("cmdOK")->click();
  });
  // The trigger runs the whole chain: open, question, directory and name prompts, the conversion
  // dialog, then the summary.
  window->mnuFileOpen->trigger();

  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "This catalogue was made by the Windows version of Trackwise. Convert it to a new catalogue?");
  // Of 40 tracks, only the one file created above is found on disk.
  EXPECT_NE(messages[1].find("tracks: 40"), std::string::npos) << messages[1];
  EXPECT_NE(messages[1].find("of which 1 exist"), std::string::npos) << messages[1];
  EXPECT_EQ(dialogs.shown()[2].kind, Kind::kDirectory);
  EXPECT_EQ(dialogs.shown()[3].kind, Kind::kSaveFile);
  // The proposed name is the source's name followed by " (converted)", in the same directory.
  EXPECT_EQ(dialogs.shown()[3].options.fileName, dir.File("Windows (converted).mdb")) << "proposed beside it";
  EXPECT_EQ(window->current().DatabasePath, converted);
  EXPECT_NE(window->windowTitle().toStdString().find("Converted.mdb"), std::string::npos);
  EXPECT_EQ(window->tvTreeView->topLevelItemCount(), 3) << "its categories";
  // The stored path is rewritten under the chosen directory with forward slashes.
  EXPECT_EQ(test::QueryText(converted, "SELECT TrackDirectory FROM Track WHERE TrackID = 1"),
            music + "/Rock/The Night Owls/First Flight/");
  EXPECT_EQ(test::ReadFile(jet), before) << "the Jet file is never changed";
}

// A folder left unmapped at the conversion is offered by Relocate and moved
// there, the rest of each path following with slashes.
TEST_F(ConvertWindowTest, RelocateOffersAndMovesTheWindowsFoldersAConversionLeft) {
  const std::string converted = dir.File("Converted.mdb");
  dialogs.AnswerFile(jet);
  dialogs.AnswerMessage(MsgAnswer::kYes);
  // Music is chosen only for D:\MP3\, so the other stored folders stay unmapped.
  dialogs.AnswerFile(dir.File("Music"));
  dialogs.AnswerFile(converted);
  AnswerConvert([](frmConvert& convert) {
    auto* folders = convert.findChild<QTreeWidget*>("lstFolders");
    folders->setCurrentItem(folders->findItems("D:\\MP3\\", Qt::MatchExactly, 0)[0]);
    convert.findChild<QPushButton*>("cmdChoose")->click();
    convert.findChild<QPushButton*>("cmdOK")->click();
  });
  window->mnuFileOpen->trigger();
  ASSERT_EQ(window->current().DatabasePath, converted);
  dialogs.Clear();

  const std::string musique = dir.File("Musique");
  // Given without a trailing backslash; the suggestion below shows the folder as stored, with one.
  dialogs.AnswerText("E:\\Musique");
  dialogs.AnswerFile(musique);
  window->mnuFileRelocate->trigger();
  ASSERT_GE(dialogs.shown().size(), 1u);
  const auto& asked = dialogs.shown()[0];
  EXPECT_EQ(asked.kind, Kind::kText);
  EXPECT_EQ(asked.suggestions, std::vector<std::string>{"E:\\Musique\\"});
  EXPECT_NE(asked.text.find("E:\\Musique\\ (9 tracks)"), std::string::npos) << asked.text;
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  // None of the 9 moved files exist, since no files were created under Musique.
  EXPECT_EQ(messages[0], "Tracks moved: 9, of which 0 exist at their new place.\n");
  // 6 of them land under the accented folder, every backslash now a slash.
  EXPECT_EQ(test::QueryText(converted, "SELECT count(*) FROM Track WHERE TrackDirectory = '" + musique +
                                           "/Café Chanson/Émilie Dubé/Été indien/'"),
            "6");
}

// A damaged file is converted only when the user says so, and then as far
// as it could be read.
TEST_F(ConvertWindowTest, ADamagedFileIsConvertedOnlyWhenTheUserSaysSo) {
  std::string bytes = test::ReadFile(jet);
  bytes.replace(47 * 4096, 4096, std::string(4096, '\0'));  // a page of the Track table
  test::WriteFile(jet, bytes);
  const std::string converted = dir.File("Converted.mdb");
  // Runs twice on the same damaged file, first declining the partial conversion, then accepting
  // it.
  for (const MsgAnswer partial : {MsgAnswer::kNo, MsgAnswer::kYes}) {
    dialogs.Clear();
    dialogs.AnswerFile(jet);
    dialogs.AnswerMessage(MsgAnswer::kYes);  // convert it
    // This answers the question that follows the damage report, the second message.
    dialogs.AnswerMessage(partial);          // what could be read
    if (partial == MsgAnswer::kYes) {
      dialogs.AnswerFile(converted);
      // The conversion dialog is reached only when the partial read is accepted.
      AnswerConvert([](frmConvert& convert) { convert.findChild<QPushButton*>("cmdOK")->click(); });
    }
    window->mnuFileOpen->trigger();
    const auto messages = Messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_NE(messages[1].find("of the table Track, 8 of its 40 rows could be read"), std::string::npos)
        << messages[1];
    if (partial == MsgAnswer::kNo) {
      EXPECT_EQ(messages.size(), 2u);
      EXPECT_FALSE(std::filesystem::exists(converted));
      // Declining leaves no new file and keeps the catalogue opened in SetUp.
      EXPECT_EQ(window->current().DatabasePath, path);
    } else {
      ASSERT_EQ(messages.size(), 3u);
      // Only the 8 readable rows are converted.
      EXPECT_NE(messages[2].find("tracks: 8."), std::string::npos) << messages[2];
      EXPECT_NE(messages[2].find("The rest is converted."), std::string::npos) << messages[2];
      EXPECT_EQ(window->current().DatabasePath, converted);
    }
  }
}

// A file that keeps the reader busy: the window goes on, and Cancel ends
// the waiting at once.
TEST_F(ConvertWindowTest, ReadingAJetFileCanBeCancelled) {
  const std::string loops = dir.File("loops.mdb");
  std::filesystem::copy_file(std::string(TRACKWISE_TEST_DATA) + "/jet/damaged/loops.mdb", loops);
  dialogs.AnswerFile(loops);
  dialogs.AnswerMessage(MsgAnswer::kYes);
  bool cancelled = false;
  AnswerWhenShown([&cancelled](QWidget* modal) {
    auto* progress = qobject_cast<QProgressDialog*>(modal);
    if (progress) {
      // As the user does: its Cancel button.
      QPushButton* cancel = progress->findChild<QPushButton*>();
      EXPECT_NE(cancel, nullptr);
      // Guarded so that a missing button fails the expectation above instead of crashing.
      if (cancel) cancel->click();
      cancelled = true;
    }
    return progress != nullptr;
  });
  QElapsedTimer took;
  took.start();
  window->mnuFileOpen->trigger();
  EXPECT_TRUE(cancelled);
  EXPECT_LT(took.elapsed(), 5000) << "the reader's own bound is ten seconds";
  EXPECT_EQ(window->current().DatabasePath, path);
  EXPECT_EQ(Messages().size(), 1u) << "only the question";
}

TEST_F(ConvertWindowTest, DecliningTheConversionKeepsTheCatalogueOpenBefore) {
  dialogs.AnswerFile(jet);
  // Declining the question ends the open, and nothing else is asked.
  dialogs.AnswerMessage(MsgAnswer::kNo);
  window->mnuFileOpen->trigger();
  EXPECT_EQ(window->current().DatabasePath, path);
  ASSERT_NE(window->CurrentCatalogue(), nullptr);
  // The open catalogue object still reads the old file; this checks more than the stored path.
  EXPECT_EQ(window->CurrentCatalogue()->path(), path);
  EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(ConvertWindowTest, RelocateMovesTheTracksAndSaysHowMany) {
  const std::string music = dir.File("Music");
  std::filesystem::create_directories(music);
  test::WriteFile(music + "/b.mp3", "ID3");
  // Every track under /m moves to Music, 8 of them, and only b.mp3 exists there.
  dialogs.AnswerText("/m");
  dialogs.AnswerFile(music);
  window->mnuFileRelocate->trigger();
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Tracks moved: 8, of which 1 exist at their new place.\n");
  // Track 2's directory becomes Music with a trailing slash, which is where b.mp3 was written.
  EXPECT_EQ(test::QueryText(path, "SELECT TrackDirectory FROM Track WHERE TrackID = 2"), music + "/");

  dialogs.Clear();
  dialogs.AnswerText("/m");
  // Only the text is answered; the directory prompt gets no answer and counts as cancelled, so
  // nothing moves and no message shows.
  window->mnuFileRelocate->trigger();  // the directory dialog cancelled
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace trackwise::app
