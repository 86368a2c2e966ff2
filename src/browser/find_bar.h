// The find bar above the panes: Edit, "&Find..." shows it; what is typed
// into it is searched for in the whole catalogue as the user types (after a
// short pause), on a worker thread, and the track list shows what was found.
// Enter (or Down) moves the keyboard to the first result; Esc there comes
// back to the box, and Esc in the box hides the bar and shows the folder
// shown before again.
#pragma once

#include <QToolBar>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/find_worker.h"

class QLabel;
class QLineEdit;
class QTimer;

namespace trackwise::browser {

class Browser;

class FindBar : public QToolBar {
  Q_OBJECT
 public:
  // At most this many folders of each kind and tracks are listed.
  static constexpr std::size_t kLimit = 1000;

  FindBar(Browser& browser, std::function<catalogue::Catalogue*()> catalogue, QWidget* parent);
  ~FindBar() override;

  QLabel* lblFind;
  QLineEdit* txtFind;

  // Shows the bar with the focus in its field, the text selected.
  void Open();
  // Hides it; the list shows the folder shown before the search again.
  void Close();
  // The catalogue was opened or reloaded: the worker starts again on it at
  // the next search; the bar stays as it is.
  void Reset();
  // Searches for the field's text now, without the pause.
  void txtFind_Change();
  // Waits (running the event loop) until the answer to the latest search is
  // shown; false after `ms` milliseconds without it.
  bool WaitForAnswer(int ms);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Deliver(std::uint64_t request, catalogue::FindResult result);
  // The first result chosen (the current row) unless a row is chosen.
  void ChooseFirstRow();

  Browser& browser_;
  std::function<catalogue::Catalogue*()> catalogue_;
  QTimer* pause_;
  std::unique_ptr<catalogue::FindWorker> worker_;
  std::string workerPath_;
  std::uint64_t generation_ = 0;  // of the worker; answers of an earlier one are dropped
  std::uint64_t wanted_ = 0;      // the search whose answer is to be shown (0: none)
  std::uint64_t shown_ = 0;       // the latest search shown
  bool firstRowWanted_ = false;   // Enter came before the answer
};

}  // namespace trackwise::browser
