// The first bytes and the length of the files of one directory, which is all
// an import reads of a file. Two ways give the same answers:
//
//   plain    one file at a time: openat, fstat, pread, close
//   batched  every file of the directory at once through io_uring: the
//            opens, reads, closes and stats of a whole batch go to the
//            kernel in one call, and many reads are in flight together
//            (which is what a first import from a disk is waiting on)
//
// The batched way is used when the kernel offers io_uring (it may be too
// old, switched off by sysctl, or refused by a container's seccomp filter).
// A file whose batched probe fails or looks different from a plain one (it
// changed in between, it is not a regular file) is probed again the plain
// way, so the answers never depend on the way taken. TRACKWISE_PLAIN_IO=1
// in the environment forces the plain way.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "import/mpeg_reader.h"

namespace trackwise::import {

// Bytes read from the start of each file, and from the first frame after a
// leading ID3v2 tag: the frame header and the VBR header that may follow it
// in the same frame (Xing or Info at most 36 bytes in, VBRI at 36).
inline constexpr std::size_t kProbeBytes = 64;

struct ExtendedInfo;

struct ProbedFile {
  int openError = 0;                    // errno of the open; 0 when it opened
  std::optional<std::uint64_t> length;  // for a regular file
  std::array<unsigned char, kProbeBytes> head{};
  std::size_t headSize = 0;  // bytes of `head` read (fewer for a short file)
  // A file that begins with an ID3v2 tag: the bytes right after the tag,
  // where its frame header is (Id3v2End).
  std::uint64_t frameOffset = 0;
  std::array<unsigned char, kProbeBytes> frame{};
  std::size_t frameSize = 0;
  // What the extended reading found (the prober of extended_reader.h
  // only; it then sets openError and this, nothing else).
  std::shared_ptr<const ExtendedInfo> extended;
};

// The probe as the reader's byte source: its length, and reads that lie
// wholly inside the bytes that were read (any other reads nothing).
class ProbedSource : public ByteSource {
 public:
  explicit ProbedSource(const ProbedFile& file) : file_(file) {}
  std::optional<std::uint64_t> Length() override { return file_.length; }
  std::size_t ReadSome(std::uint64_t offset, void* buffer, std::size_t size) override;

 private:
  const ProbedFile& file_;
};

class FileProber {
 public:
  enum class Way { kPlain, kBatched };
  using Ticket = std::uint64_t;
  virtual ~FileProber() = default;
  virtual Way way() const = 0;
  // Starts probing `names` in the directory open as `directoryFd`, which
  // must stay open until the probe is finished. The batched way sends the
  // work to the kernel at once, so that it proceeds while the caller does
  // other things; the plain way does it in Finish.
  virtual Ticket Start(int directoryFd, std::vector<std::string> names) = 0;
  // The answers of a started probe, in the order of its names, waiting for
  // them as needed. Every started probe is finished exactly once.
  virtual std::vector<ProbedFile> Finish(Ticket ticket) = 0;

  std::vector<ProbedFile> Probe(int directoryFd, std::vector<std::string> names) {
    return Finish(Start(directoryFd, std::move(names)));
  }
};

// A started probe that is finished when it goes out of scope, if nobody
// took its answers: the directory it reads may then be closed safely.
class StartedProbe {
 public:
  StartedProbe() = default;
  StartedProbe(FileProber& prober, int directoryFd, std::vector<std::string> names)
      : prober_(&prober), ticket_(prober.Start(directoryFd, std::move(names))) {}
  ~StartedProbe() { Drop(); }
  StartedProbe(StartedProbe&& other) noexcept : prober_(other.prober_), ticket_(other.ticket_) {
    other.prober_ = nullptr;
  }
  StartedProbe& operator=(StartedProbe&& other) noexcept {
    if (this != &other) {
      Drop();
      prober_ = other.prober_;
      ticket_ = other.ticket_;
      other.prober_ = nullptr;
    }
    return *this;
  }

  explicit operator bool() const { return prober_ != nullptr; }
  std::vector<ProbedFile> Take() {
    FileProber* prober = prober_;
    prober_ = nullptr;
    return prober->Finish(ticket_);
  }

 private:
  void Drop() {
    if (prober_) prober_->Finish(ticket_);
    prober_ = nullptr;
  }
  FileProber* prober_ = nullptr;
  FileProber::Ticket ticket_ = 0;
};

// The plain way, always available.
std::unique_ptr<FileProber> MakePlainProber();
// The batched way, or nothing when the kernel does not offer it (or the
// program was built without it). When nothing finishes for `stall`, what
// is in flight is cancelled, those files are probed the plain way, and so
// is the rest of the run: a file swapped for a pipe with a silent writer
// would otherwise be waited for forever.
std::unique_ptr<FileProber> MakeBatchedProber(std::chrono::milliseconds stall = std::chrono::seconds(20));
// The batched way when available and not switched off by TRACKWISE_PLAIN_IO,
// else the plain way.
std::unique_ptr<FileProber> MakeFileProber();

// One file the plain way.
ProbedFile ProbeFile(int directoryFd, const std::string& name);

// Opens `name` in the directory open as `directoryFd` (AT_FDCWD for a path)
// for reading, without blocking on a FIFO or taking a terminal, and, when
// it is a regular file, calls `read` with the descriptor and its length.
// Returns the errno of the open, or 0 when it opened.
int ReadRegularFileAt(int directoryFd, const std::string& name,
                      const std::function<void(int fd, std::uint64_t length)>& read);

}  // namespace trackwise::import
