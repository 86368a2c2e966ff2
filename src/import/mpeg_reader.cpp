#include "import/mpeg_reader.h"
#include "platform/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace trackwise::import {

namespace {

// Bitrates in kbit/s by [versionField - 1][layerField - 1][bitrateIndex].
// Version field 3 is MPEG-1; 2 is the lower-sampling-frequency set, which
// version field 1 repeats.
constexpr std::int16_t kLsfLayer3[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
constexpr std::int16_t kLsfLayer1[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0};
constexpr const std::int16_t* kBitrateTables[3][3] = {
    {kLsfLayer3, kLsfLayer3, kLsfLayer1},
    {kLsfLayer3, kLsfLayer3, kLsfLayer1},
    {nullptr, nullptr, nullptr},  // MPEG-1, below
};
constexpr std::int16_t kMpeg1Layer3[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr std::int16_t kMpeg1Layer2[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};
constexpr std::int16_t kMpeg1Layer1[16] = {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0};

// Sampling rates in kHz by [versionField - 1][sampleRateIndex]; the stored
// values are 22.1 and 11, not 22.05 and 11.025.
constexpr double kSampleRates[3][4] = {{11, 12, 8, 0}, {22.1, 24, 16, 0}, {44.1, 48, 32, 0}};

const std::int16_t* BitrateTable(int version, int layer) {
  if (version < 0 || version > 3 || layer < 1 || layer > 3) return nullptr;
  if (version == 3) return layer == 1 ? kMpeg1Layer3 : layer == 2 ? kMpeg1Layer2 : kMpeg1Layer1;
  // MPEG-2.5 (version field 0) has the lower-sampling-frequency bitrates.
  return kBitrateTables[std::max(version, 1) - 1][layer - 1];
}

std::uint32_t BigEndian32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// What a VBR header in the first frame says.
struct VbrCounts {
  std::string kind;          // "Xing", "Info" or "VBRI"
  std::uint32_t frames = 0;  // the stream's frames
  std::uint32_t bytes = 0;   // the stream's bytes; 0 when not given
};

// The Xing or Info header after the Layer III side information (whose size
// depends on the version and on mono), or the VBRI header 32 bytes after the
// frame header; `frame` holds the frame's first `size` bytes.
std::optional<VbrCounts> ReadVbrHeader(const unsigned char* frame, std::size_t size, bool mpeg1, bool mono) {
  const std::size_t xing = 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
  if (size >= xing + 8 && (std::memcmp(frame + xing, "Xing", 4) == 0 || std::memcmp(frame + xing, "Info", 4) == 0)) {
    VbrCounts counts;
    counts.kind.assign(reinterpret_cast<const char*>(frame + xing), 4);
    const std::uint32_t flags = BigEndian32(frame + xing + 4);
    std::size_t at = xing + 8;
    if (!(flags & 1) || size < at + 4) return std::nullopt;
    counts.frames = BigEndian32(frame + at);
    at += 4;
    if ((flags & 2) && size >= at + 4) counts.bytes = BigEndian32(frame + at);
    return counts;
  }
  constexpr std::size_t kVbri = 4 + 32;
  if (size >= kVbri + 18 && std::memcmp(frame + kVbri, "VBRI", 4) == 0) {
    VbrCounts counts;
    counts.kind = "VBRI";
    counts.bytes = BigEndian32(frame + kVbri + 10);
    counts.frames = BigEndian32(frame + kVbri + 14);
    return counts;
  }
  return std::nullopt;
}

// Rounded to the nearest whole number, an exact half to the even neighbour,
// at most the largest 32-bit number.
std::int32_t RoundedSeconds(double seconds) {
  const double rounded = std::nearbyint(seconds);
  return rounded >= std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                             : static_cast<std::int32_t>(rounded);
}

}  // namespace

std::optional<std::uint64_t> Id3v2End(const unsigned char* head, std::size_t size) {
  if (size < 10 || std::memcmp(head, "ID3", 3) != 0 || head[3] == 0xFF || head[4] == 0xFF) return std::nullopt;
  std::uint64_t tagSize = 0;
  for (int i = 6; i < 10; ++i) {
    if (head[i] & 0x80) return std::nullopt;
    tagSize = tagSize * 128 + head[i];
  }
  const bool footer = (head[5] & 0x10) != 0;
  return 10 + tagSize + (footer ? 10 : 0);
}

MpegAudioInfo ReadMpegAudioInfo(ByteSource& source) {
  MpegAudioInfo info;
  const auto length = source.Length();
  unsigned char b[3];
  if (!length || *length < 3 || !source.ReadAt(0, b, 3)) return info;
  // After a leading ID3v2 tag, the frame header and the audio follow it.
  std::uint64_t audio = *length;
  std::uint64_t frameStart = 0;
  unsigned char tagHeader[10];
  if (std::memcmp(b, "ID3", 3) == 0 && *length >= 10 && source.ReadAt(0, tagHeader, 10)) {
    if (const auto end = Id3v2End(tagHeader, 10); end && *end <= *length - 3 && source.ReadAt(*end, b, 3)) {
      audio = *length - *end;
      frameStart = *end;
    }
  }
  info.valid = b[0] == 0xFF && (b[1] & 0xE0) == 0xE0;
  if (!info.valid) return info;
  info.versionField = (b[1] & 0x18) / 8;
  info.layerField = (b[1] & 0x06) / 2;
  info.bitrateIndex = (b[2] & 0xF0) / 16;
  info.sampleRateIndex = (b[2] & 0x0C) / 4;
  if (const std::int16_t* table = BitrateTable(info.versionField, info.layerField)) {
    info.bitrateKbps = table[info.bitrateIndex];
  }
  // Version field 0 (MPEG-2.5) has the rates of version field 1.
  info.sampleRateKHz = kSampleRates[std::max(info.versionField, 1) - 1][info.sampleRateIndex];
  if (info.bitrateKbps && *info.bitrateKbps != 0) {
    info.playSeconds = RoundedSeconds(static_cast<double>(audio) * 8.0 / (*info.bitrateKbps * 1000.0));
  }

  // A VBR header in a Layer III frame of a known bitrate and rate.
  if (info.layerField != 1 || info.bitrateIndex == 0 || info.bitrateIndex == 15 || info.sampleRateIndex == 3) {
    return info;
  }
  unsigned char frame[64];
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof frame, *length - frameStart));
  if (want < 4 || !source.ReadAt(frameStart, frame, want)) return info;
  const bool mpeg1 = info.versionField == 3;
  const bool mono = (frame[3] & 0xC0) == 0xC0;
  const auto counts = ReadVbrHeader(frame, want, mpeg1, mono);
  if (!counts || counts->frames == 0) return info;
  // The exact rates in hertz, by version (MPEG-1, MPEG-2, MPEG-2.5).
  constexpr double kHertz[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
  const double hertz = kHertz[mpeg1 ? 0 : info.versionField == 2 ? 1 : 2][info.sampleRateIndex];
  const double samplesPerFrame = mpeg1 ? 1152 : 576;
  const double seconds = counts->frames * samplesPerFrame / hertz;
  const double bytes = counts->bytes != 0 ? counts->bytes : static_cast<double>(audio);
  const double kbps = std::nearbyint(bytes * 8.0 / seconds / 1000.0);
  info.vbrHeader = counts->kind;
  info.playSeconds = RoundedSeconds(seconds);
  info.bitrateKbps = static_cast<std::int16_t>(std::clamp(kbps, 0.0, 32767.0));
  return info;
}

MpegAudioInfo ReadMpegAudioInfo(const std::string& path) {
  FileSource source(path);
  return ReadMpegAudioInfo(source);
}

std::optional<Id3v1Tag> ReadId3v1Tag(ByteSource& source) {
  const auto length = source.Length();
  char tag[128];
  if (!length || *length < 128 || !source.ReadAt(*length - 128, tag, 128)) return std::nullopt;
  if (std::memcmp(tag, "TAG", 3) != 0) return std::nullopt;
  auto field = [&tag](int offset, int size) {
    const char* begin = tag + offset;
    const void* nul = std::memchr(begin, '\0', static_cast<std::size_t>(size));
    return std::string(begin, nul ? static_cast<const char*>(nul) : begin + size);
  };
  return Id3v1Tag{field(3, 30), field(33, 30), field(63, 30), field(93, 4), field(97, 30)};
}

std::string MpegInfoLine(const MpegAudioInfo& info, const std::string& decimalSeparator) {
  if (!info.valid) return "Invalid MPEG file";
  std::string line = "MP3Info";
  if (info.bitrateKbps) line = std::to_string(*info.bitrateKbps);
  if (info.sampleRateKHz) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%04.1f", *info.sampleRateKHz);
    std::string text = rate;
    if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, decimalSeparator);
    line += "kBit/s, " + text + "kHz";
  }
  line += " - Time: " + FormatPlayTime(info.playSeconds);
  return line;
}

}  // namespace trackwise::import
