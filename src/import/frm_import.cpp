#include "import/frm_import.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace trackwise::import {

namespace {

constexpr int kIdRole = Qt::UserRole + 1;

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The mounted volume that holds `path`, as the drive list names it.
QString VolumeOf(const QString& path) { return QStorageInfo(path).rootPath(); }

}  // namespace

frmImport::frmImport(catalogue::Catalogue* catalogue, ImportSink& sink, platform::Dialogs& dialogs, QWidget* owner)
    : QDialog(owner), catalogue_(catalogue), sink_(sink), dialogs_(dialogs) {
  setObjectName("frmImport");
  setWindowTitle(" Import data");
  setAccessibleName("Import data");
  setModal(true);

  Drive1 = new QComboBox(this);
  Drive1->setObjectName("Drive1");
  Drive1->setAccessibleName("Drive");
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (volume.isValid() && volume.isReady()) Drive1->addItem(volume.rootPath());
  }
  directories_ = new QFileSystemModel(this);
  directories_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  directories_->setReadOnly(true);
  Dir1 = new QTreeView(this);
  Dir1->setObjectName("Dir1");
  Dir1->setAccessibleName("Directory");
  Dir1->setModel(directories_);
  for (int column = 1; column < directories_->columnCount(); ++column) Dir1->hideColumn(column);
  Dir1->setHeaderHidden(true);
  Dir1->setMinimumSize(280, 240);

  SubDirs = new QCheckBox("Include sub-dirs", this);
  SubDirs->setObjectName("SubDirs");
  SubDirs->setAccessibleName("Include sub-dirs");
  SubDirs->setEnabled(false);

  OptionFrame = new QGroupBox("Import directory structure:", this);
  OptionFrame->setObjectName("OptionFrame");
  OptionFrame->setAccessibleName("Import directory structure:");
  OptionFrame->setToolTip("Select how to import directory structure/files");
  auto* options = new QVBoxLayout(OptionFrame);
  const std::pair<const char*, const char*> structures[] = {
      {".\\Category\\Artist\\Album\\", "Import categories, artists, albums and tracks"},
      {".\\Artist\\Album\\", "Import artists, albums and tracks"},
      {".\\Album\\", "Import albums and tracks"},
      {"None", "Only import tracks"}};
  for (int index = 1; index <= 4; ++index) {
    Structure[index] = new QRadioButton(structures[index - 1].first, OptionFrame);
    Structure[index]->setObjectName(QStringLiteral("Structure%1").arg(index));
    Structure[index]->setAccessibleName(structures[index - 1].first);
    Structure[index]->setToolTip(structures[index - 1].second);
    options->addWidget(Structure[index]);
    connect(Structure[index], &QRadioButton::clicked, this, [this, index] { Structure_Click(index); });
  }

  auto combo = [this](QComboBox*& box, const char* name, const char* label) {
    box = new QComboBox(this);
    box->setObjectName(name);
    box->setAccessibleName(label);
    box->setMinimumWidth(200);
    return new QLabel(label, this);
  };
  QLabel* categoryLabel = combo(ComboCategory, "ComboCategory", "Default Category:");
  QLabel* artistLabel = combo(ComboArtist, "ComboArtist", "Default Artist:");
  QLabel* albumLabel = combo(ComboAlbum, "ComboAlbum", "Default Album:");
  categoryLabel->setBuddy(ComboCategory);
  artistLabel->setBuddy(ComboArtist);
  albumLabel->setBuddy(ComboAlbum);

  cmdImport = new QPushButton("&Import!", this);
  cmdImport->setObjectName("cmdImport");
  cmdImport->setAccessibleName("Import!");
  cmdCancel = new QPushButton("&Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  cmdCancel->setAccessibleName("Cancel");
  lblProgress = new QLabel(this);
  lblProgress->setObjectName("lblProgress");
  lblProgress->setAccessibleName("Progress");
  lblProgress->setWordWrap(true);
  lblProgress->setMinimumWidth(280);

  auto* grid = new QGridLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(Drive1);
  left->addWidget(Dir1, 1);
  left->addWidget(SubDirs);
  grid->addLayout(left, 0, 0, 8, 1);
  grid->addWidget(OptionFrame, 0, 1, 1, 2);
  grid->addWidget(categoryLabel, 1, 1);
  grid->addWidget(ComboCategory, 1, 2);
  grid->addWidget(artistLabel, 2, 1);
  grid->addWidget(ComboArtist, 2, 2);
  grid->addWidget(albumLabel, 3, 1);
  grid->addWidget(ComboAlbum, 3, 2);
  grid->addWidget(cmdImport, 5, 1);
  grid->addWidget(cmdCancel, 5, 2);
  grid->addWidget(lblProgress, 8, 0, 1, 3);

  connect(Drive1, &QComboBox::activated, this, &frmImport::Drive1_Change);
  // The list fills in the background: keep the chosen directory in view.
  connect(directories_, &QFileSystemModel::directoryLoaded, this,
          [this] { Dir1->scrollTo(Dir1->currentIndex()); });
  connect(ComboCategory, &QComboBox::activated, this, &frmImport::FillArtistList);
  connect(ComboArtist, &QComboBox::activated, this, &frmImport::FillAlbumList);
  connect(cmdImport, &QPushButton::clicked, this, &frmImport::cmdImport_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmImport::cmdCancel_Click);

  // The current drive and directory.
  SetDirectoryPath(QDir::currentPath());
  FillCategoryList();
}

