#include <gtest/gtest.h>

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
  for (QWidget* control : {static_cast<QWidget*>(about.picIcon), static_cast<QWidget*>(about.lblTitle),
                           static_cast<QWidget*>(about.lblDescription), static_cast<QWidget*>(about.cmdOK)}) {
    EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
  }
  QTimer::singleShot(0, about.cmdOK, &QPushButton::click);
  EXPECT_EQ(about.exec(), QDialog::Accepted);
}

}  // namespace
}  // namespace trackwise::app
