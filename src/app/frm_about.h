// The About dialog: icon, title line with the version, one line of text.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace trackwise::app {

class frmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit frmAbout(QWidget* owner);

  QLabel* picIcon;
  QLabel* lblTitle;
  QLabel* lblDescription;
  QPushButton* cmdOK;

 private:
  void Form_Load();
  void cmdOK_Click();
};

}  // namespace trackwise::app
