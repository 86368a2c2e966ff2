#include "import/file_probe.h"
#include "platform/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#ifdef TRACKWISE_HAVE_IO_URING
#include <liburing.h>
#endif

namespace trackwise::import {

namespace {

// Reads the head of an open file; returns how many bytes were read.
std::size_t ReadHead(int fd, unsigned char* head) { return platform::ReadFullyAt(fd, head, kProbeBytes, 0); }

class PlainProber : public FileProber {
 public:
  Way way() const override { return Way::kPlain; }
  Ticket Start(int directoryFd, std::vector<std::string> names) override {
    started_.emplace(next_, Started{directoryFd, std::move(names)});
    return next_++;
  }
  std::vector<ProbedFile> Finish(Ticket ticket) override {
    const auto it = started_.find(ticket);
    if (it == started_.end()) return {};
    std::vector<ProbedFile> files;
    files.reserve(it->second.names.size());
    for (const std::string& name : it->second.names) files.push_back(ProbeFile(it->second.fd, name));
    started_.erase(it);
    return files;
  }

 private:
  struct Started {
    int fd;
    std::vector<std::string> names;
  };
  std::unordered_map<Ticket, Started> started_;
  Ticket next_ = 1;
};

#ifdef TRACKWISE_HAVE_IO_URING

// Four requests per file: open into a slot of the ring's own file table,
// read the head from it and close the slot (these three linked, the close
// running whatever the read did), and beside them a stat by name for the
// type and length. Probes started one after another are in flight
// together, up to kSlots files, while the caller writes the rows of those
// before; the kernel runs what would block (and every stat) on its own
// worker threads.
class BatchedProber : public FileProber {
 public:
  static std::unique_ptr<BatchedProber> Create(std::chrono::milliseconds stall) {
    std::unique_ptr<BatchedProber> prober(new BatchedProber(stall));
    return prober->Setup() ? std::move(prober) : nullptr;
  }

  ~BatchedProber() override {
    if (ring_ && ring_->filesInFlight > 0) GiveUp();
    if (ring_) Close();
  }

  Way way() const override { return Way::kBatched; }

  Ticket Start(int directoryFd, std::vector<std::string> names) override {
    const Ticket ticket = next_++;
    Batch& batch = batches_[ticket];
    batch.fd = directoryFd;
    batch.names = std::move(names);
    batch.files.resize(batch.names.size());
    batch.answer.assign(batch.names.size(), Answer::kPlain);
    bool queued = false;
    for (std::size_t i = 0; i < batch.names.size(); ++i) {
      // Every slot busy: wait for some file to be done.
      while (ring_ && ring_->free.empty()) {
        if (!Collect(stall_)) GiveUp();
      }
      if (!ring_) break;
      const unsigned index = ring_->free.back();
      ring_->free.pop_back();
      Slot& slot = ring_->slots[index];
      slot.ticket = ticket;
      slot.file = i;
      slot.done = 0;
      Queue(index, directoryFd, batch.names[i].c_str());
      batch.answer[i] = Answer::kPending;
      ++batch.inFlight;
      ++ring_->filesInFlight;
      queued = true;
    }
    if (queued && io_uring_submit(&ring_->ring) < 0) GiveUp();
    return ticket;
  }

  std::vector<ProbedFile> Finish(Ticket ticket) override {
    const auto it = batches_.find(ticket);
    if (it == batches_.end()) return {};
    Batch& batch = it->second;
    while (batch.inFlight > 0) {
      if (!ring_ || !Collect(stall_)) GiveUp();
    }
    for (std::size_t i = 0; i < batch.names.size(); ++i) {
      ProbedFile& file = batch.files[i];
      if (batch.answer[i] != Answer::kRead) file = ProbeFile(batch.fd, batch.names[i]);
    }
    std::vector<ProbedFile> files = std::move(batch.files);
    batches_.erase(it);
    return files;
  }

 private:
  static constexpr unsigned kSlots = 128;
  static constexpr unsigned kRequestsPerFile = 4;
  enum Op : unsigned { kOpen, kRead, kClose, kStat };
  static constexpr std::uint64_t kCancelTag = ~std::uint64_t{0};

  enum class Answer : char { kPlain, kPending, kRead };
  struct Batch {
    int fd = -1;
    std::vector<std::string> names;
    std::vector<ProbedFile> files;
    std::vector<Answer> answer;
    std::size_t inFlight = 0;
  };
  struct Slot {
    int result[kRequestsPerFile];
    unsigned done = 0;
    unsigned char head[kProbeBytes];
    struct statx stat;
    Ticket ticket = 0;
    std::size_t file = 0;
  };
  // On the heap: a ring whose requests never settle is left to them, with
  // the buffers they write to.
  struct Ring {
    io_uring ring{};
    Slot slots[kSlots];
    std::vector<unsigned> free;
    std::size_t filesInFlight = 0;
  };

