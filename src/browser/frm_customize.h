// " Customize Toolbar": the buttons the tool bar can show beside the ones it
// shows, in order. Add, Remove, Move Up and Move Down change the order;
// Reset goes back to the default; OK takes the new arrangement.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace trackwise::browser {

class frmCustomize : public QDialog {
  Q_OBJECT
 public:
  frmCustomize(const std::vector<std::string>& arrangement, QWidget* owner);

  QListWidget* lstAvailable;
  QListWidget* lstCurrent;
  QPushButton* cmdAdd;
  QPushButton* cmdRemove;
  QPushButton* cmdUp;
  QPushButton* cmdDown;
  QPushButton* cmdReset;

  // The keys shown, in order, "|" for a separator.
  std::vector<std::string> arrangement() const;

  void cmdAdd_Click();
  void cmdRemove_Click();
  void cmdUp_Click();
  void cmdDown_Click();
  void cmdReset_Click();

 private:
  void Fill(const std::vector<std::string>& arrangement);
};

}  // namespace trackwise::browser