QString frmImport::DirectoryPath() const { return directories_->filePath(Dir1->currentIndex()); }

void frmImport::SetDirectoryPath(const QString& path) {
  const QString volume = VolumeOf(path);
  driveIndex_ = Drive1->findText(volume);
  Drive1->setCurrentIndex(driveIndex_);
  directories_->setRootPath(volume);
  Dir1->setRootIndex(directories_->index(volume));
  const QModelIndex index = directories_->index(path);
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) Dir1->expand(up);
  Dir1->setCurrentIndex(index);
  Dir1->scrollTo(index);
}

std::int64_t frmImport::SelectedId(const QComboBox* combo) {
  return combo->currentIndex() < 0 ? -1 : combo->currentData(kIdRole).toLongLong();
}

void frmImport::FillCategoryList() {
  ComboCategory->clear();
  ComboArtist->clear();
  ComboAlbum->clear();
  artistsListed_ = false;
  if (!catalogue_) return;
  catalogue::Recordset& categories = catalogue_->rsCategorySorted();
  for (categories.MoveFirst(); !categories.IsEOF(); categories.MoveNext()) {
    ComboCategory->addItem(Q(categories.Field("CategoryName").ToText()));
    ComboCategory->setItemData(ComboCategory->count() - 1,
                               static_cast<qlonglong>(categories.Field("CategoryID").ToInt()), kIdRole);
  }
  ComboCategory->setCurrentIndex(ComboCategory->count() > 0 ? 0 : -1);
  FillArtistList();
}

void frmImport::FillArtistList() {
  if (ComboCategory->currentIndex() < 0 || !catalogue_) return;
  ComboArtist->clear();
  ComboAlbum->clear();
  artistsListed_ = false;
  catalogue::Recordset& artists = catalogue_->rsArtistSorted();
  const catalogue::Criterion criterion("CategoryID", SelectedId(ComboCategory));
  for (bool found = artists.FindFirst(criterion); found; found = artists.FindNext(criterion)) {
    ComboArtist->addItem(Q(artists.Field("ArtistName").ToText()));
    ComboArtist->setItemData(ComboArtist->count() - 1, static_cast<qlonglong>(artists.Field("ArtistID").ToInt()),
                             kIdRole);
    artistsListed_ = true;
  }
  ComboArtist->setCurrentIndex(artistsListed_ ? 0 : -1);
  FillAlbumList();
}

