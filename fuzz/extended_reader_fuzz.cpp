// libFuzzer target for the extended reader: any bytes, as a whole file, must
// read (tags through TagLib, the frame search, the VBR header) without a
// crash, a hang or an out-of-bounds access, and give clean UTF-8 texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/text.h"
#include "import/extended_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trackwise;
  const import::ExtendedInfo info =
      import::ReadExtendedInfoFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const std::string* text : {&info.title, &info.artist, &info.album, &info.comment, &info.genre}) {
    if (!IsValidUtf8(*text)) std::abort();
  }
  if (info.playSeconds < 0 || info.bitrateKbps < 0) std::abort();
  return 0;
}
