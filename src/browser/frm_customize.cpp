/*
 * Builds the toolbar-customize dialog from two lists whose items carry button keys in
 * Qt::UserRole. The current list is seeded from the given arrangement. The available list holds a
 * separator plus every known button that is not already in the arrangement. Add and Remove move a
 * key between the lists, except a separator, which stays available and is only copied in or
 * dropped. Up and Down reorder the current list, Reset refills both lists from the default
 * arrangement, and arrangement() reads the keys back in row order.
 */
#include "browser/frm_customize.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "browser/toolbar_buttons.h"
#include "platform/qt_text.h"

namespace trackwise::browser {

namespace {


// A key with no known button is shown as "Separator"; the key itself goes in UserRole so
// arrangement() returns it unchanged.
QListWidgetItem* Entry(const std::string& key) {
  const ToolbarButton* button = FindToolbarButton(key);
  auto* item = new QListWidgetItem(button ? Q(button->description) : QStringLiteral("Separator"));
  item->setData(Qt::UserRole, Q(key));
  return item;
}

}  // namespace

frmCustomize::frmCustomize(const std::vector<std::string>& arrangement, QWidget* owner) : QDialog(owner) {
  setObjectName("frmCustomize");
  setWindowTitle(" Customize Toolbar");
  setModal(true);
  auto* availableLabel = new QLabel("A&vailable buttons:", this);
  auto* currentLabel = new QLabel("&Toolbar buttons:", this);
  lstAvailable = new QListWidget(this);
  lstAvailable->setObjectName("lstAvailable");
  lstAvailable->setAccessibleName("Available buttons:");
  lstCurrent = new QListWidget(this);
  lstCurrent->setObjectName("lstCurrent");
  lstCurrent->setAccessibleName("Toolbar buttons:");
  availableLabel->setBuddy(lstAvailable);
  currentLabel->setBuddy(lstCurrent);
  // Creates a button, stores it in the given member and wires its click to the slot; the members
  // must be set before the layouts below add them.
  auto button = [this](QPushButton*& into, const char* name, const char* caption, void (frmCustomize::*slot)()) {
    into = new QPushButton(caption, this);
    into->setObjectName(name);
    connect(into, &QPushButton::clicked, this, slot);
  };
  button(cmdAdd, "cmdAdd", "&Add ->", &frmCustomize::cmdAdd_Click);
  button(cmdRemove, "cmdRemove", "<- &Remove", &frmCustomize::cmdRemove_Click);
  button(cmdUp, "cmdUp", "Move &Up", &frmCustomize::cmdUp_Click);
  button(cmdDown, "cmdDown", "Move &Down", &frmCustomize::cmdDown_Click);
  button(cmdReset, "cmdReset", "R&eset", &frmCustomize::cmdReset_Click);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* middle = new QVBoxLayout;
  middle->addStretch();
  middle->addWidget(cmdAdd);
  middle->addWidget(cmdRemove);
  middle->addStretch();
  auto* right = new QVBoxLayout;
  right->addStretch();
  right->addWidget(cmdUp);
  right->addWidget(cmdDown);
  right->addWidget(cmdReset);
  right->addStretch();
  auto* grid = new QGridLayout(this);
  grid->addWidget(availableLabel, 0, 0);
  grid->addWidget(currentLabel, 0, 2);
  grid->addWidget(lstAvailable, 1, 0);
  grid->addLayout(middle, 1, 1);
  grid->addWidget(lstCurrent, 1, 2);
  grid->addLayout(right, 1, 3);
  grid->addWidget(box, 2, 0, 1, 4);
  Fill(arrangement);
}

// Clears both lists first, so Reset can call it again; a key repeated in the arrangement appears
// that many times in the current list.
void frmCustomize::Fill(const std::vector<std::string>& arrangement) {
  lstAvailable->clear();
  lstCurrent->clear();
  for (const std::string& key : arrangement) lstCurrent->addItem(Entry(key));
  // A separator can always be added; each button once.
  lstAvailable->addItem(Entry(std::string(kToolbarSeparator)));
  for (const ToolbarButton& button : ToolbarButtons()) {
    if (std::find(arrangement.begin(), arrangement.end(), button.key) == arrangement.end()) {
      lstAvailable->addItem(Entry(std::string(button.key)));
    }
  }
  // In the available list, row 0 is always the separator, so Add works at once.
  lstAvailable->setCurrentRow(0);
  lstCurrent->setCurrentRow(0);
}

std::vector<std::string> frmCustomize::arrangement() const {
  std::vector<std::string> keys;
  for (int row = 0; row < lstCurrent->count(); ++row) {
    keys.push_back(lstCurrent->item(row)->data(Qt::UserRole).toString().toStdString());
  }
  return keys;
}

void frmCustomize::cmdAdd_Click() {
  QListWidgetItem* chosen = lstAvailable->currentItem();
  if (!chosen) return;
  const std::string key = chosen->data(Qt::UserRole).toString().toStdString();
  // The item goes just below the chosen row, or at the end when no row is chosen; with rows A and
  // B and B chosen (row 1), it lands at row 2.
  const int at = lstCurrent->currentRow() < 0 ? lstCurrent->count() : lstCurrent->currentRow() + 1;
  lstCurrent->insertItem(at, Entry(key));
  lstCurrent->setCurrentRow(at);
  // Only a real button leaves the available list; takeItem gives up ownership, so the item is
  // deleted here.
  if (key != kToolbarSeparator) delete lstAvailable->takeItem(lstAvailable->row(chosen));
}

void frmCustomize::cmdRemove_Click() {
  const int row = lstCurrent->currentRow();
  if (row < 0) return;
  // takeItem removes the row without deleting it, so the key is read before the delete.
  QListWidgetItem* item = lstCurrent->takeItem(row);
  const std::string key = item->data(Qt::UserRole).toString().toStdString();
  delete item;
  // A returned button goes to the end of the available list, not back to its first place; a
  // separator is just dropped.
  if (key != kToolbarSeparator) lstAvailable->addItem(Entry(key));
}

void frmCustomize::cmdUp_Click() {
  const int row = lstCurrent->currentRow();
  if (row <= 0) return;
  // Taking the row out and inserting it one higher swaps it with its upper neighbour; row 0 and no
  // selection are ignored.
  lstCurrent->insertItem(row - 1, lstCurrent->takeItem(row));
  lstCurrent->setCurrentRow(row - 1);
}

void frmCustomize::cmdDown_Click() {
  const int row = lstCurrent->currentRow();
  // Neither the last row nor an unselected list can move down.
  if (row < 0 || row + 1 >= lstCurrent->count()) return;
  lstCurrent->insertItem(row + 1, lstCurrent->takeItem(row));
  lstCurrent->setCurrentRow(row + 1);
}

void frmCustomize::cmdReset_Click() { Fill(DefaultToolbarArrangement()); }

}  // namespace trackwise::browser
