// What the track information dialog shows for a file: the five tag boxes and
// the MPEG information line.
#pragma once

#include <string>

#include "common/status.h"

namespace trackwise::import {

struct TrackInfo {
  std::string Song = "Song", Artist = "Artist", Album = "Album", Comment = "Comment", Year = "Year";
  std::string MP3Info = "MP3Info";
  // Read the extended way: the track number, the genre, the kinds of tag
  // found ("ID3v2.3, ID3v1") and the format ("FLAC, 2 channels, 24 bit"),
  // which the dialog shows only then.
  bool extended = false;
  std::string Track, Genre, Tags, Format;
  // Why the file could not be looked for (the initial texts stay), for the
  // caller to report.
  Status problem;
};

// Reads the file's header and tag (opening it once). A file that FileExists
// does not find leaves the initial texts; without a tag each box reads
// "Unknown". Tag texts are converted from Windows-1252 to UTF-8.
// With `extended`, the tags (ID3v2, APE, ID3v1; the tags of the other
// formats) and the line (the average bitrate and the play time of the
// stream) come from the extended reading, by the format the name says.
TrackInfo ReadTrackInfo(const std::string& path, const std::string& decimalSeparator = ".", bool extended = false);

}  // namespace trackwise::import
