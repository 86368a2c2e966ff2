/*
 * Searches the catalogue's names from a tool bar and shows the answers in the browser's track
 * list. Each edit restarts a single-shot timer. When it fires, txtFind_Change splits the text into
 * words and passes them to a FindWorker bound to the catalogue's path, keeping the request number
 * it returns. The worker answers on its own thread, and each answer is queued back to this
 * object's thread. Deliver shows an answer only while its request is the wanted one and its
 * worker's generation is current. Close, Reset and an emptied field set wanted_ to 0, so late
 * answers are dropped.
 */
#include "browser/find_bar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <QTreeView>

#include "browser/browser.h"
#include "browser/status_text.h"
#include "browser/track_list_view.h"
#include "catalogue/folder_contents.h"
#include "common/search_fold.h"

namespace trackwise::browser {

using catalogue::FoundEntries;

namespace {

// The pause after a key before the search starts.
constexpr int kTypingPauseMs = 150;

}  // namespace

FindBar::FindBar(Browser& browser, std::function<catalogue::Catalogue*()> catalogue, QWidget* parent)
    : QToolBar("Find", parent), browser_(browser), catalogue_(std::move(catalogue)) {
  setObjectName("tbFind");
  setAccessibleName("Find");
  setMovable(false);
  lblFind = new QLabel("Fi&nd:", this);
  lblFind->setObjectName("lblFind");
  txtFind = new QLineEdit(this);
  txtFind->setObjectName("txtFind");
  txtFind->setAccessibleName("Find");
  txtFind->setToolTip("Words in the names of categories, artists, albums and tracks; Esc ends the search");
  txtFind->setClearButtonEnabled(true);
  txtFind->setMinimumWidth(200);
  lblFind->setBuddy(txtFind);
  addWidget(lblFind);
  addWidget(txtFind);
  txtFind->installEventFilter(this);
  // The filter also watches both list views, so that Esc there returns to the find box.
  browser_.list()->details()->installEventFilter(this);
  browser_.list()->icons()->installEventFilter(this);

  pause_ = new QTimer(this);
  pause_->setSingleShot(true);
  pause_->setInterval(kTypingPauseMs);
  connect(pause_, &QTimer::timeout, this, &FindBar::txtFind_Change);
  // Each user edit restarts the timer, so the search runs only once typing has paused for 150 ms.
  connect(txtFind, &QLineEdit::textEdited, pause_, qOverload<>(&QTimer::start));
  // A new edit cancels a first-row choice still waiting from Enter.
  connect(txtFind, &QLineEdit::textEdited, this, [this] { firstRowWanted_ = false; });
  // The clear button empties the field without an edit.
  connect(txtFind, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text.isEmpty()) txtFind_Change();
  });
  hide();
}

FindBar::~FindBar() = default;

void FindBar::Open() {
  show();
  txtFind->setFocus(Qt::ShortcutFocusReason);
  txtFind->selectAll();
}

void FindBar::Close() {
  pause_->stop();
  wanted_ = 0;  // an answer still on its way is not shown
  hide();
  browser_.EndFind();
}

void FindBar::Reset() {
  // Dropping the worker and raising generation_ makes answers already queued from the old worker
  // fail the generation check. The next search builds a new worker.
  worker_.reset();
  workerPath_.clear();
  ++generation_;
  wanted_ = 0;
}

void FindBar::txtFind_Change() {
  pause_->stop();
  const QByteArray typed = txtFind->text().toUtf8();
  std::vector<std::string> words = SearchWords(std::string_view(typed.constData(), typed.size()));
  catalogue::Catalogue* catalogue = catalogue_();
  if (words.empty() || !catalogue) {
    wanted_ = 0;
    browser_.EndFind();
    return;
  }
  // A worker is built when there is none or the catalogue's path has changed. The callback
  // captures the generation taken here, so answers from a worker that is later replaced are
  // ignored.
  if (!worker_ || workerPath_ != catalogue->path()) {
    worker_.reset();
    workerPath_ = catalogue->path();
    const std::uint64_t generation = ++generation_;
    worker_ = std::make_unique<catalogue::FindWorker>(
        workerPath_,
        [this, generation](std::uint64_t request, catalogue::FindResult result) {
          // From the worker's thread to the window's.
          QMetaObject::invokeMethod(
              this,
              [this, generation, request, result = std::move(result)]() mutable {
                if (generation == generation_) Deliver(request, std::move(result));
              },
              Qt::QueuedConnection);
        },
        kLimit);
  }
  // The request number Find returns becomes wanted_, so an older request still running is ignored
  // when it answers.
  wanted_ = worker_->Find(std::move(words));
}

void FindBar::Deliver(std::uint64_t request, catalogue::FindResult result) {
  // Answers for any request but the latest are dropped. shown_ records the request on screen,
  // which WaitForAnswer and the Enter key compare against.
  if (request != wanted_) return;
  shown_ = request;
  std::string status = FoundStatusText(result, kLimit);
  // A read error still shows what was found, with the reason added to the status text.
  if (!result.status.ok()) status += " (the catalogue could not be read to the end: " + result.status.message() + ")";
  browser_.ShowFound(FoundEntries(result), status);
  if (firstRowWanted_) {
    firstRowWanted_ = false;
    ChooseFirstRow();
  }
}

void FindBar::ChooseFirstRow() {
  TrackListView* list = browser_.list();
  // A row already selected is kept, and an empty list selects nothing.
  if (list->EntryCount() > 0 && list->SelectedRow() < 0) list->SelectRow(0);
}

// Runs the event loop until the wanted answer is shown or ms pass. It also returns true when no
// search is pending (wanted_ is 0). With ms of 500 and an answer that arrives after 120 ms, it
// returns true after about 120 ms.
bool FindBar::WaitForAnswer(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (wanted_ != 0 && shown_ != wanted_ && timer.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return wanted_ == 0 || shown_ == wanted_;
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtFind && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
      Close();
      return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
      // On to what was found: its first row, chosen, under the keyboard;
      // an answer still on its way chooses it when it comes.
      if (pause_->isActive()) txtFind_Change();
      // If that search has not answered yet, Deliver chooses the first row when the answer comes;
      // otherwise the row is chosen now.
      firstRowWanted_ = wanted_ != 0 && shown_ != wanted_;
      if (!firstRowWanted_) ChooseFirstRow();
      browser_.list()->view()->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  // Esc in the results goes back to the find box.
  if (isVisible() && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      (watched == browser_.list()->details() || watched == browser_.list()->icons())) {
    txtFind->setFocus(Qt::ShortcutFocusReason);
    txtFind->selectAll();
    return true;
  }
  return QToolBar::eventFilter(watched, event);
}

}  // namespace trackwise::browser
