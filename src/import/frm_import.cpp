/*
 * Builds the modal import dialog and runs an import from it. The constructor lays out a drive
 * list, a directory tree, five structure options, three default boxes and the buttons, picks a
 * starting directory, then fills the defaults. Filling runs as a cascade: categories, then the
 * chosen category's artists, then the chosen artist's albums. cmdImport_Click checks the choices
 * and runs an ImportWalker to the end on the GUI thread. ShowProgress keeps the window painted
 * while user input waits; afterwards `holdInput_` and the event filter drop that waiting input for
 * a moment, and `importing_` keeps the dialog from closing during the run.
 */
#include "import/frm_import.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/folder_edit.h"
#include "import/directory_tree.h"
#include "platform/qt_text.h"

namespace trackwise::import {

using catalogue::FolderKind;

namespace {

// Item data role that holds a folder identifier as its literal text, apart from the roles Qt uses
// for display.
constexpr int kIdRole = Qt::UserRole + 1;
// How long after a run the buttons take no input (see cmdImport_Click).
constexpr int kHeldInputMs = 250;


// Converts text to the local file name encoding, so drive roots compare byte for byte with paths
// from stat and getcwd.
QByteArray Bytes(const QString& text) { return QFile::encodeName(text); }

// The root of the mounted volume that holds `path`: the highest directory
// above it on the same device.
std::string VolumeOf(std::string path) {
  // A path that cannot be stat'ed gives "/" as its volume.
  struct stat own {};
  if (::stat(path.c_str(), &own) != 0) return "/";
  while (path.size() > 1) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // Climbs one level at a time after trailing slashes are dropped. For "/mnt/usb/music/" with a
    // device mounted at /mnt/usb: "/mnt/usb/music" goes up to "/mnt/usb" on the same device, and
    // "/mnt" is on another device, so the result is "/mnt/usb".
    const auto slash = path.rfind('/');
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat above {};
    // Stops at the first parent that is on another device or cannot be stat'ed; `path` is then the
    // highest directory on the starting device.
    if (::stat(parent.c_str(), &above) != 0 || above.st_dev != own.st_dev) break;
    path = parent;
  }
  return path.empty() ? "/" : path;
}

// The working directory as bytes; nothing when it is gone.
std::optional<std::string> CurrentDirectory() {
  // getcwd with a null buffer and size 0 allocates a buffer of the needed size, released here with
  // free. It returns null when the working directory can no longer be resolved.
  std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), std::free);
  if (!cwd) return std::nullopt;
  return std::string(cwd.get());
}

}  // namespace

