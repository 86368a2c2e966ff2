#include "app/frm_main.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QTimer>

#include "app/frm_about.h"
#include "app/icons.h"

namespace trackwise::app {

frmMain::frmMain(platform::Dialogs& dialogs, QWidget* parent) : QMainWindow(parent), dialogs_(dialogs) {
  setObjectName("frmMain");
  setWindowTitle(" Trackwise");
  setAccessibleName("Trackwise");
  setWindowIcon(AppIcon());
  current_.DatabasePath = "Music Collection.mdb";
  CreateMenus();
}

frmMain::~frmMain() = default;

void frmMain::CreateMenus() {
  mnuFile = menuBar()->addMenu("&File");
  mnuFile->setObjectName("mnuFile");
  mnuFileExit = mnuFile->addAction("E&xit", this, &frmMain::mnuFileExit_Click);
  mnuFileExit->setObjectName("mnuFileExit");

  mnuHelp = menuBar()->addMenu("&Help");
  mnuHelp->setObjectName("mnuHelp");
  mnuHelpAbout = mnuHelp->addAction("&About Trackwise...", this, &frmMain::mnuHelpAbout_Click);
  mnuHelpAbout->setObjectName("mnuHelpAbout");
}

void frmMain::Form_Load() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  firstActivate_ = true;
}

bool frmMain::event(QEvent* event) {
  // The first activation also runs when the window is first shown, since a
  // desktop without a window manager never activates it.
  if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) {
    if (firstActivate_) QTimer::singleShot(0, this, &frmMain::Form_Activate);
  }
  return QMainWindow::event(event);
}

void frmMain::Form_Activate() {
  if (!firstActivate_) return;
  firstActivate_ = false;
  catalogue::LoadDatabase(current_, *this);
  QApplication::restoreOverrideCursor();
}

void frmMain::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void frmMain::AddMRU(const std::string&) {}

void frmMain::SaveDatabaseSetting(const std::string&) {}

void frmMain::ShowInFront() {
  if (isMinimized()) showNormal();
  show();
  raise();
  activateWindow();
}

void frmMain::mnuFileExit_Click() { close(); }

void frmMain::mnuHelpAbout_Click() {
  frmAbout about(this);
  about.exec();
}

}  // namespace trackwise::app
