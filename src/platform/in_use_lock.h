// Marks a catalogue file as in use by Trackwise, across processes: every
// program that opens a catalogue holds a shared lock on one byte of it that
// SQLite never locks, and a compaction holds that byte exclusively. The lock
// belongs to an open file description of its own (an OFD lock), so it is
// independent of SQLite's locks.
//
// Closing any descriptor of a file drops every classic record lock this
// process holds on it, SQLite's included (those of another connection, such
// as the search worker's). So the descriptor behind the marks of one file is
// opened once per process and kept: releasing the last mark unlocks the
// byte but leaves the descriptor open for the next mark, and it is closed
// only once the file has no name left (deleted or replaced), when no lock on
// it can matter to anyone who opens the file by name.
#pragma once

#include <sys/types.h>

#include <string>

#include "common/status.h"

namespace trackwise::platform {

class InUseLock {
 public:
  InUseLock() = default;
  ~InUseLock() { Release(); }
  InUseLock(InUseLock&& other) noexcept;
  InUseLock& operator=(InUseLock&& other) noexcept;
  InUseLock(const InUseLock&) = delete;
  InUseLock& operator=(const InUseLock&) = delete;

  // Shares the mark with other users. Fails (kBusy) while the file is being
  // compacted, (kInvalid) for anything but a regular file. Where the file
  // system has no locks, the result holds none.
  static Result<InUseLock> Share(const std::string& path);
  // Takes the mark alone. Fails (kBusy) while any program, this one
  // included, has the file open.
  static Result<InUseLock> Exclusive(const std::string& path);

 private:
  InUseLock(dev_t dev, ino_t ino, bool exclusive) : dev_(dev), ino_(ino), held_(true), exclusive_(exclusive) {}
  static Result<InUseLock> Take(const std::string& path, bool exclusive);
  void Release();

  dev_t dev_ = 0;
  ino_t ino_ = 0;
  bool held_ = false;
  bool exclusive_ = false;
};

}  // namespace trackwise::platform
