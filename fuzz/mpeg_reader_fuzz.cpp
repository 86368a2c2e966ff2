// libFuzzer target for the MPEG header and ID3v1 reader: any bytes, as a
// whole file, must read without a crash, a hang or an out-of-bounds access.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/play_time.h"
#include "common/text.h"
#include "import/mpeg_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trackwise;
  using namespace trackwise::import;
  MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
  const MpegAudioInfo info = ReadMpegAudioInfo(source);
  (void)MpegInfoLine(info, ",");
  (void)FormatPlayTime(info.playSeconds);
  if (const auto tag = ReadId3v1Tag(source)) {
    (void)Windows1252ToUtf8(tag->title);
    (void)Windows1252ToUtf8(tag->comment);
  }
  return 0;
}
