/*
 * The options dialog, with three tab pages of check boxes and radio buttons. The constructor
 * builds the widgets, connects each one's clicked signal to Changed, and ends with Form_Load.
 * Form_Load copies the host's stored values into the widgets and disables Apply. cmdApply_Click
 * writes the widgets back into values_ and hands them to the host, then sets column widths and
 * panel buttons. Keys the dialog does not show keep the values Form_Load read. OK applies and
 * accepts, and Cancel rejects without writing.
 */
#include "options/frm_options.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

#include "player/player_driver.h"

namespace trackwise::options {

namespace {

// Ticked gives the bool the host calls take; Flag gives the 0 or 1 stored in values_.
bool Ticked(const QCheckBox* box) { return box->isChecked(); }
std::int16_t Flag(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

}  // namespace

// Only clicked, which setChecked does not emit, enables Apply, so loading values leaves it
// disabled.
QCheckBox* frmOptions::Box(QWidget* page, const char* name, const char* caption) {
  auto* box = new QCheckBox(caption, page);
  box->setObjectName(name);
  connect(box, &QCheckBox::clicked, this, &frmOptions::Changed);
  return box;
}

QRadioButton* frmOptions::Choice(QWidget* page, const char* name, const char* caption) {
  auto* choice = new QRadioButton(caption, page);
  choice->setObjectName(name);
  connect(choice, &QRadioButton::clicked, this, &frmOptions::Changed);
  return choice;
}

frmOptions::frmOptions(OptionsHost& host, QWidget* owner) : QDialog(owner), host_(host) {
  setObjectName("frmOptions");
  setWindowTitle(" Setup options");
  setModal(true);
  tbsOptions = new QTabWidget(this);
  tbsOptions->setObjectName("tbsOptions");
  tbsOptions->setAccessibleName("Options");
  // The ampersands give the tab captions their Alt mnemonics.
  const char* tabs[] = {"&General options", "&Player options", "&Playlist options"};
  const char* tips[] = {"Edit general options", "Edit playback options", "Edit playlist options"};
  for (int i = 0; i < 3; ++i) {
    picOptions[i] = new QWidget(tbsOptions);
    picOptions[i]->setObjectName(QStringLiteral("picOptions%1").arg(i));
    tbsOptions->addTab(picOptions[i], tabs[i]);
    tbsOptions->setTabToolTip(i, tips[i]);
  }

  // General page.
  QWidget* general = picOptions[0];
  frmStatusBar = new QGroupBox("Info displayed on Statusbar:", general);
  frmStatusBar->setObjectName("frmStatusBar");
  chkStatusbar = Box(frmStatusBar, "chkStatusbar", "Display playtime");
  // Index 0 is empty so that box n is stored choice n, from 1 to 3; rdStatusbar[0] is not set
  // here.
  const char* counts[] = {"", "Display no. of tracks and folders", "Display no. of tracks", "Display no. of folders"};
  auto* statusLayout = new QVBoxLayout(frmStatusBar);
  statusLayout->addWidget(chkStatusbar);
  // Makes the three choices exclusive, with ids 1 to 3.
  auto* statusChoices = new QButtonGroup(this);
  for (int n = 1; n <= 3; ++n) {
    rdStatusbar[n] = Choice(frmStatusBar, qPrintable(QStringLiteral("rdStatusbar%1").arg(n)), counts[n]);
    statusChoices->addButton(rdStatusbar[n], n);
    statusLayout->addWidget(rdStatusbar[n]);
  }
  chkToolbar = Box(general, "chkToolbar", "Save toolbar buttons");
  chkPlaylistSave = Box(general, "chkPlaylistSave", "Save playlist size and position");
  chkWinSave = Box(general, "chkWinSave", "Save window size and position");
  chkExtended = Box(general, "chkExtended", "Read ID3v2 tags and VBR headers");
  chkExtended->setToolTip("Import title, track number, bitrate and play time from each file's tags and VBR header");
  chkAllFormats = Box(general, "chkAllFormats", "Also catalogue FLAC, Ogg, Opus, M4A, WAV and AIFF files");
  chkAllFormats->setToolTip("Import .flac, .ogg, .oga, .opus, .m4a, .mp4, .aac, .wav, .aif and .aiff files besides "
                            "MP3 files, reading their tags the extended way (which this switches on)");
  // The other formats are read the extended way only: each box follows the other.
  connect(chkAllFormats, &QCheckBox::toggled, this, [this](bool on) {
    if (on) chkExtended->setChecked(true);
  });
  connect(chkExtended, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) chkAllFormats->setChecked(false);
  });
  frmListView = new QGroupBox("Info displayed in Track view:", general);
  frmListView->setObjectName("frmListView");
  auto* listLayout = new QVBoxLayout(frmListView);
  // Index 0 is empty so that box n matches the host's column n, from 1 to 5.
  const char* columns[] = {"", "Display Track Directory", "Display Track Filename", "Display Track Number",
                           "Display Track Bitrate", "Display Track Time"};
  for (int n = 1; n <= 5; ++n) {
    chkListView[n] = Box(frmListView, qPrintable(QStringLiteral("chkListView%1").arg(n)), columns[n]);
    listLayout->addWidget(chkListView[n]);
  }
  auto* generalLeft = new QVBoxLayout;
  generalLeft->addWidget(frmStatusBar);
  generalLeft->addWidget(chkToolbar);
  generalLeft->addWidget(chkPlaylistSave);
  generalLeft->addWidget(chkWinSave);
  generalLeft->addWidget(chkExtended);
  generalLeft->addWidget(chkAllFormats);
  generalLeft->addStretch();
  auto* generalLayout = new QHBoxLayout(general);
  generalLayout->addLayout(generalLeft);
  generalLayout->addWidget(frmListView, 0, Qt::AlignTop);

