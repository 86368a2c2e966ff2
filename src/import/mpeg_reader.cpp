#include "import/mpeg_reader.h"
#include "platform/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  if (version < 1 || version > 3 || layer < 1 || layer > 3) return nullptr;
  if (version == 3) return layer == 1 ? kMpeg1Layer3 : layer == 2 ? kMpeg1Layer2 : kMpeg1Layer1;
  return kBitrateTables[version - 1][layer - 1];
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
  unsigned char tagHeader[10];
  if (std::memcmp(b, "ID3", 3) == 0 && *length >= 10 && source.ReadAt(0, tagHeader, 10)) {
    if (const auto end = Id3v2End(tagHeader, 10); end && *end <= *length - 3 && source.ReadAt(*end, b, 3)) {
      audio = *length - *end;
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
  if (info.versionField >= 1) info.sampleRateKHz = kSampleRates[info.versionField - 1][info.sampleRateIndex];
  if (info.bitrateKbps && *info.bitrateKbps != 0) {
    // Rounded to the nearest second, an exact half to the even neighbour.
    const double seconds = static_cast<double>(audio) * 8.0 / (*info.bitrateKbps * 1000.0);
    const double rounded = std::nearbyint(seconds);
    info.playSeconds = rounded >= std::numeric_limits<std::int32_t>::max()
                           ? std::numeric_limits<std::int32_t>::max()
                           : static_cast<std::int32_t>(rounded);
  }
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
