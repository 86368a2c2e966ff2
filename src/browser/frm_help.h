// The user manual, built into the program: Help, "&Contents" shows it in a
// window of its own; "&Search For Help On..." finds a topic among its
// headings and shows it there.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "platform/dialogs.h"

class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace trackwise::browser {

inline constexpr const char* kNoHelp =
    "Unable to display Help Contents. There is no Help associated with this project.";

struct HelpTopic {
  QString title;
  QString anchor;
  QString text;  // the section's words, up to the next heading
};

// The manual's HTML; empty when the program was built without it.
QString ManualHtml();
// Its headings, in order, each with the anchor that shows it and the plain
// text of its section.
QList<HelpTopic> HelpTopics();

class frmHelp : public QWidget {
  Q_OBJECT
 public:
  explicit frmHelp(QWidget* owner);
  // Shows the manual at the topic (its start for an empty anchor).
  void ShowTopic(const QString& anchor);
  QTextBrowser* txtManual;
};

// " Search For Help On": the topics whose title or text holds every typed
// word (letter case aside), those whose title holds them first.
class frmHelpSearch : public QDialog {
  Q_OBJECT
 public:
  explicit frmHelpSearch(QWidget* owner);
  QLineEdit* txtSearch;
  QListWidget* lstTopics;
  // The chosen topic's anchor (after Accept).
  QString chosenAnchor() const;
  void txtSearch_Change();

 private:
  QList<HelpTopic> topics_;
};

// Help's commands over the manual; its window is made on first use and
// kept. Without a manual built in, each says so.
class Manual : public QObject {
  Q_OBJECT
 public:
  Manual(QWidget* owner, platform::Dialogs& dialogs) : QObject(owner), owner_(owner), dialogs_(dialogs) {}
  // Help, "&Contents": the manual from its start, or at a topic.
  void Show(const std::optional<QString>& anchor = std::nullopt);
  // Help, "&Search For Help On...": a topic chosen by its words.
  void Search();

 private:
  QWidget* owner_;
  platform::Dialogs& dialogs_;
  frmHelp* window_ = nullptr;
};

}  // namespace trackwise::browser
