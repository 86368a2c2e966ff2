#include "playlist/frm_playlist.h"

#include <QLabel>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace trackwise::playlist {

namespace {

constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

struct PanelDef {
  const char* key;
  const char* text;
  const char* tip;
};
const PanelDef kPanelDefs[frmPlaylist::kPanels] = {
    {"Text", "", "Display track information"},
    {"Stop", "Stop", "Stop current playback"},
    {"Play", "Play", "Play selected track(s)"},
    {"Pause", "Pause", "Pause current playback"},
    {"Prev", "Prev", "Previous Track"},
    {"Next", "Next", "Next Track"},
};

}  // namespace

frmPlaylist::frmPlaylist(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName("frmPlaylist");
  setWindowTitle("MP3 Playlist");

  lvPlaylist = new QTreeWidget(this);
  lvPlaylist->setObjectName("lvPlaylist");
  lvPlaylist->setAccessibleName("Playlist:");
  lvPlaylist->setColumnCount(6);
  lvPlaylist->setHeaderLabels({"Title:", "Directory:", "Filename:", "No:", "Bitrate:", "Time:"});
  lvPlaylist->setRootIsDecorated(false);
  lvPlaylist->setSelectionMode(QAbstractItemView::ExtendedSelection);

  sbStatusBar = new QStatusBar(this);
  sbStatusBar->setObjectName("sbStatusBar");
  sbStatusBar->setAccessibleName("Playlist status");
  sbStatusBar->setSizeGripEnabled(false);
  for (int i = 0; i < kPanels; ++i) {
    auto* label = new QLabel(kPanelDefs[i].text, sbStatusBar);
    label->setObjectName(kPanelDefs[i].key);
    label->setAccessibleDescription(kPanelDefs[i].tip);
    label->setToolTip(kPanelDefs[i].tip);
    label->setFrameStyle(QFrame::Panel | (i == 0 ? QFrame::Sunken : QFrame::Raised));
    if (i == 0) {
      sbStatusBar->addWidget(label, 1);
    } else {
      sbStatusBar->addPermanentWidget(label);
    }
    panels_[i] = label;
    panelVisible_[i] = true;
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(lvPlaylist);
  layout->addWidget(sbStatusBar);
}

void frmPlaylist::setPanelVisible(int number, bool visible) {
  panelVisible_[number - 1] = visible;
  panels_[number - 1]->setVisible(visible);
}

bool frmPlaylist::isPanelVisible(int number) const { return panelVisible_[number - 1]; }

void frmPlaylist::AppendEntry(const browser::ListEntry& entry) {
  auto* item = new QTreeWidgetItem(lvPlaylist);
  item->setText(0, Q(entry.text));
  item->setData(0, kKindRole, static_cast<int>(entry.kind));
  item->setData(0, kIdRole, static_cast<qlonglong>(entry.id));
  if (!entry.IsFolder()) {
    for (std::size_t c = 0; c < entry.cells.size(); ++c) item->setText(static_cast<int>(c) + 1, Q(entry.cells[c]));
  }
}

int frmPlaylist::EntryCount() const { return lvPlaylist->topLevelItemCount(); }

browser::ListEntry frmPlaylist::EntryAt(int row) const {
  browser::ListEntry entry;
  const QTreeWidgetItem* item = lvPlaylist->topLevelItem(row);
  if (!item) return entry;
  entry.kind = static_cast<browser::EntryKind>(item->data(0, kKindRole).toInt());
  entry.id = item->data(0, kIdRole).toLongLong();
  entry.text = item->text(0).toStdString();
  for (std::size_t c = 0; c < entry.cells.size(); ++c) entry.cells[c] = item->text(static_cast<int>(c) + 1).toStdString();
  return entry;
}

bool frmPlaylist::IsSelected(int row) const {
  const QTreeWidgetItem* item = lvPlaylist->topLevelItem(row);
  return item && item->isSelected();
}

}  // namespace trackwise::playlist
