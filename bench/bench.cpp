/*
 * Shared helpers for the bench commands. Report prints one figure line and flushes it at once.
 * Check only records a failure in a file-local flag that AllChecksHeld reads, so the final status
 * must be asked for after the last Check. ResidentMiB, CopyWrittenOut and CacheDir wrap /proc,
 * fsync and the environment, while Median and IntOption work on plain values.
 */
#include "bench.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace trackwise::bench {

void Report(const std::string& name, double value, const std::string& unit) {
  std::printf("BENCH %s %.3f %s\n", name.c_str(), value, unit.c_str());
  std::fflush(stdout);
}

namespace {
// Starts true, and only Check clears it; nothing sets it back.
bool checksHeld = true;
}  // namespace

void Check(bool happened, const std::string& what) {
  if (happened) return;
  std::fprintf(stderr, "trackwise-bench: the work was not done: %s\n", what.c_str());
  checksHeld = false;
}

bool AllChecksHeld() { return checksHeld; }

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  // The second statm field is the number of resident pages; an unreadable file leaves it at 0,
  // which gives 0 MiB.
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool CopyWrittenOut(const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return false;
  const int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

std::string CacheDir() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  // An empty XDG_CACHE_HOME counts as unset, so HOME=/home/u gives /home/u/.cache/trackwise-bench.
  std::string dir = xdg && *xdg ? std::string(xdg) : std::string(home ? home : "/tmp") + "/.cache";
  dir += "/trackwise-bench";
  std::filesystem::create_directories(dir);
  return dir;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // On an even count this takes the upper of the two middle values: {1,2,3,4} gives 3.
  return values[values.size() / 2];
}

std::int64_t IntOption(const std::vector<std::string>& args, const std::string& name, std::int64_t fallback) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) return std::atoll(args[i + 1].c_str());
  }
  return fallback;
}

}  // namespace trackwise::bench
