// The MPEG audio frame header at the start of a file, and the ID3v1 tag in
// its last 128 bytes. The reader is deliberately shallow: it looks at the
// first three bytes and the file's length, never searches for a frame sync,
// and reads at most 128 more bytes for the tag. A file that begins with an
// ID3v2 tag (as nearly every MP3 made since 2000 does) has its frame header
// right after the tag, which the tag's header sizes: the reader looks there
// instead, and times the audio after the tag. When that first frame carries
// a VBR header (Xing, Info or VBRI, as encoders write into a frame of
// silence), its frame and byte counts give the time and the average bitrate
// instead: the first frame's own bitrate says nothing of a VBR file's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/play_time.h"
#include "common/text.h"
#include "platform/byte_source.h"

namespace trackwise::import {

using platform::ByteSource;
using platform::FileSource;
using platform::MemorySource;

struct MpegAudioInfo {
  bool valid = false;  // byte 0 is 0xFF and byte 1 starts with three set bits
  int versionField = 0;     // bits 4-3 of byte 1
  int layerField = 0;       // bits 2-1 of byte 1 (1 Layer III, 2 Layer II, 3 Layer I)
  int bitrateIndex = 0;     // bits 7-4 of byte 2
  int sampleRateIndex = 0;  // bits 3-2 of byte 2
  std::optional<std::int16_t> bitrateKbps;  // absent when no table applies
  std::optional<double> sampleRateKHz;      // absent when no table applies
  std::int32_t playSeconds = 0;             // 0 when the bitrate is 0 or absent
  std::string vbrHeader;                    // "Xing", "Info" or "VBRI" when the first frame carries one
};

// The ID3v1 fields as stored: bytes up to the first NUL, spaces kept, in the
// tag's single-byte code page (see Windows1252ToUtf8).
struct Id3v1Tag {
  std::string title, artist, album, year, comment;
};

// Where the audio of a file that begins with an ID3v2 tag starts: the tag's
// ten-byte header, its size (as the header gives it, in 7-bit bytes), and
// the footer when the header announces one. Nothing when `head` (the
// file's first bytes, at least ten) does not begin with a well-formed ID3v2
// header.
std::optional<std::uint64_t> Id3v2End(const unsigned char* head, std::size_t size);

// The header fields from the first three bytes, or from the three after a
// leading ID3v2 tag. The play time is the length of the audio (the file's
// length, less a leading ID3v2 tag) at the header's bitrate; with a VBR
// header in a Layer III frame, the header's frames at the frame's sampling
// rate, and the bitrate the header's bytes (else the audio's) over that time.
// Version field 0 (MPEG-2.5) reads as version field 1 does. Never fails: a
// source too short or unreadable gives valid == false.
MpegAudioInfo ReadMpegAudioInfo(ByteSource& source);
MpegAudioInfo ReadMpegAudioInfo(const std::string& path);

// The tag, or nothing when the 128 bytes before the end do not start with
// exactly "TAG" (or the source is shorter than 128 bytes).
std::optional<Id3v1Tag> ReadId3v1Tag(ByteSource& source);

// The track information line: "128kBit/s, 44.1kHz - Time: 04:10", built on
// the initial text "MP3Info" as the information dialog builds it, or
// "Invalid MPEG file". The sampling rate is written as "00.0" with
// `decimalSeparator` (UTF-8 text: some locales use a character outside
// Latin-1, such as the Arabic decimal separator).
std::string MpegInfoLine(const MpegAudioInfo& info, const std::string& decimalSeparator = ".");

}  // namespace trackwise::import
