// Extended reading of an audio file (an option, off by default). An MP3
// file: the first valid MPEG frame after any ID3v2 tag, found within a
// bounded distance; the play time and average bitrate of a VBR file from
// its Xing/Info or VBRI header, else from the stream's length and the
// average of the frames within reach; and the tags of ID3v2.2/2.3/2.4 and
// APE, falling back to ID3v1. Tags and VBR headers are read by TagLib,
// except that an import reads the commonest tags itself, as TagLib would
// (ReadMpegPlainlyFromBytes). Damaged input gives what can be read, never
// more than bounded work: a tag is read up to kMaxTagBytes, the frame
// search looks kSyncSearchBytes past the tag.
//
// The other formats of a collection (read when the option to catalogue all
// formats lets the import take them, and always when a file is named):
// FLAC, Ogg Vorbis and Opus, MP4/M4A, WAV and AIFF through TagLib's own
// readers, which read the headers, tags and chunk or atom lists and never
// walk the audio; ADTS AAC like an MP3 (its tags by TagLib, its frames by
// ours). The same window applies: at most kMaxTagBytes from the start and
// the last MiB are visible to TagLib, so a lying size cannot make it read a
// whole large file. A file whose content is not what its name says gives
// `refused` and nothing else.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "import/file_probe.h"

namespace trackwise::import {

inline constexpr std::size_t kSyncSearchBytes = 128 * 1024;
inline constexpr std::size_t kMaxTagBytes = 32 * 1024 * 1024;

// The formats of audio file there are readers for, by file name extension.
enum class AudioFormat { kMpeg, kFlac, kOgg, kOpus, kMp4, kAac, kWav, kAiff };

// The format a name's extension stands for, letter case aside: .mp3; .flac;
// .ogg and .oga; .opus; .m4a and .mp4; .aac; .wav; .aif and .aiff. Nothing
// for any other name.
std::optional<AudioFormat> AudioFormatOfName(std::string_view name);
// The name of a format as Track Info shows it ("FLAC", "Ogg Vorbis", ...).
const char* AudioFormatName(AudioFormat format);

struct ExtendedInfo {
  int openError = 0;         // errno when the file could not be opened; nothing else is set then
  bool regularFile = false;  // it opened and is a regular file (only then is it read)
  std::string refused;       // the content is not of the format its name says: why
  std::string format;        // what was read: "MPEG", "FLAC", "Ogg Vorbis", "Opus", "MP4 (AAC)", "MP4 (ALAC)", ...
  bool audio = false;        // audio was found (MP3: a valid MPEG audio frame)
  bool vbrHeader = false;    // time and bitrate come from a Xing/Info or VBRI header
  int bitrateKbps = 0;       // average over the stream
  int sampleRateHz = 0;
  int channels = 0;
  int bitsPerSample = 0;  // lossless formats
  std::int32_t playSeconds = 0;
  // Tag fields as UTF-8, empty (0) when absent.
  std::string title, artist, album, comment, genre;
  std::int64_t track = 0;
  std::int64_t year = 0;
  std::string tags;  // the kinds found, e.g. "ID3v2.3, ID3v1", "Vorbis comment"
};

// The tag fields read: every one (Track Info), or those a track row and the
// "From tags" structure take (title, artist, album, track number), which
// costs an import less.
enum class TagFields { kAll, kForRow };

// Reads the file `name` in the directory open as `directoryFd` (AT_FDCWD
// for a path), as the format its name says (MP3 for any name without a
// known extension). A file that is not a regular file is not read.
ExtendedInfo ReadExtendedInfo(int directoryFd, const std::string& name, TagFields fields = TagFields::kAll);
ExtendedInfo ReadExtendedInfo(const std::string& path, TagFields fields = TagFields::kAll);
// The same over bytes in memory (tests, fuzzing).
ExtendedInfo ReadExtendedInfoFromBytes(std::string_view bytes, AudioFormat format = AudioFormat::kMpeg,
                                       TagFields fields = TagFields::kAll);
// The plain reading of an MP3 file, which an import (TagFields::kForRow)
// tries first: the commonest tags read from the bytes at hand, as TagLib
// reads them. Nothing when it leaves the file to TagLib.
std::optional<ExtendedInfo> ReadMpegPlainlyFromBytes(std::string_view bytes);

// A prober whose answers carry each file's ExtendedInfo. Reading tags costs
// more than the rest of an import, so started probes are read on worker
// threads (one fewer than the processors, at least one, at most
// `maxWorkers`) while the caller writes rows; a probe finished before a
// worker took it is read by the caller.
std::unique_ptr<FileProber> MakeExtendedProber(unsigned maxWorkers = 4);

}  // namespace trackwise::import