// `extendedReading_` is also set by `allFormats`, because the other formats are read only the
// extended way.
frmImport::frmImport(catalogue::Catalogue* catalogue, ImportSink& sink, platform::Dialogs& dialogs, QWidget* owner,
                     bool extendedReading, bool allFormats, const std::optional<std::string>& startDirectory)
    : QDialog(owner),
      catalogue_(catalogue),
      sink_(sink),
      dialogs_(dialogs),
      extendedReading_(extendedReading || allFormats),
      allFormats_(allFormats) {
  setObjectName("frmImport");
  setWindowTitle(" Import data");
  setModal(true);

  Drive1 = new QComboBox(this);
  Drive1->setObjectName("Drive1");
  Drive1->setAccessibleName("Drive");
  // Lists only volumes that are valid and ready; each item's text is the volume's root path, which
  // SetDirectoryPath and Drive1_Change compare against.
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (volume.isValid() && volume.isReady()) Drive1->addItem(volume.rootPath());
  }
  Dir1 = new DirectoryTree(this);
  Dir1->setObjectName("Dir1");
  Dir1->setAccessibleName("Directory");
  Dir1->setMinimumSize(280, 240);

  SubDirs = new QCheckBox("Include sub-dirs", this);
  SubDirs->setObjectName("SubDirs");
  SubDirs->setAccessibleName("Include sub-dirs");
  // Stays disabled until structure 4 is clicked (see Structure_Click).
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
      {"None", "Only import tracks"},
      {"From tags", "Import artists and albums from each file's tags, from every directory below"}};
  // `Structure` is indexed 1 to 5 so that a button's index equals its structure number; slot 0
  // stays empty. Each click passes its own index to Structure_Click.
  for (int index = 1; index <= 5; ++index) {
    Structure[index] = new QRadioButton(structures[index - 1].first, OptionFrame);
    Structure[index]->setObjectName(QStringLiteral("Structure%1").arg(index));
    Structure[index]->setAccessibleName(structures[index - 1].first);
    Structure[index]->setToolTip(structures[index - 1].second);
    options->addWidget(Structure[index]);
    connect(Structure[index], &QRadioButton::clicked, this, [this, index] { Structure_Click(index); });
  }
  // Files are filed by their tags only when they are read the extended way.
  Structure[5]->setEnabled(extendedReading_);
  if (!extendedReading_) Structure[5]->setToolTip("Needs \"Read ID3v2 tags and VBR headers\" in the Options");

  // Creates the box through the reference and returns its caption, so the caller can link the two
  // with setBuddy.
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
  lblNoCategory = new QLabel(
      "The catalogue has no category yet: every structure but the first files tracks into one.", this);
  lblNoCategory->setObjectName("lblNoCategory");
  lblNoCategory->setWordWrap(true);
  cmdNewCategory = new QPushButton("&New category...", this);
  cmdNewCategory->setObjectName("cmdNewCategory");
  cmdNewCategory->setAccessibleName("New category...");
  lblProgress = new QLabel(this);
  lblProgress->setObjectName("lblProgress");
  lblProgress->setWordWrap(true);
  lblProgress->setMinimumWidth(280);

  auto* grid = new QGridLayout(this);
  auto* left = new QVBoxLayout;
  auto* driveLabel = new QLabel("&Drive:", this);
  driveLabel->setBuddy(Drive1);
  auto* directoryLabel = new QLabel("Di&rectory:", this);
  directoryLabel->setBuddy(Dir1);
  left->addWidget(driveLabel);
  left->addWidget(Drive1);
  left->addWidget(directoryLabel);
  left->addWidget(Dir1, 1);
  left->addWidget(SubDirs);
  // The drive and directory column spans rows 0 to 7, and the progress label takes row 8 across
  // all three columns.
  grid->addLayout(left, 0, 0, 8, 1);
  grid->addWidget(OptionFrame, 0, 1, 1, 2);
  grid->addWidget(categoryLabel, 1, 1);
  grid->addWidget(ComboCategory, 1, 2);
  grid->addWidget(artistLabel, 2, 1);
  grid->addWidget(ComboArtist, 2, 2);
  grid->addWidget(albumLabel, 3, 1);
  grid->addWidget(ComboAlbum, 3, 2);
  grid->addWidget(lblNoCategory, 4, 1);
  grid->addWidget(cmdNewCategory, 4, 2);
  grid->addWidget(cmdImport, 5, 1);
  grid->addWidget(cmdCancel, 5, 2);
  grid->addWidget(lblProgress, 8, 0, 1, 3);

  connect(Drive1, &QComboBox::activated, this, &frmImport::Drive1_Change);
  connect(ComboCategory, &QComboBox::activated, this, &frmImport::FillArtistList);
  connect(ComboArtist, &QComboBox::activated, this, &frmImport::FillAlbumList);
  connect(cmdImport, &QPushButton::clicked, this, &frmImport::cmdImport_Click);
  connect(cmdNewCategory, &QPushButton::clicked, this, &frmImport::cmdNewCategory_Click);
  // The filter is installed on the dialog as well as on both buttons, so held-back clicks and keys
  // reaching any of them can be dropped.
  for (QObject* target : {static_cast<QObject*>(cmdImport), static_cast<QObject*>(cmdCancel),
                          static_cast<QObject*>(this)}) {
    target->installEventFilter(this);
  }
  connect(cmdCancel, &QPushButton::clicked, this, &frmImport::cmdCancel_Click);

  // The directory the window proposes, else the current drive and
  // directory. Without a working directory (it was removed) the first drive
  // is shown and nothing is chosen.
  struct stat start {};
  // A proposed start directory is used only when stat confirms it is an existing directory.
  if (startDirectory && ::stat(startDirectory->c_str(), &start) == 0 && S_ISDIR(start.st_mode)) {
    SetDirectoryPath(*startDirectory);
  } else if (const auto cwd = CurrentDirectory()) {
    SetDirectoryPath(*cwd);
  } else if (Drive1->count() > 0) {
    // Records the shown drive so that Drive1_Change can return to it when another drive cannot be
    // opened.
    driveIndex_ = 0;
    Drive1->setCurrentIndex(0);
    Dir1->SetRoot(Bytes(Drive1->itemText(0)).toStdString());
  }
  FillCategoryList();
}

