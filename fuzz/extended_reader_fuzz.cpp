// libFuzzer target for the extended reader: any bytes, as a whole file, must
// read (tags through TagLib, the frame search, the VBR header) without a
// crash, a hang or an out-of-bounds access, and give clean UTF-8 texts. Each
// input is read as every format (MP3, FLAC, Ogg, Opus, MP4, AAC, WAV,
// AIFF), so the files of tests/data/mp3 and tests/data/formats seed it as
// they are.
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
  }
  return 0;
}
