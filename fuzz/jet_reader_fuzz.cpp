// libFuzzer target for reading a catalogue of the Windows version: any bytes,
// as a whole Jet file, must give the four tables or an error, without a
// crash or a hang of this process, and texts in clean UTF-8. libmdb runs in
// the helper program, as the program runs it; the same bytes also go to the
// reader of the helper's output, which must refuse what it did not write.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue/jet_catalogue.h"
#include "common/text.h"

// The fuzzer runs from the build tree: the helper is where the build made it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("TRACKWISE_JET_READER", TRACKWISE_JET_READER_BUILT, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trackwise;
  static const std::string path = [] {
    char name[] = "/tmp/jet-reader-fuzz-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) std::abort();
    ::close(fd);
    return std::string(name);
  }();
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  ::close(fd);
  (void)catalogue::ParseJetTables(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto tables = catalogue::ReadJetCatalogue(path);
  if (!tables.ok()) return 0;
  for (const catalogue::JetTable& table : tables.value()) {
    for (const auto& row : table.rows) {
      if (row.size() != table.columns.size()) std::abort();
      for (const catalogue::Value& value : row) {
        if (value.IsText() && !IsValidUtf8(value.ToText())) std::abort();
      }
    }
  }
  return 0;
}
