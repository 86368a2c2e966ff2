#include "catalogue/find_worker.h"

#include <algorithm>
#include <chrono>

#include "platform/sqlite.h"

namespace trackwise::catalogue {

namespace {

// Rows the first index step takes: a few tens of milliseconds of writing.
// Later steps take as many as about kStepMs of writing indexes (a step
// holds the file that long), between kMinRows and kMaxRows: a step costs
// the same to begin and end whatever its size, and FTS5 merges fewer
// small segments again and again.
constexpr int kFirstRows = 2000;
constexpr int kMinRows = 1000;
constexpr int kMaxRows = 50000;
constexpr double kStepMs = 100;
// How long to wait before trying again when another program holds the
// catalogue locked.
constexpr auto kRetryAfterBusy = std::chrono::milliseconds(500);

}  // namespace

FindWorker::FindWorker(std::string path, Delivery deliver, std::size_t limit)
    : path_(std::move(path)), deliver_(std::move(deliver)), limit_(limit) {
  thread_ = std::thread([this] { Run(); });
}

FindWorker::~FindWorker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

std::uint64_t FindWorker::Find(std::vector<std::string> words) {
  std::lock_guard lock(mutex_);
  words_ = std::move(words);
  waiting_ = ++latest_;
  // What was written meanwhile is indexed after the search.
  needIndex_ = true;
  wake_.notify_all();
  return latest_;
}

bool FindWorker::WaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout,
                        [this] { return !busy_ && waiting_ == 0 && (!needIndex_ || indexBroken_); });
}

bool FindWorker::IndexComplete() const {
  std::lock_guard lock(mutex_);
  return indexComplete_;
}

void FindWorker::Run() {
  auto opened = sqlite::Database::OpenExisting(path_);
  if (!opened.ok() && opened.status().code() == Status::Code::kReadOnly) {
    opened = sqlite::Database::OpenExisting(path_, true);
  }
  std::optional<sqlite::Database> db;
  if (opened.ok()) db.emplace(std::move(opened.value()));
  std::optional<Finder> finder;
  if (db) finder.emplace(*db);
  bool structures = false;
  int rows = kFirstRows;
  bool building = false;
  // An index that another program changed behind the triggers' back would
  // hide matches: checked before the first search.
  if (finder) finder->EnsureIndexAgrees(!db->IsReadOnly());

  std::unique_lock lock(mutex_);
  if (!finder || db->IsReadOnly()) indexBroken_ = true;
  for (;;) {
    busy_ = false;
    idle_.notify_all();
    wake_.wait(lock, [this] { return stop_ || waiting_ != 0 || (needIndex_ && !indexBroken_); });
    if (stop_) return;
    busy_ = true;
    if (waiting_ != 0) {
      const std::uint64_t request = waiting_;
      waiting_ = 0;
      const std::vector<std::string> words = words_;
      lock.unlock();
      FindResult result;
      if (finder) {
        result = finder->Find(words, limit_, {true, true, true, true}, [this, request] {
          std::lock_guard check(mutex_);
          return stop_ || latest_ != request;
        });
      } else {
        result.status = opened.status();
      }
      if (!result.cancelled) deliver_(request, std::move(result));
      lock.lock();
      continue;
    }
    // Bring the index a step further.
    lock.unlock();
    Status status;
    bool complete = false;
    if (!structures) {
      status = finder->EnsureStructures();
      structures = status.ok();
    }
    if (structures) {
      const auto begun = std::chrono::steady_clock::now();
      auto step = finder->IndexStep(rows);
      status = step.status();
      complete = step.ok() && step.value();
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
      if (step.ok() && !complete) {
        rows = static_cast<int>(std::clamp(rows * kStepMs / std::max(ms, 1.0), double{kMinRows}, double{kMaxRows}));
        // More than a step's worth behind: a build.
        if (!building) building = finder->SetBuilding(true).ok();
      }
      if (complete && building) building = !finder->SetBuilding(false).ok();
    }
    lock.lock();
    if (status.ok()) {
      indexComplete_ = complete;
      if (complete) needIndex_ = false;
    } else if (status.code() == Status::Code::kBusy) {
      // Another program writes: try again a little later, unless a search comes.
      wake_.wait_for(lock, kRetryAfterBusy, [this] { return stop_ || waiting_ != 0; });
    } else {
      // Read-only, no FTS5, a damaged file: searches read the rows directly.
      indexBroken_ = true;
    }
  }
}

}  // namespace trackwise::catalogue