std::optional<std::string> frmImport::DirectoryPath() const { return Dir1->CurrentPath(); }

void frmImport::SetDirectoryPath(const std::string& path) {
  // Chooses the last drive item whose root matches the path's volume; with no match the index is
  // -1, the drive box shows nothing, and the tree is still rooted at the volume.
  const std::string volume = VolumeOf(path);
  driveIndex_ = -1;
  for (int i = 0; i < Drive1->count(); ++i) {
    if (Bytes(Drive1->itemText(i)).toStdString() == volume) driveIndex_ = i;
  }
  Drive1->setCurrentIndex(driveIndex_);
  Dir1->SetRoot(volume);
  Dir1->SetCurrentPath(path);
}

std::optional<catalogue::Value> frmImport::SelectedId(const QComboBox* combo) {
  // Gives nothing when no item is chosen or the item has no identifier; otherwise parses back the
  // literal that AddFolderItem stored.
  if (combo->currentIndex() < 0) return std::nullopt;
  const QVariant id = combo->currentData(kIdRole);
  if (!id.isValid()) return std::nullopt;
  return catalogue::ParseLiteral(id.toByteArray().toStdString());
}

void frmImport::AddFolderItem(QComboBox* combo, const catalogue::Value& name, const catalogue::Value& id) {
  // The identifier goes on the item just added, at index count() - 1.
  combo->addItem(Q(name.ToText()));
  // The identifier as its literal, so that a value of any kind comes back
  // as it was.
  combo->setItemData(combo->count() - 1, QByteArray::fromStdString(catalogue::Literal(catalogue::Identifier(id))),
                     kIdRole);
}

void frmImport::FillCategoryList() {
  // Clears all three boxes and the artist flag first, so without a catalogue they stay empty.
  ComboCategory->clear();
  ComboArtist->clear();
  ComboAlbum->clear();
  artistsListed_ = false;
  if (!catalogue_) return;
  catalogue::Recordset& categories = catalogue_->rsCategorySorted();
  for (categories.MoveFirst(); !categories.IsEOF(); categories.MoveNext()) {
    AddFolderItem(ComboCategory, categories.Field("CategoryName"), categories.Field("CategoryID"));
  }
  // The first category is chosen, or none when the catalogue has none.
  ComboCategory->setCurrentIndex(ComboCategory->count() > 0 ? 0 : -1);
  const bool none = ComboCategory->count() == 0 && catalogue_;
  // The notice and the new-category button appear only when an open catalogue has no category.
  lblNoCategory->setVisible(none);
  cmdNewCategory->setVisible(none);
  FillArtistList();
}

void frmImport::cmdNewCategory_Click() {
  if (!catalogue_) return;
  const auto name = dialogs_.AskText(" New category", "Name of the new category:", "", {});
  if (!name) return;
  // The new category is added with 0 as its parent.
  const auto added = catalogue::InsertFolder(*catalogue_, FolderKind::kCategory, *name, 0);
  if (!added.ok()) {
    dialogs_.ShowMessage(added.status().message());
    return;
  }
  // In the tree at once, as the import's own new categories are.
  sink_.InsertTreeItem(FolderKind::kCategory, added.value(), 0, *name);
  sink_.RepaintFolderTree();
  FillCategoryList();
  // Picks the first category whose text equals the new name, and only when one is found.
  const int index = ComboCategory->findText(Q(*name));
  if (index >= 0) ComboCategory->setCurrentIndex(index);
  // setCurrentIndex does not emit `activated`, so the artists of the newly chosen category must be
  // refilled here.
  FillArtistList();
}

