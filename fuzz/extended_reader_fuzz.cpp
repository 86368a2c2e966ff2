// libFuzzer target for the extended reader: any bytes, as a whole file, must
// read (tags through TagLib, the frame search, the VBR header) without a
// crash, a hang or an out-of-bounds access, and give clean UTF-8 texts. Each
// input is read as every format (MP3, FLAC, Ogg, Opus, MP4, AAC, WAV,
// AIFF), so the files of tests/data/mp3 and tests/data/formats seed it as
// they are. An import's reading of an MP3 file (its plain reading of the
// commonest tags first) must give what TagLib's reading gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/text.h"
#include "import/extended_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trackwise;
  for (int format = 0; format < 8; ++format) {
    const import::ExtendedInfo info = import::ReadExtendedInfoFromBytes(
        std::string_view(reinterpret_cast<const char*>(data), size), static_cast<import::AudioFormat>(format));
    for (const std::string* text : {&info.title, &info.artist, &info.album, &info.comment, &info.genre}) {
      if (!IsValidUtf8(*text)) std::abort();
    }
    if (info.playSeconds < 0 || info.bitrateKbps < 0) std::abort();
    if (format == 0) {
      const import::ExtendedInfo row =
          import::ReadExtendedInfoFromBytes(std::string_view(reinterpret_cast<const char*>(data), size),
                                            import::AudioFormat::kMpeg, import::TagFields::kForRow);
      if (row.title != info.title || row.artist != info.artist || row.album != info.album || row.track != info.track ||
          row.tags != info.tags || row.audio != info.audio || row.vbrHeader != info.vbrHeader ||
          row.bitrateKbps != info.bitrateKbps || row.playSeconds != info.playSeconds ||
          row.sampleRateHz != info.sampleRateHz || row.channels != info.channels) {
        std::abort();
      }
    }
  }
  return 0;
}