  // Player page.
  QWidget* player = picOptions[1];
  chkPlayerHide = Box(player, "chkPlayerHide", "Hide player when playing");
  chkPlayerOnTop = Box(player, "chkPlayerOnTop", "Player always on top");
  chkPlayerRandom = Box(player, "chkPlayerRandom", "Randomize Playlist");
  chkPlayerShort = Box(player, "chkPlayerShort", "Save short filenames");
  chkRecursive = Box(player, "chkRecursive", "Recursive track selection");
  // Besides Changed, this enables or disables the three choices.
  connect(chkRecursive, &QCheckBox::clicked, this, &frmOptions::chkRecursive_Click);
  // Index i is the stored kRecursiveOption value, from 0 to 2.
  const char* recursive[] = {"Only from Folder view", "Only from Playlist view", "Both from Folder/Playlist view"};
  auto* recursiveChoices = new QButtonGroup(this);
  auto* playerLayout = new QVBoxLayout(player);
  for (QCheckBox* box : {chkPlayerHide, chkPlayerOnTop, chkPlayerRandom, chkPlayerShort, chkRecursive}) {
    playerLayout->addWidget(box);
  }
  for (int i = 0; i < 3; ++i) {
    rdRecursive[i] = Choice(player, qPrintable(QStringLiteral("rdRecursive%1").arg(i)), recursive[i]);
    recursiveChoices->addButton(rdRecursive[i], i);
    auto* indented = new QHBoxLayout;
    // The indent sets the choices under the box that enables them.
    indented->addSpacing(20);
    indented->addWidget(rdRecursive[i]);
    playerLayout->addLayout(indented);
  }
  playerLayout->addStretch();

  // Playlist page.
  QWidget* playlist = picOptions[2];
  frmPlaylistButtons = new QGroupBox("Buttons on Statusbar:", playlist);
  frmPlaylistButtons->setObjectName("frmPlaylistButtons");
  auto* buttonsLayout = new QVBoxLayout(frmPlaylistButtons);
  const char* buttons[] = {"Stop button", "Play button", "Pause button", "Prev. Track button", "Next Track button"};
  for (int i = 0; i < 5; ++i) {
    chkPlaylistButtons[i] =
        Box(frmPlaylistButtons, qPrintable(QStringLiteral("chkPlaylistButtons%1").arg(i)), buttons[i]);
    buttonsLayout->addWidget(chkPlaylistButtons[i]);
  }
  chkPlaylistPlayMode = Box(playlist, "chkPlaylistPlayMode", "Play only selected entries");
  chkPlaylistOnTop = Box(playlist, "chkPlaylistOnTop", "Always on top");
  auto* playlistLayout = new QVBoxLayout(playlist);
  playlistLayout->addWidget(frmPlaylistButtons);
  playlistLayout->addWidget(chkPlaylistPlayMode);
  playlistLayout->addWidget(chkPlaylistOnTop);
  playlistLayout->addStretch();

