// The dialog " Setup options": three pages of check boxes and choices over
// the program's in-memory settings. Apply writes them (and shows the column
// and playlist-button choices at once); OK applies and closes; Cancel
// closes, keeping what an earlier Apply wrote.
#pragma once

#include <QDialog>
#include <array>
#include <string>
#include <cstdint>

#include "options/options.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace trackwise::options {

// What the dialog reads and changes in the windows around it.
class OptionsHost {
 public:
  virtual ~OptionsHost() = default;
  // The options' values as they stand, and all of them back on Apply.
  virtual OptionValues Options() = 0;
  virtual void ApplyOptions(const OptionValues& values) = 0;
  // Width in twips of column `column` (0 to 5) of the main track list; 0
  // when hidden.
  virtual double ColumnWidth(int column) = 0;
  // Sets the width of the column in the main track list and the playlist.
  virtual void SetColumnWidth(int column, double twips) = 0;
  // Panels 2 to 6 of the playlist window's status bar.
  virtual bool PlaylistPanelVisible(int number) = 0;
  virtual void SetPlaylistPanelVisible(int number, bool visible) = 0;
  virtual void UpdatePlaylistPanel() = 0;
  // The chosen player's path (empty: none chosen).
  virtual std::string PlayerPath() const { return {}; }
};

class frmOptions : public QDialog {
  Q_OBJECT
 public:
  frmOptions(OptionsHost& host, QWidget* owner);

  QTabWidget* tbsOptions;
  std::array<QWidget*, 3> picOptions{};
  // General page.
  QGroupBox* frmStatusBar;
  QCheckBox* chkStatusbar;
  std::array<QRadioButton*, 4> rdStatusbar{};  // indexes 1 to 3
  QCheckBox* chkToolbar;
  QCheckBox* chkPlaylistSave;
  QCheckBox* chkWinSave;
  QGroupBox* frmListView;
  std::array<QCheckBox*, 6> chkListView{};  // indexes 1 to 5
  QCheckBox* chkExtended;  // "Read ID3v2 tags and VBR headers"
  QCheckBox* chkAllFormats;  // "Also catalogue FLAC, Ogg, Opus, M4A, WAV and AIFF files"
  // Player page.
  QCheckBox* chkPlayerHide;
  QCheckBox* chkPlayerOnTop;
  QCheckBox* chkPlayerRandom;
  QCheckBox* chkPlayerShort;
  QCheckBox* chkRecursive;
  std::array<QRadioButton*, 3> rdRecursive{};
  // Playlist page.
  QGroupBox* frmPlaylistButtons;
  std::array<QCheckBox*, 5> chkPlaylistButtons{};
  QCheckBox* chkPlaylistPlayMode;
  QCheckBox* chkPlaylistOnTop;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;
  QPushButton* cmdApply;

  void Form_Load();
  // Ctrl+Tab selects the next page, Ctrl+Shift+Tab the previous one.
  void Form_KeyDown(int key, Qt::KeyboardModifiers modifiers);
  void cmdApply_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  void chkRecursive_Click();

 private:
  void Changed();
  QCheckBox* Box(QWidget* page, const char* name, const char* caption);
  QRadioButton* Choice(QWidget* page, const char* name, const char* caption);

  OptionsHost& host_;
  // A copy of the options, edited here and handed back whole on Apply.
  OptionValues values_;
};

}  // namespace trackwise::options
