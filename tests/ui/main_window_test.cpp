/*
 * Checks the main window's caption before and after a catalogue load, and that Help, About opens
 * the about dialog modally over that window. Both tests build the window on scripted dialogs and
 * an in-memory settings store, so no real dialog or settings file is touched.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "app/frm_about.h"
#include "app/frm_main.h"
#include "platform/scripted_dialogs.h"
#include "platform/settings_store.h"
#include "support/catalogue_fixture.h"
#include "support/temp_dir.h"

namespace trackwise::app {
namespace {

TEST(MainWindow, StartsCaptionedAndNamesTheLoadedCatalogue) {
  test::TempDir dir;
  platform::ScriptedDialogs dialogs;
  platform::MemorySettingsStore store;
  frmMain window(dialogs, store);
  EXPECT_EQ(window.windowTitle(), " Trackwise");

  window.current().DatabasePath = dir.File("missing.mdb");
  // A missing file fails the load, yet the caption still reads "Retrieving data" afterwards, so
  // the caption is set when loading begins and a failure leaves it there.
  EXPECT_FALSE(catalogue::LoadDatabase(window.current(), window).ok());
  EXPECT_EQ(window.windowTitle(), " Trackwise - Retrieving data");

  const std::string path = dir.File("Music Collection.mdb");
  test::CreateCatalogue(path);
  window.current().DatabasePath = path;
  ASSERT_TRUE(catalogue::LoadDatabase(window.current(), window).ok());
  EXPECT_EQ(window.windowTitle(), " Trackwise 'Music Collection.mdb'");
  EXPECT_TRUE(dialogs.shown().empty()) << "loading reports nothing";
}

TEST(MainWindow, HelpAboutOpensTheAboutDialogModally) {
  platform::ScriptedDialogs dialogs;
  platform::MemorySettingsStore store;
  frmMain window(dialogs, store);
  bool seen = false;
  // The zero-delay timer fires inside the dialog's modal loop, so it can inspect the active modal
  // widget and close it with OK; an ASSERT that fails there returns from the lambda only.
  QTimer::singleShot(0, [&] {
    auto* about = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
    ASSERT_NE(about, nullptr);
    seen = about->isModal() && about->parentWidget() == &window;
    about->cmdOK->click();
  });
  window.mnuHelpAbout->trigger();
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace trackwise::app
