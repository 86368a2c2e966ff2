/*
 * Fills the dialog's texts for one file once FileExists finds it, by one of two readings. The
 * default reading opens the file once for the MPEG header line and the ID3v1 tag. The extended
 * reading copies ExtendedInfo's figures into an MpegAudioInfo only to reuse MpegInfoLine's
 * wording, and also fills the track number, genre, tags and format.
 */
#include "import/track_info.h"

#include <algorithm>

#include "import/extended_reader.h"
#include "import/mpeg_reader.h"
#include "platform/file_exists.h"

namespace trackwise::import {

namespace {

TrackInfo ReadExtendedTrackInfo(const std::string& path, const std::string& decimalSeparator) {
  TrackInfo info;
  info.extended = true;
  const ExtendedInfo read = ReadExtendedInfo(path);
  // The line in the form of the default reading's, with the stream's
  // average bitrate and sampling rate.
  MpegAudioInfo line;
  line.valid = read.audio;
  // Clamped to fit int16: 40000 becomes 32767.
  line.bitrateKbps = static_cast<std::int16_t>(std::min(read.bitrateKbps, 32767));
  // Hertz to kilohertz: 44100 becomes 44.1, shown as "44.1kHz".
  line.sampleRateKHz = read.sampleRateHz / 1000.0;
  line.playSeconds = read.playSeconds;
  info.MP3Info = MpegInfoLine(line, decimalSeparator);
  if (!read.refused.empty()) {
    info.Format = read.refused;
  } else if (read.audio) {
    info.Format = read.format + ", " + std::to_string(read.channels) + (read.channels == 1 ? " channel" : " channels");
    if (read.bitsPerSample > 0) info.Format += ", " + std::to_string(read.bitsPerSample) + " bit";
  } else {
    info.Format = "no audio found";
  }
  if (read.tags.empty()) {
    // Without tags, Track and Genre read "Unknown" as well.
    info.Song = info.Artist = info.Album = info.Year = info.Comment = info.Track = info.Genre = "Unknown";
    info.Tags = "none";
    return info;
  }
  info.Song = read.title;
  info.Artist = read.artist;
  info.Album = read.album;
  info.Comment = read.comment;
  // A zero year or track leaves the box empty rather than showing "0".
  info.Year = read.year != 0 ? std::to_string(read.year) : std::string();
  info.Track = read.track != 0 ? std::to_string(read.track) : std::string();
  info.Genre = read.genre;
  info.Tags = read.tags;
  return info;
}

}  // namespace

TrackInfo ReadTrackInfo(const std::string& path, const std::string& decimalSeparator, bool extended) {
  TrackInfo info;
  const Result<std::int16_t> found = platform::FileExists(path);
  if (!found.ok()) info.problem = found.status();
  // A lookup error, or a zero from FileExists, leaves the initial texts.
  if (!found.ok() || found.value() == 0) return info;
  if (extended) return ReadExtendedTrackInfo(path, decimalSeparator);
  FileSource file(path);
  info.MP3Info = MpegInfoLine(ReadMpegAudioInfo(file), decimalSeparator);
  // Reads the tag through the same FileSource as the header.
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
