// Shared pieces of trackwise-bench: figures, clocks, memory and the cache
// directory for generated data.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace trackwise::bench {

// Prints one figure as "BENCH <name> <value> <unit>".
void Report(const std::string& name, double value, const std::string& unit);

// A figure is worth something only when the work it times happened: says
// on stderr what did not (rows not gone, rows not added, nothing found),
// and the run then ends with exit status 1.
void Check(bool happened, const std::string& what);
bool AllChecksHeld();

// Resident memory of this process in MiB.
double ResidentMiB();

// Directory for generated data that may be kept between runs.
std::string CacheDir();

// Copies a file and has the copy written out to the disk, so that writing
// it back does not weigh on what is timed next. False when it cannot.
bool CopyWrittenOut(const std::string& from, const std::string& to);

class Stopwatch {
 public:
  Stopwatch() : start_(std::chrono::steady_clock::now()) {}
  double Ms() const { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count(); }
  double Us() const { return Ms() * 1000.0; }

 private:
  std::chrono::steady_clock::time_point start_;
};

double Median(std::vector<double> values);

// Reads "--name value" from the arguments, or returns `fallback`.
std::int64_t IntOption(const std::vector<std::string>& args, const std::string& name, std::int64_t fallback);

}  // namespace trackwise::bench