void frmImport::FillAlbumList() {
  ComboAlbum->clear();
  if (!artistsListed_ || !catalogue_) return;
  catalogue::Recordset& albums = catalogue_->rsAlbumSorted();
  const catalogue::Criterion criterion("ArtistID", SelectedId(ComboArtist));
  for (bool found = albums.FindFirst(criterion); found; found = albums.FindNext(criterion)) {
    ComboAlbum->addItem(Q(albums.Field("AlbumTitle").ToText()));
    ComboAlbum->setItemData(ComboAlbum->count() - 1, static_cast<qlonglong>(albums.Field("AlbumID").ToInt()),
                            kIdRole);
  }
  ComboAlbum->setCurrentIndex(ComboAlbum->count() > 0 ? 0 : -1);
}

void frmImport::Structure_Click(int index) {
  importStructure_ = index;
  Structure[index]->setChecked(true);
  ComboCategory->setEnabled(index >= 2);
  ComboArtist->setEnabled(index >= 3);
  ComboAlbum->setEnabled(index == 4);
  SubDirs->setEnabled(index == 4);
}

void frmImport::Drive1_Change() {
  const QString root = Drive1->currentText();
  const QDir drive(root);
  if (!drive.exists() || !drive.isReadable()) {
    dialogs_.ShowMessage("Unable to access drive " + root.toStdString());
    Drive1->setCurrentIndex(driveIndex_);
    return;
  }
  // The drive's current directory: where the program runs, when it is on
  // that drive, else its root.
  const QString current = QDir::currentPath();
  SetDirectoryPath(VolumeOf(current) == root ? current : root);
}

void frmImport::ShowProgress(const ImportProgress& progress, bool force) {
  progress_ = progress;
  if (!force && sinceShown_.isValid() && sinceShown_.elapsed() < 50) return;
  sinceShown_.start();
  QString counts = QStringLiteral("%1 files seen, %2 tracks added, %3 already catalogued")
                       .arg(progress.filesSeen)
                       .arg(progress.tracksAdded)
                       .arg(progress.tracksSkipped);
  if (progress.NotImportedCount() > 0) counts += QStringLiteral(", %1 not imported").arg(progress.NotImportedCount());
  lblProgress->setText(counts + "\n" + QFile::decodeName(QByteArray::fromStdString(progress.currentDirectory)));
  // Keep the window painted; the buttons are disabled and input waits.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void frmImport::cmdImport_Click() {
  cmdImport->setEnabled(false);
  cmdCancel->setEnabled(false);
  std::string path = QFile::encodeName(DirectoryPath()).toStdString();
  if (path.empty() || path.back() != '/') path += '/';

  const std::int64_t category = SelectedId(ComboCategory);
  const std::int64_t artist = SelectedId(ComboArtist);
  const std::int64_t album = artist < 0 ? -1 : SelectedId(ComboAlbum);
  const int structure = importStructure_;
  const char* captions[] = {nullptr, " Importing categories...", " Importing artists...", " Importing albums...",
                            " Importing tracks..."};
  if (structure >= 1 && structure <= 4) {
    setWindowTitle(captions[structure]);
    if (structure > 1 && category < 0) {
      dialogs_.ShowMessage("Must fill in a Category!");
    } else if (!catalogue_) {
      dialogs_.ShowMessage("No catalogue is open: open one before importing.");
    } else {
      importing_ = true;
      ImportWalker walker(*catalogue_, sink_, [this](const ImportProgress& p) { ShowProgress(p, false); });
      walker.Run(structure, path, category, artist, album, structure == 4 && SubDirs->isChecked());
      ShowProgress(walker.progress(), true);
      // Input that arrived during the run reaches the disabled buttons now
      // and goes nowhere: a click made while importing starts nothing.
      QApplication::processEvents();
      importing_ = false;
      if (const std::string problems = ImportProblems(walker.progress()); !problems.empty()) {
        dialogs_.ShowMessage(problems, platform::MsgButtons::kOk, platform::MsgIcon::kExclamation);
      }
    }
  }
  cmdImport->setEnabled(true);
  cmdCancel->setEnabled(true);
  setWindowTitle(" Import completed");
}

void frmImport::cmdCancel_Click() { reject(); }

void frmImport::reject() {
  if (!importing_) QDialog::reject();
}

}  // namespace trackwise::import
