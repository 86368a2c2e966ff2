/*
 * Checks that the about dialog shows its title, version line, description and icon, that a screen
 * reader gets the same text, and that OK closes it as accepted.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/frm_about.h"

namespace trackwise::app {
namespace {

TEST(AboutWindow, ShowsTheVersionLineAndClosesWithOK) {
  frmAbout about(nullptr);
  EXPECT_EQ(about.windowTitle(), " About Trackwise");
  EXPECT_EQ(about.lblTitle->text(), "Trackwise  -  Version 1.1.8");
  EXPECT_FALSE(about.lblDescription->text().isEmpty());
  EXPECT_FALSE(about.picIcon->pixmap().isNull());
  // What the dialog shows is what a screen reader reads.
  for (QLabel* label : {about.lblTitle, about.lblDescription}) {
    EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), label->text());
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&about)->text(QAccessible::Name), " About Trackwise");
  // Queued with zero delay so the click runs inside exec's own event loop; without it exec would
  // wait for ever.
  QTimer::singleShot(0, about.cmdOK, &QPushButton::click);
  EXPECT_EQ(about.exec(), QDialog::Accepted);
}

}  // namespace
}  // namespace trackwise::app
