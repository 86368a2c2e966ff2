// The track information dialog " MPEG File Info": asks for an MP3 file and
// shows its ID3v1 tag and MPEG header line. It only shows: nothing typed
// into its boxes is stored anywhere.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "platform/dialogs.h"

class QLineEdit;
class QPushButton;

namespace trackwise::import {

class frmInfo : public QDialog {
  Q_OBJECT
 public:
  // Reads `file` (when none is given, asks for one first) before the dialog
  // is shown. With `extendedReading` the file's ID3v2/APE tags and VBR
  // header are read and the track number, genre, kinds of tag and format are
  // shown too. With `allFormats` (which reads the extended way) the file
  // dialog offers the files of every format the extended reader knows. The
  // boxes show, and take no typing.
  frmInfo(platform::Dialogs& dialogs, QWidget* owner, bool extendedReading = false, bool allFormats = false,
          std::optional<std::string> file = std::nullopt);

  QLineEdit* Song;
  QLineEdit* Artist;
  QLineEdit* Album;
  QLineEdit* Comment;
  QLineEdit* Year;
  QLineEdit* MP3Info;
  // Shown with the extended reading only.
  QLineEdit* Track = nullptr;
  QLineEdit* Genre = nullptr;
  QLineEdit* Tags = nullptr;
  QLineEdit* Format = nullptr;
  QPushButton* cmdOK;

 private:
  void Form_Load(std::optional<std::string> file);
  // Reads the file into the boxes.
  void Show(const std::string& file);
  platform::Dialogs& dialogs_;
  bool extendedReading_;
  bool allFormats_;
};

}  // namespace trackwise::import
