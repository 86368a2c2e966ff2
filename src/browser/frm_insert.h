// The dialog " Select new item": a new category, artist or album, named in
// txtNew and filed under the category and artist chosen in the two lists.
// Insert writes the row and closes; a name or place that cannot be used is
// refused with a message and the dialog stays open.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/folder.h"
#include "platform/dialogs.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace trackwise::browser {

class frmInsert : public QDialog {
  Q_OBJECT
 public:
  // What Insert added.
  struct Inserted {
    catalogue::FolderKind kind;
    std::int64_t id;
    std::int64_t parentId;  // 0 for a category
    std::string name;
  };

  frmInsert(catalogue::Catalogue* catalogue, platform::Dialogs& dialogs, QWidget* owner);

  const std::optional<Inserted>& inserted() const { return inserted_; }

  QGroupBox* Frame1;
  std::array<QRadioButton*, 3> rdType{};
  QLabel* Label1;
  QLabel* Label2;
  QComboBox* ComboCategory;
  QComboBox* ComboArtist;
  QLabel* Label3;
  QLineEdit* txtNew;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

  void rdType_Click(int index);
  void ComboCategory_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

 private:
  catalogue::Catalogue* catalogue_;
  platform::Dialogs& dialogs_;
  std::optional<Inserted> inserted_;
};

}  // namespace trackwise::browser
