/*
 * Builds the playlist window: a list view that accepts only entries dragged in the browser's own
 * MIME format, and a status bar of six label panels that serve as the text display and the player
 * buttons. The view turns drops and keys into signals that frmPlaylist handles. Presses on the
 * panels reach frmPlaylist's event filter, which turns each into sbStatusBar_PanelClick by the
 * label's object name. The window keeps its track and folder counts in step with its rows and
 * writes them to panel 1 according to the shared InfoDisplay value. Button panels are drawn inset
 * or raised to mirror the player, both after clicks and on the player's nowPlayingChanged signal,
 * and the layout is converted between stored twips and pixels.
 */
#include "playlist/frm_playlist.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWindow>

#include "browser/entry_mime.h"
#include "browser/list_icons.h"
#include "common/number_text.h"
#include "common/twips.h"
#include "platform/qt_text.h"
#include "platform/window_placement.h"

namespace trackwise::playlist {

using catalogue::ListEntry;

namespace {

// One status bar panel: key is both the label's object name and the name that clicks and
// PanelNumber look it up by; text is shown on the label; tip becomes its tooltip and accessible
// description.
struct PanelDef {
  const char* key;
  const char* text;
  const char* tip;
};
// The order fixes the panel numbers 1 to 6, which the switch in sbStatusBar_PanelClick and the
// Button indices of the layout (panels 2 to 6) rely on.
const PanelDef kPanelDefs[frmPlaylist::kPanels] = {
    {"Text", "", "Display track information"},
    {"Stop", "Stop", "Stop current playback"},
    {"Play", "Play", "Play selected track(s)"},
    {"Pause", "Pause", "Pause current playback"},
    {"Prev", "Prev", "Previous Track"},
    {"Next", "Next", "Next Track"},
};

// Linear search that turns a key into a 1-based panel number, for example "Pause" at index 3 gives
// 4; an unknown key gives 0, which the click switch ignores.
int PanelNumber(const QString& key) {
  for (int i = 0; i < frmPlaylist::kPanels; ++i) {
    if (key == kPanelDefs[i].key) return i + 1;
  }
  return 0;
}

}  // namespace

// DropOnly keeps rows from being dragged out or reordered. The drop indicator is hidden because a
// drop always appends rather than inserting at a position.
PlaylistView::PlaylistView(QWidget* parent) : QTreeWidget(parent) {
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  setDropIndicatorShown(false);
}

// Accepts only data carrying the browser's entry format, so drags from anywhere else show as
// refused.
void PlaylistView::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(browser::kEntryDetailsMimeType)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

// Qt checks acceptance again on every move, so this must accept the same format as dragEnterEvent
// or the drop is refused after the first move.
void PlaylistView::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasFormat(browser::kEntryDetailsMimeType)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void PlaylistView::dropEvent(QDropEvent* event) { HandleDrop(event); }

// Data with the right format that yields no entries is still ignored, so entriesDropped is never
// emitted with an empty list.
void PlaylistView::HandleDrop(QDropEvent* event) {
  const auto entries = browser::EntriesFromMime(event->mimeData());
  if (entries.empty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit entriesDropped(entries);
}

// The listed keys are reported and go no further, so Left, Right, Space and Delete do not reach
// the tree's own navigation and selection. Enter is reported as Return so the handler needs only
// one case; every other key keeps the default behaviour.
void PlaylistView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_F9:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Delete:
      emit keyCommand(event->key() == Qt::Key_Enter ? Qt::Key_Return : event->key());
      return;
    default:
      QTreeWidget::keyPressEvent(event);
  }
}

namespace {

// While the playlist window shows always on top, every dialog of the program
// is shown on top as well, so the playlist never covers it. The flag is set
// as the dialog is about to appear, before its window is mapped.
class DialogsAbove : public QObject {
 public:
  // Parented to the playlist, so the filter dies with the window. It is installed on the whole
  // application so that it sees the Show event of every dialog.
  explicit DialogsAbove(QWidget* playlist) : QObject(playlist), playlist_(playlist) {
    qApp->installEventFilter(this);
  }

 protected:
  // Always returns false, so the dialog still appears; it only adjusts the on-top flag first.
  // Example: the playlist is visible and on top and a dialog without the flag is shown, so above
  // is true, the flag differs and the XOR sets it; if the playlist is later hidden, the next Show
  // clears the flag again.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow()) return false;
    const bool above = playlist_->isVisible() && playlist_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    const Qt::WindowFlags flags = dialog->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == above) return false;
    // Without setParent's hide and show: only the flag changes.
    dialog->overrideWindowFlags(flags ^ Qt::WindowStaysOnTopHint);
    // A dialog shown before already has a native window that will not pick up the overridden
    // widget flags by itself, so they are copied onto it.
    if (QWindow* window = dialog->windowHandle()) window->setFlags(dialog->windowFlags());
    return false;
  }

 private:
  QWidget* playlist_;
};

}  // namespace