  explicit BatchedProber(std::chrono::milliseconds stall) : stall_(stall) {}

  bool Setup() {
    auto ring = std::make_unique<Ring>();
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
      rc = io_uring_queue_init_params(kSlots * kRequestsPerFile, &ring->ring, &params);
      if (rc != -EINVAL) break;
    }
    if (rc < 0) return false;
    bool usable = (params.features & IORING_FEAT_EXT_ARG) != 0 &&
                  io_uring_register_files_sparse(&ring->ring, kSlots) == 0;
    if (usable) {
      io_uring_probe* probe = io_uring_get_probe_ring(&ring->ring);
      usable = probe && io_uring_opcode_supported(probe, IORING_OP_OPENAT) &&
               io_uring_opcode_supported(probe, IORING_OP_READ) && io_uring_opcode_supported(probe, IORING_OP_CLOSE) &&
               io_uring_opcode_supported(probe, IORING_OP_STATX) &&
               io_uring_opcode_supported(probe, IORING_OP_ASYNC_CANCEL);
      if (probe) io_uring_free_probe(probe);
    }
    if (!usable) {
      io_uring_queue_exit(&ring->ring);
      return false;
    }
    for (unsigned i = kSlots; i > 0; --i) ring->free.push_back(i - 1);
    ring_ = ring.release();
    return true;
  }

  void Close() {
    io_uring_queue_exit(&ring_->ring);
    delete ring_;
    ring_ = nullptr;
  }

  static std::uint64_t Tag(unsigned slot, Op op) { return std::uint64_t{slot} * kRequestsPerFile + op; }

  void Queue(unsigned index, int directoryFd, const char* name) {
    io_uring& ring = ring_->ring;
    io_uring_sqe* sqe = io_uring_get_sqe(&ring);
    // (A file in the ring's own table has no close-on-exec flag to give.)
    // Not blocking: a FIFO put there since the directory was read would
    // otherwise hold the open until a writer came. A regular file reads
    // the same either way.
    io_uring_prep_openat_direct(sqe, directoryFd, name, O_RDONLY | O_NOCTTY | O_NONBLOCK, 0, index);
    sqe->flags |= IOSQE_IO_LINK;
    io_uring_sqe_set_data64(sqe, Tag(index, kOpen));

    sqe = io_uring_get_sqe(&ring);
    io_uring_prep_read(sqe, static_cast<int>(index), ring_->slots[index].head, kProbeBytes, 0);
    sqe->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
    io_uring_sqe_set_data64(sqe, Tag(index, kRead));

    sqe = io_uring_get_sqe(&ring);
    io_uring_prep_close_direct(sqe, index);
    io_uring_sqe_set_data64(sqe, Tag(index, kClose));

    sqe = io_uring_get_sqe(&ring);
    io_uring_prep_statx(sqe, directoryFd, name, 0, STATX_TYPE | STATX_SIZE, &ring_->slots[index].stat);
    io_uring_sqe_set_data64(sqe, Tag(index, kStat));
  }

  // Waits for completions and records them; false when nothing finished
  // within `wait` (or the ring failed).
  bool Collect(std::chrono::milliseconds wait) {
    io_uring& ring = ring_->ring;
    __kernel_timespec timeout{wait.count() / 1000, (wait.count() % 1000) * 1000000};
    io_uring_cqe* cqe = nullptr;
    int rc;
    do {
      rc = io_uring_submit_and_wait_timeout(&ring, &cqe, 1, &timeout, nullptr);
    } while (rc == -EINTR);
    unsigned head = 0;
    unsigned seen = 0;
    io_uring_for_each_cqe(&ring, head, cqe) {
      ++seen;
      const std::uint64_t tag = io_uring_cqe_get_data64(cqe);
      if (tag == kCancelTag) continue;
      const auto index = static_cast<unsigned>(tag / kRequestsPerFile);
      Slot& slot = ring_->slots[index];
      slot.result[tag % kRequestsPerFile] = cqe->res;
      if (++slot.done == kRequestsPerFile) Done(index);
    }
    io_uring_cq_advance(&ring, seen);
    return seen > 0 || rc >= 0;
  }

