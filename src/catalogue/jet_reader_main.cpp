// trackwise-jet-reader [--parent PID] -- FILE: reads the four tables of a catalogue of the
// Windows version (a Jet file) through libmdb and writes them to standard
// output for the program that started it. It runs apart from the program
// so that a damaged file that makes libmdb crash or loop costs only this
// process. Exit status 0 with the tables; 1 with the reason on standard
// error.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/jet_catalogue.h"
#include "platform/posix_file.h"

int main(int argc, char** argv) {
  if (!trackwise::platform::EnsureStandardDescriptors()) return 1;
  // trackwise-jet-reader [--parent PID] -- FILE
  const bool withParent = argc == 5 && std::strcmp(argv[1], "--parent") == 0;
  if ((argc != 3 && !withParent) || std::strcmp(argv[argc - 2], "--") != 0) {
    std::fputs("usage: trackwise-jet-reader [--parent PID] -- FILE\n", stderr);
    return 2;
  }
  // Never outlive the program that asked: killed when it ends, and gone at
  // once when it ended before this line (it is then no longer the parent).
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (withParent && ::getppid() != static_cast<pid_t>(std::atol(argv[2]))) return 1;
  const char* file = argv[argc - 1];
  // A file that makes libmdb loop costs at most the time the program waits
  // (ten seconds and a second per megabyte) of processor, even when nobody
  // waits any more.
  struct stat info {};
  const rlim_t seconds = 10 + (::stat(file, &info) == 0 ? static_cast<rlim_t>(info.st_size) / (1 << 20) : 0);
  const rlimit cpu{seconds, seconds + 1};
  ::setrlimit(RLIMIT_CPU, &cpu);
  const auto tables = trackwise::catalogue::ReadJetTables(file);
  if (!tables.ok()) {
    std::fprintf(stderr, "trackwise-jet-reader: %s\n", tables.status().message().c_str());
    return 1;
  }
  const std::string out = trackwise::catalogue::SerializeJetTables(tables.value());
  return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
