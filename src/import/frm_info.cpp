/*
 * Shows the fields of one audio file in read-only boxes. The constructor builds six boxes, plus
 * Track, Genre, Tags and Format with extended reading, then calls Form_Load. Form_Load either
 * shows the file it was given or asks for one with an open-file dialog. Show reads the file with
 * ReadTrackInfo and copies each result field into its box.
 */
#include "import/frm_info.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "import/track_info.h"

namespace trackwise::import {

frmInfo::frmInfo(platform::Dialogs& dialogs, QWidget* owner, bool extendedReading, bool allFormats,
                 std::optional<std::string> file)
    : QDialog(owner), dialogs_(dialogs), extendedReading_(extendedReading || allFormats), allFormats_(allFormats) {
  setObjectName("frmInfo");
  setWindowTitle(" MPEG File Info");
  setModal(true);

  auto* form = new QFormLayout;
  auto box = [this, form](QLineEdit*& edit, const char* name, const char* label, const char* initial) {
    edit = new QLineEdit(initial, this);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    // The accessible name is the label without its final colon, so "Song:" becomes "Song".
    edit->setAccessibleName(QString(label).chopped(1));
    edit->setMinimumWidth(320);
    auto* caption = new QLabel(label, this);
    caption->setBuddy(edit);
    form->addRow(caption, edit);
  };
  box(Song, "Song", "Song:", "Song");
  box(Artist, "Artist", "Artist:", "Artist");
  box(Album, "Album", "Album:", "Album");
  box(Comment, "Comment", "Comment:", "Comment");
  box(Year, "Year", "Year:", "Year");
  box(MP3Info, "MP3Info", "MPEG Info:", "MP3Info");
  if (extendedReading_) {
    box(Track, "Track", "Track:", "");
    box(Genre, "Genre", "Genre:", "");
    box(Tags, "Tags", "Tags:", "");
    box(Format, "Format", "Format:", "");
  }

  cmdOK = new QPushButton("&OK", this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setAccessibleName("OK");
  cmdOK->setDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(cmdOK, 0, Qt::AlignRight);

  // Runs after every box exists, so Show can fill them.
  Form_Load(std::move(file));
}

void frmInfo::Form_Load(std::optional<std::string> file) {
  if (file) {
    Show(*file);
    return;
  }
  platform::FileDialogOptions options;
  options.title = "Select MPEG file";
  options.filter = "MPEG Audio Layer Files (*.MP*)|*.mp*|MPEG Layer III Files (*.MP3)|*.mp3";
  // With all formats, an entry for every audio type is put before the two MPEG entries, which
  // makes it the first filter listed.
  if (allFormats_) {
    options.filter = "Audio Files (*.mp3;*.flac;*.ogg;*.oga;*.opus;*.m4a;*.mp4;*.aac;*.wav;*.aif;*.aiff)|"
                     "*.mp3;*.flac;*.ogg;*.oga;*.opus;*.m4a;*.mp4;*.aac;*.wav;*.aif;*.aiff|" +
                     options.filter;
  }
  options.mustExist = true;
  // If the dialog is cancelled nothing is read, and the boxes keep their initial text.
  if (const auto chosen = dialogs_.OpenFile(options)) Show(*chosen);
}

void frmInfo::Show(const std::string& file) {
  const QString separator = QLocale().decimalPoint();
  // The locale's decimal point is passed to the reader, with "." used when the locale gives an
  // empty one.
  const TrackInfo info = ReadTrackInfo(file, separator.isEmpty() ? "." : separator.toStdString(), extendedReading_);
  if (!info.problem.ok()) {
    // A problem is reported, but the fields read are still shown.
    dialogs_.ShowMessage(info.problem.message(), platform::MsgButtons::kOk, platform::MsgIcon::kExclamation);
  }
  const std::pair<QLineEdit*, const std::string*> boxes[] = {
      {Song, &info.Song}, {Artist, &info.Artist},   {Album, &info.Album}, {Comment, &info.Comment},
      {Year, &info.Year}, {MP3Info, &info.MP3Info}, {Track, &info.Track}, {Genre, &info.Genre},
      {Tags, &info.Tags}, {Format, &info.Format}};
  for (const auto& [edit, text] : boxes) {
    // Null boxes are skipped, which covers the four extended boxes when extended reading is off.
    if (edit) edit->setText(QString::fromStdString(*text));
  }
}

}  // namespace trackwise::import
