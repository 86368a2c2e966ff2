// The Edit menu's commands on the catalogue's contents, acting on the pane
// that has the keyboard focus: Delete (a folder with everything below it
// after a question, or the selected tracks without one), Rename (starts the
// label edit) and Insert (the dialog " Select new item"); and Update from
// files, which reads the files of the tree's folder again.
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
  // "Update from files": the tracks of the folder chosen in the tree (of
  // the whole catalogue with `wholeCatalogue`) read again the extended way,
  // their title, number, bitrate and time updated in place, with progress,
  // then one report as trackwise-cli rescan gives it.
  void mnuEditUpdate_Click(bool wholeCatalogue = false);
  // Once the extended reading is switched on: the tracks catalogued so far
  // were read the default way, so updating them all is offered.
  void OfferUpdateForExtendedReading();
  // "&Undo": puts back what the last delete or rename not yet undone took
  // or changed (up to 20 steps back, as long as the catalogue stays open;
  // nothing happens when there is none); says why when the catalogue was
  // changed since by another program.
  void mnuEditUndo_Click();
  // "&Redo": makes the last undone delete or rename again, until a new one
  // is made.
  void mnuEditRedo_Click();
  // Whether there is a delete or rename to undo, or one undone to redo.
  bool CanUndo() const;
  bool CanRedo() const;

  // The pane that has (or last had) the keyboard focus in the window.
  Pane FocusedPane() const;

 private:
  void DeleteFolder();
  void DeleteTracks();
  // After an undo or redo: the reason it was refused, or the views anew.
  void ShowUndoResult(const Status& result);

  Browser& browser_;
  BrowserHost& host_;
  QWidget* window_;
};

}  // namespace trackwise::browser
