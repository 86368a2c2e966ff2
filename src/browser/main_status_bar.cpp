#include "browser/main_status_bar.h"

#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTimer>

namespace trackwise::browser {

namespace {

// A label that ends a text too long for it with an ellipsis; its text (and
// what the accessibility bus reads) stays whole.
class ElidingLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect room = contentsRect();
    painter.drawText(room, static_cast<int>(alignment()) | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
  }
};

}  // namespace

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName("sbStatusBar");
  setAccessibleName("Status bar");
  // The labels are read by their text: no names of their own.
  text_ = new QLabel("Status", this);
  text_->setObjectName("Text");
  text_->setToolTip("Display track information");
  text_->setMinimumWidth(0);
  text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  text_->installEventFilter(this);
  playing_ = new ElidingLabel(this);
  playing_->setObjectName("Playing");
  playing_->setMinimumWidth(0);
  playing_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  playing_->hide();
  date_ = new QLabel(this);
  date_->setObjectName("Date");
  time_ = new QLabel(this);
  time_->setObjectName("Time");
  addWidget(text_, 1);
  addWidget(playing_, 1);
  addPermanentWidget(date_);
  addPermanentWidget(time_);
  // A temporary text (a menu item's tip) hides now playing while it shows,
  // as it hides the text panel; it comes back after.
  connect(this, &QStatusBar::messageChanged, this,
          [this](const QString& message) { playing_->setVisible(message.isEmpty() && !playing_->text().isEmpty()); });
  clock_ = new QTimer(this);
  clock_->setSingleShot(true);
  clock_->setTimerType(Qt::PreciseTimer);
  connect(clock_, &QTimer::timeout, this, &MainStatusBar::Tick);
  Tick();
}

void MainStatusBar::ShowNowPlaying(const QString& text) {
  playing_->setText(text);
  playing_->setToolTip(text);
  playing_->setVisible(!text.isEmpty() && currentMessage().isEmpty());
}

QLabel* MainStatusBar::panel(int number) const { return number == 1 ? text_ : number == 2 ? date_ : time_; }

void MainStatusBar::Tick() {
  const QLocale locale;
  const QDateTime now = QDateTime::currentDateTime();
  date_->setText(locale.toString(now.date(), QLocale::ShortFormat));
  const QString format = locale.timeFormat(QLocale::ShortFormat);
  time_->setText(locale.toString(now.time(), format));
  // Wake when the shown time changes next, not more often.
  const bool seconds = format.contains('s');
  const qint64 unit = seconds ? 1000 : 60000;
  const qint64 sinceUnit = seconds ? now.time().msec() : now.time().second() * 1000 + now.time().msec();
  clock_->start(static_cast<int>(unit - sinceUnit + 5));
}

bool MainStatusBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == text_ && event->type() == QEvent::MouseButtonPress) emit textPanelClicked();
  return QStatusBar::eventFilter(watched, event);
}

}  // namespace trackwise::browser
