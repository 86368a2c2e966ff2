// " Convert catalogue": a catalogue of the Windows version as a new
// catalogue. It lists the Windows folders its tracks are in (drive and top
// folder, with their track counts) and lets the user choose the directory
// each is in now; OK asks for the new catalogue's name, converts, and says
// what came over. Folders left without a directory keep their Windows paths.
#pragma once

#include <QDialog>
#include <array>
#include <optional>
#include <string>

#include "catalogue/jet_catalogue.h"
#include "platform/dialogs.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace trackwise::app {

class frmConvert : public QDialog {
  Q_OBJECT
 public:
  // With `partial`, the tables of a damaged file are converted as far as
  // they could be read (the user asked for it).
  frmConvert(const std::string& jetPath, std::array<catalogue::JetTable, 4> tables, platform::Dialogs& dialogs,
             QWidget* owner, bool partial = false);

  QLabel* lblFolders;
  QTreeWidget* lstFolders;  // "Windows folder", "Tracks", "Directory now"
  QPushButton* cmdChoose;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

  // Chooses the directory of the current folder.
  void cmdChoose_Click();
  void cmdOK_Click();
  // The new catalogue, once converted.
  const std::optional<std::string>& converted() const { return converted_; }

 private:
  std::string jetPath_;
  std::array<catalogue::JetTable, 4> tables_;
  platform::Dialogs& dialogs_;
  std::optional<std::string> converted_;
  bool partial_ = false;
};

// Reads the Jet file (off the window's thread, with a progress window and
// Cancel) and runs the dialog over `owner`: the new catalogue's path, or
// nothing when the file cannot be read (said in one message) or the user
// cancelled. A damaged file whose tables give fewer rows than they declare
// is converted only when the user says so.
std::optional<std::string> ConvertJetFile(const std::string& jetPath, platform::Dialogs& dialogs, QWidget* owner);

}  // namespace trackwise::app
