// trackwise-jet-reader -- FILE: reads the four tables of a catalogue of the
// Windows version (a Jet file) through libmdb and writes them to standard
// output for the program that started it. It runs apart from the program
// so that a damaged file that makes libmdb crash or loop costs only this
// process. Exit status 0 with the tables; 1 with the reason on standard
// error.
#include <cstdio>
#include <cstring>
#include <string>

#include "catalogue/jet_catalogue.h"
#include "platform/posix_file.h"

int main(int argc, char** argv) {
  if (!trackwise::platform::EnsureStandardDescriptors()) return 1;
  if (argc != 3 || std::strcmp(argv[1], "--") != 0) {
    std::fputs("usage: trackwise-jet-reader -- FILE\n", stderr);
    return 2;
  }
  const auto tables = trackwise::catalogue::ReadJetTables(argv[2]);
  if (!tables.ok()) {
    std::fprintf(stderr, "trackwise-jet-reader: %s\n", tables.status().message().c_str());
    return 1;
  }
  const std::string out = trackwise::catalogue::SerializeJetTables(tables.value());
  return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
