// Extended reading of an MP3 file (an option, off by default): the first
// valid MPEG frame after any ID3v2 tag, found within a bounded distance;
// the play time and average bitrate of a VBR file from its Xing/Info or
// VBRI header, else from the stream's length and the first frame's
// bitrate; and the tags of ID3v2.2/2.3/2.4 and APE, falling back to ID3v1.
// Tags and VBR headers are read by TagLib. Damaged input gives what can be
// read, never more than bounded work: a tag is read up to kMaxTagBytes, the
// frame search looks kSyncSearchBytes past the tag.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "import/file_probe.h"

namespace trackwise::import {

inline constexpr std::size_t kSyncSearchBytes = 128 * 1024;
inline constexpr std::size_t kMaxTagBytes = 32 * 1024 * 1024;

struct ExtendedInfo {
  int openError = 0;         // errno when the file could not be opened; nothing else is set then
  bool regularFile = false;  // it opened and is a regular file (only then is it read)
  bool audio = false;        // a valid MPEG audio frame was found
  bool vbrHeader = false;    // time and bitrate come from a Xing/Info or VBRI header
  int bitrateKbps = 0;       // average over the stream
  int sampleRateHz = 0;
  int channels = 0;
  std::int32_t playSeconds = 0;
  // Tag fields as UTF-8, empty (0) when absent.
  std::string title, artist, album, comment, genre;
  std::int64_t track = 0;
  std::int64_t year = 0;
  std::string tags;  // the kinds found, e.g. "ID3v2.3, ID3v1"
};

// Reads the file `name` in the directory open as `directoryFd` (AT_FDCWD
// for a path). A file that is not a regular file is not read.
ExtendedInfo ReadExtendedInfo(int directoryFd, const std::string& name);
ExtendedInfo ReadExtendedInfo(const std::string& path);
// The same over bytes in memory (tests, fuzzing).
ExtendedInfo ReadExtendedInfoFromBytes(std::string_view bytes);

// A prober whose answers carry each file's ExtendedInfo. Reading tags costs
// more than the rest of an import, so started probes are read on worker
// threads (one fewer than the processors, at least one, at most
// `maxWorkers`) while the caller writes rows; a probe finished before a
// worker took it is read by the caller.
std::unique_ptr<FileProber> MakeExtendedProber(unsigned maxWorkers = 4);

}  // namespace trackwise::import
