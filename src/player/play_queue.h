// The play queue: the paths one Play command collects, in order, up to 2048.
// Paths that cannot be queued are dropped and reported, each one, to the
// observer; the queue keeps their count and the first few for messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/value.h"

namespace trackwise::player {

class PlayQueue {
 public:
  static constexpr std::size_t kCapacity = 2048;
  // How many dropped paths are kept for a message.
  static constexpr std::size_t kNamed = 3;

  enum class Dropped {
    kQueueFull,  // the queue already held 2048 paths
    kLineBreak,  // the path holds a CR or LF and cannot be one playlist line
  };
  using Observer = std::function<void(const std::string& path, Dropped why)>;

  explicit PlayQueue(Observer observer = {}) : observer_(std::move(observer)) {}

  // Empties the queue and its counts, as at the start of every Play.
  void Reset();
  // Appends one path, or drops it (queue full, or a line break in it).
  // `trackId` is the catalogue row it came from, when it came from one.
  void AddTrackM3U(const std::string& path, catalogue::Value trackId = {});

  const std::vector<std::string>& entries() const { return entries_; }
  // The catalogue row of the first entry with this path, if it has one.
  const catalogue::Value* TrackIdOf(const std::string& path) const;
  std::size_t size() const { return entries_.size(); }
  std::int64_t droppedFull() const { return droppedFull_; }
  std::int64_t droppedLineBreak() const { return droppedLineBreak_; }
  // The first few paths dropped for holding a line break.
  const std::vector<std::string>& namedLineBreak() const { return namedLineBreak_; }

 private:
  Observer observer_;
  std::vector<std::string> entries_;
  std::vector<catalogue::Value> trackIds_;
  std::int64_t droppedFull_ = 0;
  std::int64_t droppedLineBreak_ = 0;
  std::vector<std::string> namedLineBreak_;
};

}  // namespace trackwise::player