void frmImport::FillArtistList() {
  // With no category chosen it returns at once and leaves the artist and album boxes unchanged.
  if (ComboCategory->currentIndex() < 0 || !catalogue_) return;
  ComboArtist->clear();
  ComboAlbum->clear();
  artistsListed_ = false;
  catalogue::Recordset& artists = catalogue_->rsArtistSorted();
  // Without a chosen identifier, the search uses an empty Value as its category.
  const catalogue::Criterion criterion("CategoryID", SelectedId(ComboCategory).value_or(catalogue::Value()));
  for (bool found = artists.FindFirst(criterion); found; found = artists.FindNext(criterion)) {
    AddFolderItem(ComboArtist, artists.Field("ArtistName"), artists.Field("ArtistID"));
    // Records whether any artist was listed; FillAlbumList reads this flag to decide whether to
    // list albums.
    artistsListed_ = true;
  }
  ComboArtist->setCurrentIndex(artistsListed_ ? 0 : -1);
  FillAlbumList();
}

void frmImport::FillAlbumList() {
  ComboAlbum->clear();
  // Leaves the album box empty when no artist was listed or there is no catalogue.
  if (!artistsListed_ || !catalogue_) return;
  catalogue::Recordset& albums = catalogue_->rsAlbumSorted();
  const catalogue::Criterion criterion("ArtistID", SelectedId(ComboArtist).value_or(catalogue::Value()));
  for (bool found = albums.FindFirst(criterion); found; found = albums.FindNext(criterion)) {
    AddFolderItem(ComboAlbum, albums.Field("AlbumTitle"), albums.Field("AlbumID"));
  }
  ComboAlbum->setCurrentIndex(ComboAlbum->count() > 0 ? 0 : -1);
}

void frmImport::Structure_Click(int index) {
  // Structure 5 is refused without extended reading, even if its disabled button were somehow
  // clicked.
  if (index == 5 && !extendedReading_) return;
  importStructure_ = index;
  Structure[index]->setChecked(true);
  // From tags: the category is chosen, the artist and album are the
  // defaults of files whose tags name none.
  ComboCategory->setEnabled(index >= 2);
  ComboArtist->setEnabled(index >= 3);
  ComboAlbum->setEnabled(index >= 4);
  SubDirs->setEnabled(index == 4);
}

void frmImport::Drive1_Change() {
  const QString root = Drive1->currentText();
  const QDir drive(root);
  // An unreadable or missing drive is reported, and the previous drive is shown again.
  if (!drive.exists() || !drive.isReadable()) {
    dialogs_.ShowMessage("Unable to access drive " + root.toStdString());
    Drive1->setCurrentIndex(driveIndex_);
    return;
  }
  // The drive's current directory: where the program runs, when it is on
  // that drive, else its root.
  const std::string volume = Bytes(root).toStdString();
  const auto current = CurrentDirectory();
  // Opens the working directory when it lies on the chosen volume, and the volume's root
  // otherwise.
  SetDirectoryPath(current && VolumeOf(*current) == volume ? *current : volume);
}

