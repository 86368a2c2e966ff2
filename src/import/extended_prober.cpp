// The extended prober: tags are read on worker threads while the import
// writes rows (see MakeExtendedProber in extended_reader.h).
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <vector>

#include "import/extended_reader.h"

namespace trackwise::import {

namespace {

class ExtendedProber : public FileProber {
 public:
  explicit ExtendedProber(unsigned workers) {
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
  }
  ~ExtendedProber() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  Way way() const override { return Way::kPlain; }

  Ticket Start(int directoryFd, std::vector<std::string> names) override {
    std::lock_guard lock(mutex_);
    const Ticket ticket = next_++;
    jobs_.emplace(ticket, Job{directoryFd, std::move(names), {}, State::kQueued});
    queue_.push_back(ticket);
    wake_.notify_one();
    return ticket;
  }

  std::vector<ProbedFile> Finish(Ticket ticket) override {
    std::unique_lock lock(mutex_);
    const auto it = jobs_.find(ticket);
    if (it == jobs_.end()) return {};
    Job& job = it->second;
    // Rather than wait, read: this job when nobody took it yet, else the
    // next one queued (the walk has started those ahead of its turn).
    while (job.state != State::kDone) {
      if (job.state == State::kQueued) {
        queue_.erase(std::find(queue_.begin(), queue_.end(), ticket));
        Run(lock, ticket);
      } else if (!queue_.empty()) {
        const Ticket other = queue_.front();
        queue_.pop_front();
        Run(lock, other);
      } else {
        done_.wait(lock);
      }
    }
    std::vector<ProbedFile> files = std::move(job.files);
    jobs_.erase(it);
    return files;
  }

 private:
  enum class State { kQueued, kRunning, kDone };
  struct Job {
    int fd;
    std::vector<std::string> names;
    std::vector<ProbedFile> files;
    State state;
  };

  static std::vector<ProbedFile> Read(int directoryFd, const std::vector<std::string>& names) {
    std::vector<ProbedFile> files(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      try {
        auto info = std::make_shared<ExtendedInfo>(ReadExtendedInfo(directoryFd, names[i], TagFields::kForRow));
        files[i].openError = info->openError;
        files[i].extended = std::move(info);
      } catch (const std::bad_alloc&) {
        files[i].openError = ENOMEM;
      }
    }
    return files;
  }

  // Reads the job `ticket`, taken off the queue by the caller, which holds
  // `lock`; the lock is let go meanwhile.
  void Run(std::unique_lock<std::mutex>& lock, Ticket ticket) {
    // Jobs are only erased by Finish, which waits for a running one.
    Job& job = jobs_.at(ticket);
    job.state = State::kRunning;
    lock.unlock();
    std::vector<ProbedFile> files = Read(job.fd, job.names);
    lock.lock();
    job.files = std::move(files);
    job.state = State::kDone;
    done_.notify_all();
  }

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      const Ticket ticket = queue_.front();
      queue_.pop_front();
      Run(lock, ticket);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::unordered_map<Ticket, Job> jobs_;  // node-based: a job stays put while others come and go
  std::deque<Ticket> queue_;
  Ticket next_ = 1;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace

std::unique_ptr<FileProber> MakeExtendedProber(unsigned maxWorkers) {
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  return std::make_unique<ExtendedProber>(std::clamp(processors - 1, 1u, std::max(1u, maxWorkers)));
}

}  // namespace trackwise::import
