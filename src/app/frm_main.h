// The main window: owns the current catalogue and runs the program's life
// cycle (load, first activation, unload).
#pragma once

#include <QMainWindow>

#include "catalogue/load_database.h"
#include "platform/dialogs.h"

class QAction;
class QMenu;

namespace trackwise::app {

class frmMain : public QMainWindow, public catalogue::CatalogueHost {
  Q_OBJECT
 public:
  explicit frmMain(platform::Dialogs& dialogs, QWidget* parent = nullptr);
  ~frmMain() override;

  // Runs the load handler (layout) once, before the window is first shown.
  void Form_Load();

  catalogue::CurrentCatalogue& current() { return current_; }
  platform::Dialogs& dialogs() { return dialogs_; }

  // CatalogueHost
  void SetCaption(const std::string& caption) override;
  void AddMRU(const std::string& path) override;
  void SaveDatabaseSetting(const std::string& path) override;

  // Brings the window to the front, restored if it was minimized.
  void ShowInFront();

  QMenu* mnuFile = nullptr;
  QAction* mnuFileExit = nullptr;
  QMenu* mnuHelp = nullptr;
  QAction* mnuHelpAbout = nullptr;

 public slots:
  void Form_Activate();
  void mnuFileExit_Click();
  void mnuHelpAbout_Click();

 protected:
  bool event(QEvent* event) override;

 private:
  void CreateMenus();

  platform::Dialogs& dialogs_;
  catalogue::CurrentCatalogue current_;
  bool firstActivate_ = false;
};

}  // namespace trackwise::app