// Qt::Window makes this a separate top-level window, even though owner remains its parent.
frmPlaylist::frmPlaylist(QWidget* owner, player::PlayerCommands* player, std::int16_t* infoDisplay, bool alwaysOnTop)
    : QWidget(owner, Qt::Window), player_(player), infoDisplay_(infoDisplay) {
  setObjectName("frmPlaylist");
  setWindowTitle("MP3 Playlist");
  if (alwaysOnTop) {
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    new DialogsAbove(this);
  }
  // kMinTwips is 1800 twips, an inch and a quarter, converted at the horizontal logical DPI and
  // used for both width and height.
  const int minimum = TwipsToPixels(kMinTwips, logicalDpiX());
  setMinimumSize(minimum, minimum);

  lvPlaylist = new PlaylistView(this);
  lvPlaylist->setObjectName("lvPlaylist");
  lvPlaylist->setAccessibleName("Playlist:");
  lvPlaylist->setColumnCount(6);
  lvPlaylist->setHeaderLabels({"Title:", "Directory:", "Filename:", "No:", "Bitrate:", "Time:"});
  lvPlaylist->setRootIsDecorated(false);
  lvPlaylist->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Drops and keys take the same paths as the panel clicks: the view only signals, and frmPlaylist
  // acts.
  connect(lvPlaylist, &PlaylistView::entriesDropped, this, &frmPlaylist::lvPlaylist_DragDrop);
  connect(lvPlaylist, &PlaylistView::keyCommand, this, &frmPlaylist::lvPlaylist_KeyDown);

  sbStatusBar = new QStatusBar(this);
  sbStatusBar->setObjectName("sbStatusBar");
  sbStatusBar->setAccessibleName("Playlist status");
  sbStatusBar->setSizeGripEnabled(false);
  // Panel i is number i + 1. The text panel stretches and has an Ignored width policy so long text
  // cannot widen the window. The buttons are permanent widgets on the right, start raised, and
  // each label's press reaches eventFilter through installEventFilter.
  for (int i = 0; i < kPanels; ++i) {
    auto* label = new QLabel(kPanelDefs[i].text, sbStatusBar);
    // eventFilter passes this object name to sbStatusBar_PanelClick, so it must equal the key in
    // kPanelDefs.
    label->setObjectName(kPanelDefs[i].key);
    label->setAccessibleDescription(kPanelDefs[i].tip);
    label->setToolTip(kPanelDefs[i].tip);
    label->installEventFilter(this);
    if (i == 0) {
      label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      sbStatusBar->addWidget(label, 1);
    } else {
      label->setMargin(2);
      sbStatusBar->addPermanentWidget(label);
    }
    panels_[i] = label;
    panelVisible_[i] = true;
    if (i > 0) SetInset(i + 1, false);
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(lvPlaylist);
  layout->addWidget(sbStatusBar);
  // Fills panel 1 with the zero counts before any entry arrives.
  UpdatePanel();
  if (player_) connect(player_, &player::PlayerCommands::nowPlayingChanged, this, &frmPlaylist::ShowNowPlaying);
}

// A state of kNone leaves the panels as they are; any other state is mapped to the playing and
// paused flags of ShowPlayerState.
void frmPlaylist::ShowNowPlaying() {
  using State = platform::NowPlaying::State;
  const State state = player_->nowPlaying().state;
  if (state != State::kNone) ShowPlayerState(state == State::kPlaying, state == State::kPaused);
}

// number is 1-based, from 1 to kPanels; the stored flag is kept apart from the label's visibility
// so it can be read while the window is hidden.
void frmPlaylist::setPanelVisible(int number, bool visible) {
  panelVisible_[number - 1] = visible;
  panels_[number - 1]->setVisible(visible);
}

bool frmPlaylist::isPanelVisible(int number) const { return panelVisible_[number - 1]; }

// The flag in inset_ is what isPanelInset reads, and the Pause click toggles on it, so the frame
// style and the flag must change together.
void frmPlaylist::SetInset(int number, bool inset) {
  inset_[number - 1] = inset;
  panels_[number - 1]->setFrameStyle(QFrame::Panel | (inset ? QFrame::Sunken : QFrame::Raised));
}

// Appends a top-level row. The entry's identifying data is stored under roles of column 0 for
// EntryAt to read back. Only tracks fill columns 1 onward from their cells, so folder rows leave
// them empty. The counter of the entry's kind is raised, and RemoveSelected lowers it again.
void frmPlaylist::AppendEntry(const ListEntry& entry) {
  auto* item = new QTreeWidgetItem(lvPlaylist);
  item->setText(0, Q(entry.text));
  item->setIcon(0, entry.IsFolder() ? browser::FolderIcon() : browser::TrackIcon());
  browser::SetEntryData(entry, [item](int role, const QVariant& value) { item->setData(0, role, value); });
  if (!entry.IsFolder()) {
    for (std::size_t c = 0; c < entry.cells.size(); ++c) item->setText(static_cast<int>(c) + 1, Q(entry.cells[c]));
  }
  ++(entry.IsFolder() ? folders_ : tracks_);
}

int frmPlaylist::EntryCount() const { return lvPlaylist->topLevelItemCount(); }

// A row out of range gives a default entry. Otherwise the identity comes from the column 0 roles
// and the text from the columns, one cell per column from 1, for as many cells as EntryFromData's
// entry holds.
ListEntry frmPlaylist::EntryAt(int row) const {
  const QTreeWidgetItem* item = lvPlaylist->topLevelItem(row);
  if (!item) return {};
  ListEntry entry = browser::EntryFromData([item](int role) { return item->data(0, role); });
  entry.text = item->text(0).toStdString();
  for (std::size_t c = 0; c < entry.cells.size(); ++c) entry.cells[c] = item->text(static_cast<int>(c) + 1).toStdString();
  return entry;
}

bool frmPlaylist::IsSelected(int row) const {
  const QTreeWidgetItem* item = lvPlaylist->topLevelItem(row);
  return item && item->isSelected();
}

// A null InfoDisplay counts as 1. Only the last digit chooses the text, so 1 and 11 both show both
// counts, 2 and 12 tracks only, and 3 and 13 folders only; any other digit leaves panel 1
// unchanged.
void frmPlaylist::UpdatePanel() {
  const int info = infoDisplay_ ? *infoDisplay_ : 1;
  std::string text;
  switch (info % 10) {
    case 1: text = "Tracks: " + NumText(tracks_) + " - Folders: " + NumText(folders_); break;
    case 2: text = "Tracks: " + NumText(tracks_); break;
    case 3: text = "Folders: " + NumText(folders_); break;
    default: return;
  }
  panels_[0]->setText(Q(text));
}

// All dropped entries are appended in their order, and the panel text is written once at the end.
void frmPlaylist::lvPlaylist_DragDrop(const std::vector<ListEntry>& entries) {
  for (const ListEntry& entry : entries) AppendEntry(entry);
  UpdatePanel();
}

// Walks from the last row back to the first, so deleting a row does not shift rows not yet
// visited. Each row's kind is read before its item is deleted so that the right counter can be
// lowered.
void frmPlaylist::RemoveSelected() {
  for (int row = lvPlaylist->topLevelItemCount() - 1; row >= 0; --row) {
    QTreeWidgetItem* item = lvPlaylist->topLevelItem(row);
    if (!item->isSelected()) continue;
    --(EntryAt(row).IsFolder() ? folders_ : tracks_);
    delete item;
  }
  UpdatePanel();
}

// Keys take the same path as clicks on the panels, so they set the same insets and make the same
// player calls.
void frmPlaylist::lvPlaylist_KeyDown(int key) {
  switch (key) {
    case Qt::Key_F9:
    case Qt::Key_Escape:
      emit hideRequested();
      break;
    case Qt::Key_Return: sbStatusBar_PanelClick("Play"); break;
    case Qt::Key_Space: sbStatusBar_PanelClick("Pause"); break;
    case Qt::Key_Left: sbStatusBar_PanelClick("Prev"); break;
    case Qt::Key_Right: sbStatusBar_PanelClick("Next"); break;
    case Qt::Key_Delete: RemoveSelected(); break;
    default: break;
  }
}

// Button[0] to Button[4] set the visibility of panels 2 to 6.
void frmPlaylist::RestoreLayout(const PlaylistLayout& layout, bool placedBefore, const QRect& owner) {
  for (int n = 0; n < 5; ++n) setPanelVisible(n + 2, layout.Button[n]);
  const PlaylistLayout defaults;
  QRect place = platform::PlaceOnScreens({layout.Left, layout.Top, layout.Width, layout.Height},
                                         {defaults.Left, defaults.Top, defaults.Width, defaults.Height},
                                         logicalDpiX(), platform::AvailableScreens());
  // Never placed yet: beside the main window rather than over its menu and
  // tree.
  if (!placedBefore) place = platform::PlaceBeside(owner, place.size(), platform::AvailableScreens());
  // For a top-level widget, move and pos both refer to the frame's corner, while resize and width
  // refer to the client area, so CurrentLayout stores what this restores.
  move(place.topLeft());
  resize(place.size());
  // A stored heading of 0 or less hides its column and leaves its width alone; CurrentLayout
  // writes 0 for hidden columns, so hidden columns survive a round trip.
  for (int c = 0; c < 6; ++c) {
    const int width = TwipsToPixels(layout.PlaylistHeading[c], logicalDpiX());
    lvPlaylist->setColumnHidden(c, width <= 0);
    if (width > 0) lvPlaylist->setColumnWidth(c, width);
  }
}

// The inverse of RestoreLayout: pixels are converted back to twips at the same horizontal DPI and
// stored as floats.
PlaylistLayout frmPlaylist::CurrentLayout() const {
  PlaylistLayout layout;
  const auto twips = [this](int pixels) { return static_cast<float>(PixelsToTwips(pixels, logicalDpiX())); };
  for (int n = 0; n < 5; ++n) layout.Button[n] = isPanelVisible(n + 2);
  for (int c = 0; c < 6; ++c) {
    layout.PlaylistHeading[c] = lvPlaylist->isColumnHidden(c) ? 0 : twips(lvPlaylist->columnWidth(c));
  }
  layout.Top = twips(pos().y());
  layout.Left = twips(pos().x());
  layout.Width = twips(width());
  layout.Height = twips(height());
  return layout;
}

// Stop is inset only when neither flag is set. Example: playing true and paused false gives Stop
// raised, Play inset and Pause raised.
void frmPlaylist::ShowPlayerState(bool playing, bool paused) {
  SetInset(PanelNumber("Stop"), !playing && !paused);
  SetInset(PanelNumber("Play"), playing);
  SetInset(PanelNumber("Pause"), paused);
}

// Panel numbers are looked up by key so the cases follow kPanelDefs. A key that names no panel
// gives 0 and falls to the default case. Without a player, the insets still change but nothing is
// commanded.
void frmPlaylist::sbStatusBar_PanelClick(const QString& key) {
  const int stop = PanelNumber("Stop"), play = PanelNumber("Play"), pause = PanelNumber("Pause");
  switch (PanelNumber(key)) {
    case 1:
      // InfoDisplay cycles within its ten: 1, 2, 3, then back to 1, and 11, 12, 13, then back to
      // 11. Example: 13 plus 1 gives 14, which becomes 11.
      if (infoDisplay_) {
        std::int16_t& info = *infoDisplay_;
        info = static_cast<std::int16_t>(info + 1);
        if (info == 4) info = 1;
        if (info == 14) info = 11;
      }
      UpdatePanel();
      break;
    case 2:
      SetInset(stop, true);
      SetInset(play, false);
      SetInset(pause, false);
      if (player_) player_->mnuPlayerStop_Click();
      break;
    case 3:
      SetInset(stop, false);
      SetInset(play, true);
      SetInset(pause, false);
      if (player_) player_->mnuPlayerPlay_Click();
      break;
    // Pause toggles on its own inset flag: from raised it becomes inset with Play raised, and from
    // inset it becomes raised with Play inset again.
    case 4: {
      SetInset(stop, false);
      const bool paused = !isPanelInset(pause);
      SetInset(play, !paused);
      SetInset(pause, paused);
      if (player_) player_->mnuPlayerPause_Click();
      break;
    }
    // Prev and Next have no lasting state: the panel is drawn inset around the player call and
    // raised again right after it.
    case 5:
    case 6: {
      const int number = PanelNumber(key);
      SetInset(number, true);
      if (player_) {
        if (number == 5) {
          player_->mnuPlayerPrev_Click();
        } else {
          player_->mnuPlayerNext_Click();
        }
      }
      SetInset(number, false);
      break;
    }
    default: break;
  }
}

// A press on any panel label becomes a click by its object name. The event is then still passed to
// the base class, so the label also receives it.
bool frmPlaylist::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    for (QLabel* label : panels_) {
      if (watched == label) sbStatusBar_PanelClick(label->objectName());
    }
  }
  return QWidget::eventFilter(watched, event);
}

// With a player attached and the window visible, closing only hides the window through
// hideRequested and the window is not closed; without a player, it closes normally.
void frmPlaylist::closeEvent(QCloseEvent* event) {
  // Closing the window is View, "&Playlist": the menu's check follows.
  if (player_ && isVisible()) {
    event->ignore();
    emit hideRequested();
    return;
  }
  QWidget::closeEvent(event);
}

}  // namespace trackwise::playlist
