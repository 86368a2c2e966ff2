/*
 * Keeps one Play's paths in order, with each path's catalogue row in a parallel vector at the same
 * index. A path with a line break is dropped before the capacity check, so it counts as a
 * line-break drop even when the queue is full.
 */
#include "player/play_queue.h"

namespace trackwise::player {

void PlayQueue::Reset() {
  entries_.clear();
  trackIds_.clear();
  droppedFull_ = droppedLineBreak_ = 0;
  namedLineBreak_.clear();
}

// Linux has no short (8.3) names, so the ShortNames setting leaves every
// path as it is stored.
void PlayQueue::AddTrackM3U(const std::string& path, catalogue::Value trackId) {
  if (path.find_first_of("\r\n") != std::string::npos) {
    ++droppedLineBreak_;
    if (namedLineBreak_.size() < kNamed) namedLineBreak_.push_back(path);
    if (observer_) observer_(path, Dropped::kLineBreak);
    return;
  }
  if (entries_.size() >= kCapacity) {
    ++droppedFull_;
    if (observer_) observer_(path, Dropped::kQueueFull);
    return;
  }
  entries_.push_back(path);
  trackIds_.push_back(std::move(trackId));
}

const catalogue::Value* PlayQueue::TrackIdOf(const std::string& path) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // This is a linear search that stops at the first match; a matching entry with no row yields
    // nullptr.
    if (entries_[i] == path) return trackIds_[i].IsNull() ? nullptr : &trackIds_[i];
  }
  return nullptr;
}

}  // namespace trackwise::player