void frmImport::ShowProgress(const ImportProgress& progress, bool force) {
  // The latest progress is always kept for lastProgress(), even when the redraw is skipped.
  progress_ = progress;
  // Redraws at most every 50 ms unless forced; the timer is invalid on the first call, so that
  // call always draws.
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
  // Both buttons are disabled here and enabled again on every way out below.
  cmdImport->setEnabled(false);
  cmdCancel->setEnabled(false);
  std::string path = DirectoryPath().value_or("");
  // A trailing slash is added only to a non-empty path, so an empty path still fails the check
  // below.
  if (!path.empty() && path.back() != '/') path += '/';

  // The defaults chosen, as whole numbers (-1: none); a folder whose
  // identifier is no whole number takes no new rows, and says so.
  std::string notAParent;
  // Returns the chosen identifier as a whole number, or -1 when nothing is chosen or the
  // identifier is not whole. Only the first such non-whole folder is recorded in `notAParent`.
  auto chosen = [this, &notAParent](const QComboBox* combo, FolderKind kind) -> std::int64_t {
    const auto id = SelectedId(combo);
    if (!id) return -1;
    const auto whole = catalogue::WholeNumber(*id);
    if (!whole && notAParent.empty()) notAParent = catalogue::NotAParent(kind, combo->currentText().toStdString(), *id);
    return whole.value_or(-1);
  };
  const std::int64_t category = chosen(ComboCategory, FolderKind::kCategory);
  const std::int64_t artist = chosen(ComboArtist, FolderKind::kArtist);
  // An album is taken only when a whole-number artist was chosen.
  const std::int64_t album = artist < 0 ? -1 : chosen(ComboAlbum, FolderKind::kAlbum);
  const int structure = importStructure_;
  // Indexed by structure number; slot 0 is never used, because the check below rejects 0.
  const char* captions[] = {nullptr,           " Importing categories...", " Importing artists...",
                            " Importing albums...", " Importing tracks...",    " Importing by tags..."};
  if (structure < 1 || structure > 5) {
    // Nothing to import by: said, and no run is reported as done.
    dialogs_.ShowMessage(
        "Choose an import directory structure first: how the folders below the directory become categories, "
        "artists and albums.");
    cmdImport->setEnabled(true);
    cmdCancel->setEnabled(true);
    return;
  }
  {
    setWindowTitle(captions[structure]);
    // Checked in order: a non-whole default, a missing category for structures 2 to 5, no
    // directory, then no catalogue. Only the first failing check is reported.
    if (!notAParent.empty() && structure > 1) {
      dialogs_.ShowMessage(notAParent);
    } else if (structure > 1 && category < 0) {
      dialogs_.ShowMessage("Must fill in a Category!");
    } else if (path.empty()) {
      dialogs_.ShowMessage("No directory is chosen: choose the directory to import from.");
    } else if (!catalogue_) {
      dialogs_.ShowMessage("No catalogue is open: open one before importing.");
    } else {
      // While this is set, reject() ignores Escape and window-close requests.
      importing_ = true;
      ImportWalker walker(*catalogue_, sink_, [this](const ImportProgress& p) { ShowProgress(p, false); });
      walker.SetExtendedReading(extendedReading_);
      walker.SetAllFormats(allFormats_);
      // Runs synchronously. Sub-directories count only for the kTracks structure, and only when
      // the box is ticked.
      walker.Run(static_cast<import::ImportStructure>(structure), path, category, artist, album,
                 structure == static_cast<int>(import::ImportStructure::kTracks) && SubDirs->isChecked());
      // Forced so that the final counts show even if the last redraw was less than 50 ms ago.
      ShowProgress(walker.progress(), true);
      importing_ = false;
      // Input held back during the run arrives as soon as the event loop
      // runs again; for a moment the buttons take none, so a click made
      // while importing starts nothing.
      holdInput_ = true;
      // Clears the hold after 250 ms, once the queued input has been delivered and dropped.
      QTimer::singleShot(kHeldInputMs, this, [this] { holdInput_ = false; });
      if (const std::string problems = ImportProblems(walker.progress()); !problems.empty()) {
        dialogs_.ShowMessage(problems, platform::MsgButtons::kOk, platform::MsgIcon::kExclamation);
      }
    }
  }
  cmdImport->setEnabled(true);
  cmdCancel->setEnabled(true);
  // Set after any attempt that passed the structure check, including one stopped by a message
  // above.
  setWindowTitle(" Import completed");
}

void frmImport::cmdCancel_Click() { reject(); }

bool frmImport::eventFilter(QObject* watched, QEvent* event) {
  // Returning true consumes clicks and keys while the hold is on; all other events pass through as
  // usual.
  if (holdInput_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease: return true;
      default: break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void frmImport::reject() {
  // Ignored while an import runs, so the dialog cannot close in the middle of the walk.
  if (!importing_) QDialog::reject();
}

}  // namespace trackwise::import
