// The import dialog " Import data": a directory, how its levels map onto
// categories, artists and albums, optional defaults from the catalogue, and
// the Import button that walks the directory. The window stays painted and
// shows its progress while an import runs.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <array>
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "import/catalogue_import.h"
#include "import/import_walk.h"
#include "platform/dialogs.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace trackwise::import {

class DirectoryTree;

class frmImport : public QDialog {
  Q_OBJECT
 public:
  // Imports into `catalogue` (none: nothing can be imported); new folders
  // and messages go to `sink`. With `extendedReading` files are read with
  // their ID3v2/APE tags and VBR headers, and structure 5 ("From tags") can
  // be chosen; with `allFormats` (which reads that way) the files of every
  // format the extended reader knows are imported too. The directory list
  // starts at `startDirectory` when it is one, else at the working directory.
  frmImport(catalogue::Catalogue* catalogue, ImportSink& sink, platform::Dialogs& dialogs, QWidget* owner,
            bool extendedReading = false, bool allFormats = false,
            const std::optional<std::string>& startDirectory = std::nullopt);

  QComboBox* Drive1;
  DirectoryTree* Dir1;
  QCheckBox* SubDirs;
  QGroupBox* OptionFrame;
  std::array<QRadioButton*, 6> Structure{};  // indexes 1 to 5
  QComboBox* ComboCategory;
  QComboBox* ComboArtist;
  QComboBox* ComboAlbum;
  QPushButton* cmdImport;
  QPushButton* cmdCancel;
  QLabel* lblProgress;
  // Beside the category box when the catalogue has no category: what the
  // structures that need one are missing, and a way to make one there.
  QLabel* lblNoCategory;
  QPushButton* cmdNewCategory;

  // The structure chosen by clicking an option; 0 until one is clicked.
  int ImportStructure() const { return importStructure_; }
  // The directory chosen in the list, as bytes; nothing when none is.
  std::optional<std::string> DirectoryPath() const;
  // Shows the volume of `path` and chooses `path` in the list (the nearest
  // directory above it when it cannot be reached).
  void SetDirectoryPath(const std::string& path);

  void FillCategoryList();
  void FillArtistList();
  void FillAlbumList();
  void Structure_Click(int index);
  // Asks for a name and adds a category, chosen at once as the default.
  void cmdNewCategory_Click();
  void Drive1_Change();
  void cmdImport_Click();
  void cmdCancel_Click();

  const ImportProgress& lastProgress() const { return progress_; }

 protected:
  // The dialog does not close while an import runs.
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The identifier of the folder a default box has chosen (none: nothing).
  static std::optional<catalogue::Value> SelectedId(const QComboBox* combo);
  // Lists a folder: its name, with its identifier as the item's data.
  static void AddFolderItem(QComboBox* combo, const catalogue::Value& name, const catalogue::Value& id);
  void ShowProgress(const ImportProgress& progress, bool force);

  catalogue::Catalogue* catalogue_;
  ImportSink& sink_;
  platform::Dialogs& dialogs_;
  bool extendedReading_;
  bool allFormats_;
  int importStructure_ = 0;
  bool artistsListed_ = false;
  int driveIndex_ = -1;
  bool importing_ = false;
  bool holdInput_ = false;  // right after a run: input held back during it is dropped
  QElapsedTimer sinceShown_;  // progress is redrawn at most every 50 ms
  ImportProgress progress_;
};

}  // namespace trackwise::import
