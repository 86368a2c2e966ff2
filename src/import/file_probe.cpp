#include "import/file_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef TRACKWISE_HAVE_IO_URING
#include <liburing.h>
#endif

namespace trackwise::import {

namespace {

// Reads the head of an open file; returns how many bytes were read.
std::size_t ReadHead(int fd, unsigned char* head) {
  std::size_t done = 0;
  while (done < kProbeBytes) {
    const ssize_t n = ::pread(fd, head + done, kProbeBytes - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

class PlainProber : public FileProber {
 public:
  Way way() const override { return Way::kPlain; }
  std::vector<ProbedFile> Probe(int directoryFd, const std::vector<const std::string*>& names) override {
    std::vector<ProbedFile> files;
    files.reserve(names.size());
    for (const std::string* name : names) files.push_back(ProbeFile(directoryFd, *name));
    return files;
  }
};

#ifdef TRACKWISE_HAVE_IO_URING

// Three linked requests per file: open into a slot of the ring's own file
// table, read the head from it, and close the slot (whatever the read did).
// The length comes from a stat by name once the round is over: a stat in
// the ring always goes to a kernel worker thread, while by then the file's
// inode is in memory and the call is cheap.
class BatchedProber : public FileProber {
 public:
  static constexpr unsigned kFilesPerRound = 64;
  static constexpr unsigned kRequestsPerFile = 3;

  static std::unique_ptr<BatchedProber> Create() {
    std::unique_ptr<BatchedProber> prober(new BatchedProber);
    return prober->Start() ? std::move(prober) : nullptr;
  }

  ~BatchedProber() override {
    // A ring abandoned with requests in flight keeps its memory, which the
    // kernel may still write to; a settled one is torn down.
    if (state_) {
      if (state_->settled) {
        io_uring_queue_exit(&state_->ring);
        delete state_;
      }
    }
  }

  Way way() const override { return Way::kBatched; }

  std::vector<ProbedFile> Probe(int directoryFd, const std::vector<const std::string*>& names) override {
    std::vector<ProbedFile> files(names.size());
    for (std::size_t first = 0; first < names.size(); first += kFilesPerRound) {
      const std::size_t count = std::min<std::size_t>(kFilesPerRound, names.size() - first);
      if (!state_ || !state_->settled || !Round(directoryFd, names, first, count, files)) {
        for (std::size_t i = first; i < first + count; ++i) files[i] = ProbeFile(directoryFd, *names[i]);
      }
    }
    return files;
  }

 private:
  enum Op : unsigned { kOpen, kRead, kClose };
  // A round that is not over within this long is cancelled, and its files
  // are probed the plain way: a file swapped for a pipe while the batch was
  // prepared would otherwise wait for a writer.
  static constexpr long kRoundSeconds = 10;

  struct Slot {
    int result[kRequestsPerFile];
    bool done[kRequestsPerFile];
    unsigned char head[kProbeBytes];
  };
  struct State {
    io_uring ring{};
    Slot slots[kFilesPerRound];
    bool settled = true;  // no request in flight
  };

  BatchedProber() = default;

  bool Start() {
    state_ = new State;
    io_uring_params params{};
    // Later kernels take more setup flags; an older one refuses them and is
    // tried again with fewer.
    const unsigned flagSets[] = {IORING_SETUP_SUBMIT_ALL | IORING_SETUP_COOP_TASKRUN | IORING_SETUP_SINGLE_ISSUER |
                                     IORING_SETUP_DEFER_TASKRUN,
                                 IORING_SETUP_SUBMIT_ALL | IORING_SETUP_COOP_TASKRUN, IORING_SETUP_SUBMIT_ALL};
    int rc = -EINVAL;
    for (unsigned flags : flagSets) {
      params = {};
      params.flags = flags;
      rc = io_uring_queue_init_params(kFilesPerRound * kRequestsPerFile, &state_->ring, &params);
      if (rc != -EINVAL) break;
    }
    if (rc < 0) {
      delete state_;
      state_ = nullptr;
      return false;
    }
    bool usable = (params.features & IORING_FEAT_EXT_ARG) != 0 &&
                  io_uring_register_files_sparse(&state_->ring, kFilesPerRound) == 0;
    if (usable) {
      io_uring_probe* probe = io_uring_get_probe_ring(&state_->ring);
      usable = probe && io_uring_opcode_supported(probe, IORING_OP_OPENAT) &&
               io_uring_opcode_supported(probe, IORING_OP_READ) && io_uring_opcode_supported(probe, IORING_OP_CLOSE) &&
               io_uring_opcode_supported(probe, IORING_OP_ASYNC_CANCEL);
      if (probe) io_uring_free_probe(probe);
    }
    if (!usable) {
      io_uring_queue_exit(&state_->ring);
      delete state_;
      state_ = nullptr;
    }
    return usable;
  }

  static std::uint64_t Tag(std::size_t slot, Op op) { return slot * kRequestsPerFile + op; }

  // Probes names[first, first + count) in one round; false when the round
  // could not be run at all (the caller probes those files plainly).
  bool Round(int directoryFd, const std::vector<const std::string*>& names, std::size_t first, std::size_t count,
             std::vector<ProbedFile>& files) {
    io_uring& ring = state_->ring;
    for (std::size_t i = 0; i < count; ++i) {
      Slot& slot = state_->slots[i];
      std::fill(std::begin(slot.done), std::end(slot.done), false);
      const char* name = names[first + i]->c_str();
      const auto index = static_cast<unsigned>(i);

      io_uring_sqe* sqe = io_uring_get_sqe(&ring);
      io_uring_prep_openat_direct(sqe, directoryFd, name, O_RDONLY | O_NOCTTY, 0, index);
      sqe->flags |= IOSQE_IO_LINK;
      io_uring_sqe_set_data64(sqe, Tag(i, kOpen));

      sqe = io_uring_get_sqe(&ring);
      io_uring_prep_read(sqe, static_cast<int>(index), slot.head, kProbeBytes, 0);
      sqe->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
      io_uring_sqe_set_data64(sqe, Tag(i, kRead));

      sqe = io_uring_get_sqe(&ring);
      io_uring_prep_close_direct(sqe, index);
      io_uring_sqe_set_data64(sqe, Tag(i, kClose));
    }
    const unsigned expected = static_cast<unsigned>(count) * kRequestsPerFile;
    state_->settled = false;
    if (!Reap(expected)) return false;

    for (std::size_t i = 0; i < count; ++i) {
      const Slot& slot = state_->slots[i];
      const bool whole = std::all_of(std::begin(slot.done), std::end(slot.done), [](bool d) { return d; });
      struct stat info {};
      const bool regular = whole && slot.result[kOpen] >= 0 &&
                           ::fstatat(directoryFd, names[first + i]->c_str(), &info, 0) == 0 && S_ISREG(info.st_mode);
      const std::uint64_t length = regular ? static_cast<std::uint64_t>(info.st_size) : 0;
      const bool read = regular && slot.result[kClose] == 0 &&
                        slot.result[kRead] >= 0 &&
                        static_cast<std::uint64_t>(slot.result[kRead]) == std::min<std::uint64_t>(kProbeBytes, length);
      if (!read) {
        // Failed, changed in between, or not a regular file: the plain way
        // gives the answer (and the reason when it cannot be opened).
        files[first + i] = ProbeFile(directoryFd, *names[first + i]);
        continue;
      }
      ProbedFile& file = files[first + i];
      file.length = length;
      file.headSize = static_cast<std::size_t>(slot.result[kRead]);
      std::memcpy(file.head.data(), slot.head, file.headSize);
    }
    return true;
  }

  // Submits the round and collects its `expected` completions. A round that
  // overruns its time is cancelled; when even that does not settle it, the
  // ring is given up for the rest of the run.
  bool Reap(unsigned expected) {
    io_uring& ring = state_->ring;
    unsigned seen = 0;
    bool cancelled = false;
    while (seen < expected) {
      __kernel_timespec timeout{cancelled ? 1 : kRoundSeconds, 0};
      io_uring_cqe* cqe = nullptr;
      const int rc = io_uring_submit_and_wait_timeout(&ring, &cqe, expected - seen, &timeout, nullptr);
      if (rc == -EINTR) continue;
      if (rc < 0 && rc != -ETIME && seen == 0 && io_uring_sq_ready(&ring) == expected) {
        // Refused before the kernel took any request: nothing is in flight,
        // so the ring can go; the rest of the run is plain.
        io_uring_queue_exit(&ring);
        delete state_;
        state_ = nullptr;
        return false;
      }
      unsigned head = 0;
      unsigned got = 0;
      io_uring_for_each_cqe(&ring, head, cqe) {
        ++got;
        const std::uint64_t tag = io_uring_cqe_get_data64(cqe);
        if (tag == kCancelTag) continue;
        Slot& slot = state_->slots[tag / kRequestsPerFile];
        slot.result[tag % kRequestsPerFile] = cqe->res;
        slot.done[tag % kRequestsPerFile] = true;
        ++seen;
      }
      io_uring_cq_advance(&ring, got);
      if (seen >= expected || rc >= 0) continue;
      if (cancelled) {
        // Requests that neither finish nor cancel: the ring and the buffers
        // they write to are left to them.
        state_ = nullptr;
        return false;
      }
      if (io_uring_sqe* sqe = io_uring_get_sqe(&ring)) {
        io_uring_prep_cancel64(sqe, 0, IORING_ASYNC_CANCEL_ANY);
        io_uring_sqe_set_data64(sqe, kCancelTag);
      }
      cancelled = true;
    }
    state_->settled = true;
    return true;
  }

  static constexpr std::uint64_t kCancelTag = ~std::uint64_t{0};
  State* state_ = nullptr;
};

#endif  // TRACKWISE_HAVE_IO_URING

}  // namespace

bool ProbedSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  if (offset > file_.headSize || size > file_.headSize - offset) return false;
  std::memcpy(buffer, file_.head.data() + offset, size);
  return true;
}

ProbedFile ProbeFile(int directoryFd, const std::string& name) {
  ProbedFile file;
  int fd = -1;
  do {
    fd = ::openat(directoryFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    file.openError = errno;
    return file;
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    file.length = static_cast<std::uint64_t>(info.st_size);
    file.headSize = ReadHead(fd, file.head.data());
  }
  ::close(fd);
  return file;
}

std::unique_ptr<FileProber> MakePlainProber() { return std::make_unique<PlainProber>(); }

std::unique_ptr<FileProber> MakeBatchedProber() {
#ifdef TRACKWISE_HAVE_IO_URING
  return BatchedProber::Create();
#else
  return nullptr;
#endif
}

std::unique_ptr<FileProber> MakeFileProber() {
  const char* plain = std::getenv("TRACKWISE_PLAIN_IO");
  if (!(plain && *plain && std::strcmp(plain, "0") != 0)) {
    if (auto batched = MakeBatchedProber()) return batched;
  }
  return MakePlainProber();
}

}  // namespace trackwise::import
