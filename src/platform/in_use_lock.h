// Marks a catalogue file as in use by Trackwise, across processes: every
// program that opens a catalogue holds a shared lock on one byte of it that
// SQLite never locks, and a compaction, which replaces the file, holds that
// byte exclusively. The lock belongs to its own open file description, so
// it is independent of SQLite's locks; it is released when this object goes.
//
// Closing the descriptor drops every classic record lock this process holds
// on the file, SQLite's included: release it only when no connection of this
// process is inside a transaction on that file.
#pragma once

#include <string>

#include "common/status.h"

namespace trackwise::platform {

class InUseLock {
 public:
  InUseLock() = default;
  ~InUseLock();
  InUseLock(InUseLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  InUseLock& operator=(InUseLock&& other) noexcept;
  InUseLock(const InUseLock&) = delete;
  InUseLock& operator=(const InUseLock&) = delete;

  // Shares the mark with other users. Fails (kBusy) while the file is being
  // compacted. Where the file system has no locks, the result holds none.
  static Result<InUseLock> Share(const std::string& path);
  // Takes the mark alone. Fails (kBusy) while any program has the file open.
  static Result<InUseLock> Exclusive(const std::string& path);

 private:
  explicit InUseLock(int fd) : fd_(fd) {}
  static Result<InUseLock> Take(const std::string& path, bool exclusive);
  int fd_ = -1;
};

}  // namespace trackwise::platform