  cmdOK = new QPushButton("OK", this);
  cmdOK->setObjectName("cmdOK");
  // Enter activates OK.
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton("Cancel", this);
  cmdCancel->setObjectName("cmdCancel");
  cmdApply = new QPushButton("&Apply", this);
  cmdApply->setObjectName("cmdApply");
  connect(cmdOK, &QPushButton::clicked, this, &frmOptions::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmOptions::cmdCancel_Click);
  connect(cmdApply, &QPushButton::clicked, this, &frmOptions::cmdApply_Click);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch();
  buttonRow->addWidget(cmdOK);
  buttonRow->addWidget(cmdCancel);
  buttonRow->addWidget(cmdApply);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tbsOptions);
  layout->addLayout(buttonRow);

  // Both shortcuts go through Form_KeyDown as Key_Tab. Qt reports Shift+Tab as Key_Backtab, so
  // that is the sequence the second one listens for.
  auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
  connect(next, &QShortcut::activated, this, [this] { Form_KeyDown(Qt::Key_Tab, Qt::ControlModifier); });
  auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
  connect(previous, &QShortcut::activated, this,
          [this] { Form_KeyDown(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier); });
  // Runs only after every widget exists.
  Form_Load();
}

void frmOptions::Form_Load() {
  values_ = host_.Options();
  chkWinSave->setChecked(values_[Option::kSaveWinPos] != 0);
  chkPlaylistSave->setChecked(values_[Option::kSavePlayPos] != 0);
  chkToolbar->setChecked(values_[Option::kSaveToolbar] != 0);
  chkExtended->setChecked(values_[Option::kExtendedReading] != 0);
  chkAllFormats->setChecked(values_[Option::kAllFormats] != 0);
  // The dialog always opens on the first page.
  tbsOptions->setCurrentIndex(0);
  // A column's box is ticked when its width is not zero.
  for (int n = 1; n <= 5; ++n) chkListView[n]->setChecked(host_.ColumnWidth(n) != 0);
  // A stored value without a known choice shows (and on Apply stores) the
  // default choice, tracks and folders.
  const int info = values_[Option::kInfoDisplay];
  rdStatusbar[InfoDisplayChoice(info)]->setChecked(true);
  chkStatusbar->setChecked(InfoDisplayPlaytime(info));
  chkPlayerHide->setChecked(values_[Option::kHidePlayer] != 0);
  chkPlayerOnTop->setChecked(values_[Option::kPlayerOnTop] != 0);
  // Hiding and raising reach a player only through its window: WinPlay3 and
  // WinAMP. For any other player the two would do nothing, and say so.
  const std::string player = host_.PlayerPath();
  // An empty player path counts as a window player, so the two boxes stay enabled.
  const bool windowPlayer = player.empty() || player::KindOf(player) != player::PlayerKind::kOther;
  for (QCheckBox* box : {chkPlayerHide, chkPlayerOnTop}) {
    box->setEnabled(windowPlayer);
    box->setToolTip(windowPlayer ? QString()
                                 : QString::fromStdString("No effect on " + player +
                                                          ": only WinPlay3 and WinAMP players are hidden or kept on "
                                                          "top, through their windows."));
  }
  chkPlayerRandom->setChecked(values_[Option::kRandomize] != 0);
  chkPlayerShort->setChecked(values_[Option::kShortNames] != 0);
  chkRecursive->setChecked(values_[Option::kRecursive] != 0);
  const int recursive = values_[Option::kRecursiveOption];
  // A stored value outside 0 to 2 ticks no choice, and Apply then keeps that value.
  if (recursive >= 0 && recursive <= 2) rdRecursive[recursive]->setChecked(true);
  for (QRadioButton* choice : rdRecursive) choice->setEnabled(chkRecursive->isChecked());
  chkPlaylistOnTop->setChecked(values_[Option::kPlaylistOnTop] != 0);
  chkPlaylistPlayMode->setChecked(values_[Option::kPlayBackMode] != 0);
  // The host numbers the panel buttons 2 to 6, so box i is button i + 2.
  for (int i = 0; i < 5; ++i) chkPlaylistButtons[i]->setChecked(host_.PlaylistPanelVisible(i + 2));
  // Apply starts disabled on each load, since nothing has been clicked yet.
  cmdApply->setEnabled(false);
}

