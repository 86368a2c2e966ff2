// What the track information dialog shows for a file: the five tag boxes and
// the MPEG information line.
#pragma once

#include <string>

#include "platform/dialogs.h"

namespace trackwise::import {

struct TrackInfo {
  std::string Song = "Song", Artist = "Artist", Album = "Album", Comment = "Comment", Year = "Year";
  std::string MP3Info = "MP3Info";
};

// Reads the file's header and tag (opening it once). A file that FileExists
// does not find leaves the initial texts; without a tag each box reads
// "Unknown". Tag texts are converted from Windows-1252 to UTF-8.
TrackInfo ReadTrackInfo(const std::string& path, platform::Dialogs& dialogs, const std::string& decimalSeparator = ".");

}  // namespace trackwise::import
