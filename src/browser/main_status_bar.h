// The main window's status bar: panel 1 ("Text") the information text, which
// gives way first when the window is narrow; panel 2 the date; panel 3 the
// time, kept current to the unit it shows (second or minute) with one timer
// at the next change. A click on panel 1 is reported.
#pragma once

#include <QStatusBar>

class QLabel;
class QTimer;

namespace trackwise::browser {

class MainStatusBar : public QStatusBar {
  Q_OBJECT
 public:
  explicit MainStatusBar(QWidget* parent = nullptr);

  // Panels are numbered from 1: the text, the date, the time.
  QLabel* panel(int number) const;

  // Shows the date and time now and sets the timer for the next change.
  void Tick();
  // What the player plays ("Playing: ..."), in a panel of its own beside the
  // text, ended with an ellipsis when too long; hidden when empty, and while
  // a temporary text (a menu item's tip) shows, which would cover it.
  void ShowNowPlaying(const QString& text);
  QLabel* nowPlayingPanel() const { return playing_; }

 signals:
  void textPanelClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* text_;
  QLabel* playing_;
  QLabel* date_;
  QLabel* time_;
  QTimer* clock_;
};

}  // namespace trackwise::browser
