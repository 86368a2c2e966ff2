// Find in the background: a thread with its own connection to the catalogue
// that answers searches (the newest one; an older one still running is
// cancelled) and, after each, lays out and brings the search index up to
// date a step at a time, so that a window never waits for either. Its
// writes are short transactions; the window's own writes wait for them
// through the busy timeout as for any other program.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/find_index.h"

namespace trackwise::catalogue {

class FindWorker {
 public:
  // Called on the worker's thread with the number of the search and its
  // result; never for a search that was cancelled.
  using Delivery = std::function<void(std::uint64_t request, FindResult result)>;

  FindWorker(std::string path, Delivery deliver, std::size_t limit);
  ~FindWorker();
  FindWorker(const FindWorker&) = delete;
  FindWorker& operator=(const FindWorker&) = delete;

  // Starts a search for `words` (from SearchWords); returns its number.
  std::uint64_t Find(std::vector<std::string> words);
  // Waits until no search is waiting or running and the index is up to
  // date (or cannot be made so); false when `timeout` passed first.
  bool WaitIdle(std::chrono::milliseconds timeout);
  // Whether the search structures are in the catalogue and up to date.
  bool IndexComplete() const;

 private:
  void Run();

  const std::string path_;
  const Delivery deliver_;
  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  bool stop_ = false;
  bool busy_ = false;        // a search or an index step is running
  bool needIndex_ = true;    // the index may be behind
  bool indexBroken_ = false; // it cannot be made or written (read-only, no FTS5)
  bool indexComplete_ = false;
  std::uint64_t latest_ = 0;  // the newest search asked for
  std::uint64_t waiting_ = 0; // a search asked for and not started yet (0: none)
  std::vector<std::string> words_;
  std::thread thread_;
};

}  // namespace trackwise::catalogue
