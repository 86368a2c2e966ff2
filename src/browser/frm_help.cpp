/*
 * Loads the built-in HTML manual from a Qt resource and serves it three ways: whole in a help
 * window, split into topics for the search dialog, and through Manual, which runs both Help
 * commands. HelpTopics cuts the HTML at h1 and h2 headings that carry an id, keeping the heading
 * text as title, the id as anchor and the tag-stripped words up to the next heading. The search
 * dialog reads the topics once when built and refilters them on each keystroke. An accepted
 * topic's anchor goes to Manual::Show, which makes the window on first use and reuses it
 * afterwards.
 */
#include "browser/frm_help.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

// The manual is a resource of a static library: it is registered here.
static void RegisterManual() {
  // The static initializer runs Q_INIT_RESOURCE only on the first call, however often the manual
  // is read.
  static const bool registered = [] {
    Q_INIT_RESOURCE(help);
    return true;
  }();
  (void)registered;
}

namespace trackwise::browser {

QString ManualHtml() {
  RegisterManual();
  QFile file(QStringLiteral(":/help/manual.html"));
  // A missing resource gives an empty string, which Manual takes as having no manual.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

QList<HelpTopic> HelpTopics() {
  QList<HelpTopic> topics;
  const QString html = ManualHtml();
  // The lazy .*? stops each heading at its own closing tag; without a dot-all option, a heading
  // broken across lines is not matched.
  static const QRegularExpression heading(QStringLiteral("<h[12] id=\"([^\"]+)\">(.*?)</h[12]>"));
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  QList<qsizetype> ends;
  for (const auto& match : heading.globalMatch(html)) {
    topics.append({match.captured(2), match.captured(1), {}});
    ends.append(match.capturedEnd());
  }
  for (qsizetype i = 0; i < topics.size(); ++i) {
    // Each section but the last ends at the next "<h" after its heading; the last runs to the end
    // of the HTML, and a -1 from indexOf is also taken as the end.
    const qsizetype next = i + 1 < topics.size() ? html.indexOf(QStringLiteral("<h"), ends[i]) : html.size();
    QString text = html.mid(ends[i], (next < 0 ? html.size() : next) - ends[i]);
    // Tags become spaces rather than nothing, so words on either side stay apart; simplified()
    // then folds the runs of spaces.
    text.replace(tag, QStringLiteral(" "));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    topics[i].text = text.simplified();
  }
  return topics;
}

frmHelp::frmHelp(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName("frmHelp");
  setWindowTitle(" Trackwise Help");
  txtManual = new QTextBrowser(this);
  txtManual->setObjectName("txtManual");
  txtManual->setAccessibleName("Trackwise Help");
  txtManual->setOpenExternalLinks(false);
  txtManual->setHtml(ManualHtml());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(txtManual);
  resize(560, 480);
}

void frmHelp::ShowTopic(const QString& anchor) {
  if (anchor.isEmpty()) {
    // An empty anchor returns to the top by moving the cursor there and scrolling it into view.
    txtManual->moveCursor(QTextCursor::Start);
    txtManual->ensureCursorVisible();
  } else {
    txtManual->scrollToAnchor(anchor);
  }
  // Raising and activating also bring forward a window that is already open behind others.
  show();
  raise();
  activateWindow();
}

frmHelpSearch::frmHelpSearch(QWidget* owner) : QDialog(owner), topics_(HelpTopics()) {
  setObjectName("frmHelpSearch");
  setWindowTitle(" Search For Help On");
  setModal(true);
  auto* label = new QLabel("&Type a word to find the topics about it:", this);
  txtSearch = new QLineEdit(this);
  txtSearch->setObjectName("txtSearch");
  txtSearch->setAccessibleName("Search for");
  label->setBuddy(txtSearch);
  lstTopics = new QListWidget(this);
  lstTopics->setObjectName("lstTopics");
  lstTopics->setAccessibleName("Topics");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText("&Show");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(txtSearch);
  layout->addWidget(lstTopics);
  layout->addWidget(buttons);
  connect(txtSearch, &QLineEdit::textChanged, this, &frmHelpSearch::txtSearch_Change);
  connect(lstTopics, &QListWidget::itemActivated, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Run once so the list starts full: with no words typed, holdsAll accepts every text.
  txtSearch_Change();
}

void frmHelpSearch::txtSearch_Change() {
  lstTopics->clear();
  const QStringList words = txtSearch->text().split(' ', Qt::SkipEmptyParts);
  const auto holdsAll = [&words](const QString& text) {
    for (const QString& word : words) {
      if (!text.contains(word, Qt::CaseInsensitive)) return false;
    }
    return true;
  };
  // The topics whose title holds the words, then those whose text does.
  for (const bool inTitle : {true, false}) {
    for (const HelpTopic& topic : topics_) {
      const bool titleHolds = holdsAll(topic.title);
      // The second pass skips topics the first pass took, and tests title and text together so
      // words split between them still match.
      if (inTitle ? !titleHolds : titleHolds || !holdsAll(topic.title + " " + topic.text)) continue;
      auto* item = new QListWidgetItem(topic.title, lstTopics);
      item->setData(Qt::UserRole, topic.anchor);
    }
  }
  // The first match is chosen so Show works without a click; with no match, chosenAnchor gives an
  // empty string.
  if (lstTopics->count() > 0) lstTopics->setCurrentRow(0);
}

QString frmHelpSearch::chosenAnchor() const {
  const QListWidgetItem* item = lstTopics->currentItem();
  return item ? item->data(Qt::UserRole).toString() : QString();
}

void Manual::Show(const std::optional<QString>& anchor) {
  // Checked on every call, by reading the resource again, before any window is made.
  if (ManualHtml().isEmpty()) {
    dialogs_.ShowMessage(kNoHelp, platform::MsgButtons::kOk, platform::MsgIcon::kInformation);
    return;
  }
  if (!window_) window_ = new frmHelp(owner_);
  // A missing anchor becomes an empty one, which ShowTopic treats as the start.
  window_->ShowTopic(anchor.value_or(QString()));
}

void Manual::Search() {
  if (ManualHtml().isEmpty()) {
    dialogs_.ShowMessage(kNoHelp, platform::MsgButtons::kOk, platform::MsgIcon::kInformation);
    return;
  }
  frmHelpSearch search(owner_);
  // The dialog lives only for this call; accepting with no topic chosen shows the manual from its
  // start.
  if (search.exec() == QDialog::Accepted) Show(search.chosenAnchor());
}

}  // namespace trackwise::browser