  // All four requests of a slot's file are over: the answer goes to its
  // probe and the slot is free again.
  void Done(unsigned index) {
    Slot& slot = ring_->slots[index];
    Batch& batch = batches_.at(slot.ticket);
    // The ring's answer stands for a regular file whose length agrees with
    // what was read; anything else (a failure, a file that changed in
    // between, not a regular file) is left to the plain way, which also
    // gives the reason when the file cannot be opened.
    constexpr unsigned kWanted = STATX_TYPE | STATX_SIZE;
    // A file that begins with an ID3v2 tag needs a second read (its frame
    // header after the tag): the plain way does both.
    const bool read = slot.result[kOpen] >= 0 && slot.result[kRead] >= 0 && slot.result[kClose] == 0 &&
                      !Id3v2End(slot.head, static_cast<std::size_t>(std::max(0, slot.result[kRead]))) &&
                      slot.result[kStat] == 0 && (slot.stat.stx_mask & kWanted) == kWanted &&
                      S_ISREG(slot.stat.stx_mode) &&
                      static_cast<std::uint64_t>(slot.result[kRead]) ==
                          std::min<std::uint64_t>(kProbeBytes, slot.stat.stx_size);
    if (read) {
      ProbedFile& file = batch.files[slot.file];
      file.length = slot.stat.stx_size;
      file.headSize = static_cast<std::size_t>(slot.result[kRead]);
      std::memcpy(file.head.data(), slot.head, file.headSize);
    }
    batch.answer[slot.file] = read ? Answer::kRead : Answer::kPlain;
    --batch.inFlight;
    --ring_->filesInFlight;
    ring_->free.push_back(index);
  }

  // Cancels what is in flight and gives the ring up: the rest of the run
  // is plain. A ring whose requests do not settle even then is left to them.
  void GiveUp() {
    if (ring_) {
      if (ring_->filesInFlight > 0) {
        if (io_uring_sqe* sqe = io_uring_get_sqe(&ring_->ring)) {
          io_uring_prep_cancel64(sqe, 0, IORING_ASYNC_CANCEL_ANY | IORING_ASYNC_CANCEL_ALL);
          io_uring_sqe_set_data64(sqe, kCancelTag);
        }
        while (ring_->filesInFlight > 0 && Collect(std::chrono::seconds(2))) {
        }
      }
      if (ring_->filesInFlight == 0) {
        Close();
      } else {
        ring_ = nullptr;
      }
    }
    for (auto& [ticket, batch] : batches_) {
      for (Answer& answer : batch.answer) {
        if (answer == Answer::kPending) answer = Answer::kPlain;
      }
      batch.inFlight = 0;
    }
  }

  const std::chrono::milliseconds stall_;
  Ring* ring_ = nullptr;
  std::unordered_map<Ticket, Batch> batches_;
  Ticket next_ = 1;
};

#endif  // TRACKWISE_HAVE_IO_URING

}  // namespace

std::size_t ProbedSource::ReadSome(std::uint64_t offset, void* buffer, std::size_t size) {
  if (offset <= file_.headSize && size <= file_.headSize - offset) {
    std::memcpy(buffer, file_.head.data() + offset, size);
    return size;
  }
  if (file_.frameSize > 0 && offset >= file_.frameOffset && offset - file_.frameOffset <= file_.frameSize &&
      size <= file_.frameSize - (offset - file_.frameOffset)) {
    std::memcpy(buffer, file_.frame.data() + (offset - file_.frameOffset), size);
    return size;
  }
  return 0;
}

int ReadRegularFileAt(int directoryFd, const std::string& name,
                      const std::function<void(int fd, std::uint64_t length)>& read) {
  const int fd = platform::OpenAtRetrying(directoryFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) read(fd, static_cast<std::uint64_t>(info.st_size));
  ::close(fd);
  return 0;
}

ProbedFile ProbeFile(int directoryFd, const std::string& name) {
  ProbedFile file;
  file.openError = ReadRegularFileAt(directoryFd, name, [&file](int fd, std::uint64_t length) {
    file.length = length;
    file.headSize = ReadHead(fd, file.head.data());
    // After a leading ID3v2 tag, the frame header too.
    if (const auto end = Id3v2End(file.head.data(), file.headSize); end && *end < length) {
      file.frameOffset = *end;
      file.frameSize = platform::ReadFullyAt(fd, file.frame.data(), file.frame.size(), *end);
    }
  });
  return file;
}

std::unique_ptr<FileProber> MakePlainProber() { return std::make_unique<PlainProber>(); }

std::unique_ptr<FileProber> MakeBatchedProber(std::chrono::milliseconds stall) {
#ifdef TRACKWISE_HAVE_IO_URING
  return BatchedProber::Create(stall);
#else
  (void)stall;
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
