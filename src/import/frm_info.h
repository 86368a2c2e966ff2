// The track information dialog " MPEG File Info": asks for an MP3 file and
// shows its ID3v1 tag and MPEG header line. It only shows: nothing typed
// into its boxes is stored anywhere.
#pragma once

#include <QDialog>

#include "platform/dialogs.h"

class QLineEdit;
class QPushButton;

namespace trackwise::import {

class frmInfo : public QDialog {
  Q_OBJECT
 public:
  // Asks for the file and reads it before the dialog is shown.
  frmInfo(platform::Dialogs& dialogs, QWidget* owner);

  QLineEdit* Song;
  QLineEdit* Artist;
  QLineEdit* Album;
  QLineEdit* Comment;
  QLineEdit* Year;
  QLineEdit* MP3Info;
  QPushButton* cmdOK;

 private:
  void Form_Load();
  platform::Dialogs& dialogs_;
};

}  // namespace trackwise::import
