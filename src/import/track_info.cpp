#include "import/track_info.h"

#include "import/mpeg_reader.h"
#include "platform/file_exists.h"

namespace trackwise::import {

TrackInfo ReadTrackInfo(const std::string& path, platform::Dialogs& dialogs, const std::string& decimalSeparator) {
  TrackInfo info;
  if (platform::FileExists(path, dialogs) == 0) return info;
  FileSource file(path);
  info.MP3Info = MpegInfoLine(ReadMpegAudioInfo(file), decimalSeparator);
  if (const auto tag = ReadId3v1Tag(file)) {
    info.Song = Windows1252ToUtf8(tag->title);
    info.Artist = Windows1252ToUtf8(tag->artist);
    info.Album = Windows1252ToUtf8(tag->album);
    info.Year = Windows1252ToUtf8(tag->year);
    info.Comment = Windows1252ToUtf8(tag->comment);
  } else {
    info.Song = info.Artist = info.Album = info.Year = info.Comment = "Unknown";
  }
  return info;
}

}  // namespace trackwise::import