void frmOptions::Changed() { cmdApply->setEnabled(true); }

void frmOptions::chkRecursive_Click() {
  for (QRadioButton* choice : rdRecursive) choice->setEnabled(chkRecursive->isChecked());
}

void frmOptions::Form_KeyDown(int key, Qt::KeyboardModifiers modifiers) {
  if (key != Qt::Key_Tab || !(modifiers & Qt::ControlModifier)) return;
  const int count = tbsOptions->count();
  // A step of count - 1 moves one tab back modulo count. With 3 tabs on tab 0, Shift gives (0 + 2)
  // % 3 = 2, the last tab.
  const int step = (modifiers & Qt::ShiftModifier) ? count - 1 : 1;
  tbsOptions->setCurrentIndex((tbsOptions->currentIndex() + step) % count);
}

void frmOptions::cmdApply_Click() {
  values_[Option::kSaveWinPos] = Flag(chkWinSave);
  values_[Option::kSavePlayPos] = Flag(chkPlaylistSave);
  values_[Option::kSaveToolbar] = Flag(chkToolbar);
  values_[Option::kExtendedReading] = Flag(chkExtended);
  values_[Option::kAllFormats] = Flag(chkAllFormats);
  for (int n = 1; n <= 5; ++n) {
    const double width = ColumnWidthOnApply(Ticked(chkListView[n]), host_.ColumnWidth(n));
    // A width of 0, which hides the column, is written again on each Apply even when it is
    // unchanged.
    if (width != host_.ColumnWidth(n) || width == 0) host_.SetColumnWidth(n, width);
  }
  // With no choice ticked, choice 1 is stored.
  int choice = 1;
  for (int n = 1; n <= 3; ++n) {
    if (rdStatusbar[n]->isChecked()) choice = n;
  }
  // The choice and the playtime box go into one stored value.
  values_[Option::kInfoDisplay] = PackInfoDisplay(choice, Ticked(chkStatusbar));
  values_[Option::kHidePlayer] = Flag(chkPlayerHide);
  values_[Option::kPlayerOnTop] = Flag(chkPlayerOnTop);
  values_[Option::kRandomize] = Flag(chkPlayerRandom);
  values_[Option::kShortNames] = Flag(chkPlayerShort);
  values_[Option::kRecursive] = Flag(chkRecursive);
  for (int i = 0; i < 3; ++i) {
    // With no choice ticked, the loaded value stays.
    if (rdRecursive[i]->isChecked()) values_[Option::kRecursiveOption] = static_cast<std::int16_t>(i);
  }
  values_[Option::kPlaylistOnTop] = Flag(chkPlaylistOnTop);
  values_[Option::kPlayBackMode] = Flag(chkPlaylistPlayMode);
  host_.ApplyOptions(values_);
  // The panel is updated once, after all five buttons are set.
  for (int i = 0; i < 5; ++i) host_.SetPlaylistPanelVisible(i + 2, Ticked(chkPlaylistButtons[i]));
  host_.UpdatePlaylistPanel();
  cmdApply->setEnabled(false);
}

void frmOptions::cmdOK_Click() {
  // OK writes every value again, even when Apply is disabled.
  cmdApply_Click();
  accept();
}

// Anything already handed to the host by Apply stays in effect.
void frmOptions::cmdCancel_Click() { reject(); }

}  // namespace trackwise::options
