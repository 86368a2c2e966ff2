/*
 * Builds the new-item dialog and writes the new row through the catalogue's folder functions.
 * Three radio buttons choose category, artist or album, and they enable only the lists that type
 * needs. The category list is filled once from the catalogue's top folders, and each change of
 * category refills the artist list from that category's artist folders. Insert checks the name and
 * the chosen parent, inserts the row, records it in inserted() and accepts; any refusal shows a
 * message and leaves the dialog open.
 */
#include "browser/frm_insert.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "browser/entry_mime.h"
#include "catalogue/folder_edit.h"
#include "catalogue/folder_source.h"
#include "platform/qt_text.h"

namespace trackwise::browser {

using catalogue::FolderEntry;
using catalogue::FolderKind;
using catalogue::FolderRef;
using catalogue::ForEachChildFolder;

namespace {


// Reads the id stored with the chosen item; data holding no id yields a default Value rather than
// failing here.
catalogue::Value ChosenId(const QComboBox* combo) {
  return IdFromData(combo->currentData()).value_or(catalogue::Value());
}

}  // namespace

frmInsert::frmInsert(catalogue::Catalogue* catalogue, platform::Dialogs& dialogs, QWidget* owner)
    : QDialog(owner), catalogue_(catalogue), dialogs_(dialogs) {
  setObjectName("frmInsert");
  setWindowTitle(" Select new item");
  setModal(true);

  Frame1 = new QGroupBox("Select new type: ", this);
  Frame1->setObjectName("Frame1");
  auto* types = new QVBoxLayout(Frame1);
  const char* captions[] = {"Insert new category", "Insert new artist", "Insert new album"};
  for (int i = 0; i < 3; ++i) {
    rdType[i] = new QRadioButton(captions[i], Frame1);
    rdType[i]->setObjectName(QStringLiteral("rdType%1").arg(i));
    types->addWidget(rdType[i]);
    // The index is captured, so one slot serves all three buttons.
    connect(rdType[i], &QRadioButton::clicked, this, [this, i] { rdType_Click(i); });
  }

  Label1 = new QLabel("Select where to", this);
  Label2 = new QLabel("insert the new item:", this);
  ComboCategory = new QComboBox(this);
  ComboCategory->setObjectName("ComboCategory");
  ComboCategory->setAccessibleName("Category");
  ComboArtist = new QComboBox(this);
  ComboArtist->setObjectName("ComboArtist");
  ComboArtist->setAccessibleName("Artist");
  Label2->setBuddy(ComboCategory);
  Label3 = new QLabel("Name the new item:", this);
  txtNew = new QLineEdit("New item", this);
  txtNew->setObjectName("txtNew");
  txtNew->setAccessibleName("Name the new item:");
  Label3->setBuddy(txtNew);
  cmdOK = new QPushButton("Insert", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setObjectName("cmdCancel");

  auto* places = new QVBoxLayout;
  places->addWidget(Label1);
  places->addWidget(Label2);
  places->addWidget(ComboCategory);
  places->addWidget(ComboArtist);
  auto* top = new QHBoxLayout;
  top->addWidget(Frame1);
  top->addLayout(places);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Label3);
  layout->addWidget(txtNew);
  layout->addLayout(buttons);

  // Connected before the list is filled, so the first category added already fills the artist
  // list; the call below repeats this and covers an empty catalogue.
  connect(ComboCategory, &QComboBox::currentIndexChanged, this, [this] { ComboCategory_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, &frmInsert::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmInsert::cmdCancel_Click);

  // Every category by name, the first one chosen; its artists follow.
  if (catalogue_) {
    ForEachChildFolder(*catalogue_, FolderRef{}, [this](const FolderEntry& entry) {
      ComboCategory->addItem(Q(entry.name), IdData(entry.ref.id));
    });
  }
  ComboCategory_Click();
  // Category starts checked, so both lists start disabled until another type is chosen.
  rdType[0]->setChecked(true);
  rdType_Click(0);
  // The default name is selected, so typing replaces it.
  txtNew->selectAll();
  txtNew->setFocus();
}

void frmInsert::rdType_Click(int index) {
  // Index 0 is a category (no parent), 1 is an artist (placed under a category), and 2 is an album
  // (placed under an artist, so both lists apply).
  ComboCategory->setEnabled(index >= 1);
  ComboArtist->setEnabled(index == 2);
}

void frmInsert::ComboCategory_Click() {
  ComboArtist->clear();
  // With no catalogue or no chosen category, the artist list stays empty.
  if (!catalogue_ || ComboCategory->currentIndex() < 0) return;
  ForEachChildFolder(*catalogue_, FolderRef{FolderKind::kCategory, ChosenId(ComboCategory)},
                     [this](const FolderEntry& entry) {
                       // Artists only: the category's albums without an
                       // artist are listed beside them in the tree.
                       if (entry.ref.kind != FolderKind::kArtist) return;
                       ComboArtist->addItem(Q(entry.name), IdData(entry.ref.id));
                     });
}

void frmInsert::cmdOK_Click() {
  if (!catalogue_) {
    dialogs_.ShowMessage("No catalogue is open.");
    return;
  }
  // Reads which button is checked rather than a stored index; if none were checked, this gives
  // category.
  const int type = rdType[2]->isChecked() ? 2 : rdType[1]->isChecked() ? 1 : 0;
  const FolderKind kind = type == 0 ? FolderKind::kCategory : type == 1 ? FolderKind::kArtist : FolderKind::kAlbum;
  const std::string name = txtNew->text().toStdString();
  if (const auto refused = CheckNewFolderName(kind, name)) {
    dialogs_.ShowMessage(*refused);
    return;
  }
  // An artist is filed under the chosen category and an album under the chosen artist; a category
  // has no list and keeps parentId 0.
  const QComboBox* place = kind == FolderKind::kArtist ? ComboCategory : kind == FolderKind::kAlbum ? ComboArtist : nullptr;
  std::int64_t parentId = 0;
  if (place) {
    // An empty list leaves index -1, which is refused with the catalogue's message for the missing
    // parent.
    if (place->currentIndex() < 0) {
      dialogs_.ShowMessage(kind == FolderKind::kArtist ? catalogue::kNeedCategory : catalogue::kNeedArtist);
      return;
    }
    // New rows are filed under whole-number identifiers only.
    const catalogue::Value chosen = ChosenId(place);
    // When the id is not a whole number, the message names the chosen item by its shown text.
    const std::optional<std::int64_t> whole = catalogue::WholeNumber(chosen);
    if (!whole) {
      dialogs_.ShowMessage(NotAParent(kind == FolderKind::kArtist ? FolderKind::kCategory : FolderKind::kArtist,
                                      place->currentText().toStdString(), chosen));
      return;
    }
    parentId = *whole;
  }
  const auto added = InsertFolder(*catalogue_, kind, name, parentId);
  // On failure, inserted_ stays empty and the dialog stays open showing the status message.
  if (!added.ok()) {
    dialogs_.ShowMessage(added.status().message());
    return;
  }
  // Set before accept, so the caller can read it as soon as exec returns.
  inserted_ = Inserted{kind, added.value(), parentId, name};
  accept();
}

void frmInsert::cmdCancel_Click() { reject(); }

}  // namespace trackwise::browser
