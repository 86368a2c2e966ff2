// The Edit menu's commands on the catalogue's contents, acting on the pane
// that has the keyboard focus: Delete (a folder with everything below it
// after a question, or the selected tracks without one), Rename (starts the
// label edit) and Insert (the dialog " Select new item").
#pragma once

#include <QObject>

#include "browser/browser.h"

class QWidget;

namespace trackwise::browser {

class EditCommands : public QObject {
  Q_OBJECT
 public:
  enum class Pane { kTree, kList, kOther };

  // `window` is the main window: the focus is looked up in it, and the
  // Insert dialog is shown over it.
  EditCommands(Browser& browser, BrowserHost& host, QWidget* window, QObject* parent = nullptr);

  void mnuEditDelete_Click();
  void mnuEditInsert_Click();
  void mnuEditRename_Click();

  // The pane that has (or last had) the keyboard focus in the window.
  Pane FocusedPane() const;

 private:
  void DeleteFolder();
  void DeleteTracks();

  Browser& browser_;
  BrowserHost& host_;
  QWidget* window_;
};

}  // namespace trackwise::browser
