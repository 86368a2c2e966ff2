#include "catalogue/file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "catalogue/find_index.h"
#include "platform/in_use_lock.h"
#include "platform/sqlite.h"

namespace trackwise::catalogue {

namespace {

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

Status Errno(const std::string& what) { return Status::Error(Status::Code::kIo, what + ": " + std::strerror(errno)); }

// Gives the new file the permissions (and, where allowed, the owner) of the
// file it replaces, and makes its content durable.
Status FinishReplacement(const std::string& file, const struct stat& original) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return Errno(file);
  Status status;
  if (::fchmod(fd, original.st_mode & 07777) != 0) status = Errno(file);
  if (::fchown(fd, original.st_uid, original.st_gid) != 0) {
    // Only the superuser may give a file away; the mode is what matters.
  }
  if (status.ok() && ::fsync(fd) != 0) status = Errno(file);
  if (::close(fd) != 0 && status.ok()) status = Errno(file);
  return status;
}

// Renames `from` over `to` and makes the rename durable.
Status PutInPlace(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return Errno(to);
  const int dir = ::open(DirectoryOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return Status::Ok();
}

Status RemoveStale(const std::string& file) {
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) return Errno(file);
  return Status::Ok();
}

// A descriptor closed when the scope ends.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Copies everything readable from `in` into the new file `to`.
Status CopyBytes(int in, const std::string& from, const std::string& to) {
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) return Errno(to);
  Status status;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      status = Errno(from);
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        status = Errno(to);
        break;
      }
      done += w;
    }
    if (!status.ok()) break;
  }
  if (::close(out) != 0 && status.ok()) status = Errno(to);
  return status;
}

}  // namespace

Status CompactCatalogue(const std::string& path) {
  auto fail = [&path](const Status& why) {
    return Status::Error(why.code(), "Cannot compact " + path + ":\n" + why.message());
  };
  struct stat original {};
  if (::stat(path.c_str(), &original) != 0) return fail(Errno(path));
  if ((original.st_mode & 0222) == 0) return fail(Status::Error(Status::Code::kReadOnly, "the file is read-only"));

  // Nobody may open the catalogue in Trackwise until it is replaced, and no
  // other program may write it meanwhile.
  auto alone = platform::InUseLock::Exclusive(path);
  if (!alone.ok()) return fail(alone.status());
  auto guard = sqlite::Database::OpenExisting(path);
  if (!guard.ok()) return fail(guard.status());
  if (guard->IsReadOnly()) return fail(Status::Error(Status::Code::kReadOnly, "the file is read-only"));
  if (Status locked = guard->Exec("BEGIN IMMEDIATE"); !locked.ok()) {
    return fail(locked.code() == Status::Code::kBusy
                    ? Status::Error(Status::Code::kBusy, "the file is locked by another program")
                    : locked);
  }

  const std::string temp = DirectoryOf(path) + "/" + kCompactTempName;
  Status status = RemoveStale(temp);
  if (status.ok()) {
    auto copier = sqlite::Database::OpenExisting(path);
    status = copier.ok() ? Status::Ok() : copier.status();
    // The copy is flushed to disk once, as a whole, before it replaces the
    // catalogue; syncing it piecemeal on the way would only cost time.
    if (status.ok()) status = copier->Exec("PRAGMA synchronous = OFF");
    if (status.ok()) {
      auto vacuum = copier->Prepare("VACUUM INTO ?");
      status = vacuum.ok() ? Status::Ok() : vacuum.status();
      if (status.ok()) {
        vacuum->BindText(1, temp);
        const int rc = vacuum->Step();
        if (rc != SQLITE_DONE) status = copier->LastError(rc);
      }
    }
  }
  if (status.ok()) {
    // Rows of tables without an INTEGER PRIMARY KEY may have new rowids in
    // the copy: their search index is made again from nothing.
    auto copy = sqlite::Database::OpenExisting(temp);
    status = copy.ok() ? copy->Exec("PRAGMA synchronous = OFF") : copy.status();
    if (status.ok()) status = Finder(*copy).ForgetRenumberedRows();
  }
  if (status.ok()) status = FinishReplacement(temp, original);
  if (status.ok()) status = PutInPlace(temp, path);
  guard->Exec("ROLLBACK");
  if (!status.ok()) {
    ::unlink(temp.c_str());
    return fail(status);
  }
  return Status::Ok();
}

Status CopyCatalogue(const std::string& from, const std::string& to) {
  auto fail = [&to](const Status& why) {
    return Status::Error(why.code(), "Cannot save " + to + ":\n" + why.message());
  };
  struct stat source {}, target {};
  if (::stat(from.c_str(), &source) != 0) return fail(Errno(from));
  if (::stat(to.c_str(), &target) == 0 && target.st_dev == source.st_dev && target.st_ino == source.st_ino) {
    return Status::Ok();  // already that file
  }
  platform::InUseLock targetLock;
  if (auto locked = platform::InUseLock::Exclusive(to); locked.ok()) {
    targetLock = std::move(locked.value());
  } else if (locked.status().code() == Status::Code::kBusy) {
    return fail(locked.status());
  }

  // Closing a descriptor of `from` would drop the read lock below, so this
  // one is closed only after the connection that holds it.
  Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) return fail(Errno(from));
  // A read transaction keeps every writer out while the bytes are copied.
  auto reader = sqlite::Database::OpenExisting(from);
  if (!reader.ok()) return fail(reader.status());
  if (Status begun = reader->Exec("BEGIN"); !begun.ok()) return fail(begun);
  auto probe = reader->Prepare("SELECT count(*) FROM sqlite_master");
  if (!probe.ok()) return fail(probe.status());
  if (const int rc = probe->Step(); rc != SQLITE_ROW) return fail(reader->LastError(rc));

  const std::string temp = to + ".partial";
  Status status = RemoveStale(temp);
  if (status.ok()) status = CopyBytes(in.fd, from, temp);
  if (status.ok()) status = FinishReplacement(temp, source);
  if (status.ok()) status = PutInPlace(temp, to);
  probe->Reset();
  reader->Exec("COMMIT");
  if (!status.ok()) {
    ::unlink(temp.c_str());
    return fail(status);
  }
  return Status::Ok();
}

platform::FileDialogOptions FileCommands::CatalogueDialog(const char* title) const {
  platform::FileDialogOptions options;
  options.title = title;
  options.fileName = current_.DatabasePath;
  options.filter = kCatalogueFilter;
  options.defaultExt = "MDB";
  return options;
}

Status FileCommands::Reload() {
  const Status loaded = LoadDatabase(current_, host_);
  if (refresh_) refresh_();
  return loaded;
}

void FileCommands::ShowFailure(const std::string& text) {
  dialogs_.ShowMessage(text, platform::MsgButtons::kOk, platform::MsgIcon::kExclamation);
}

bool FileCommands::LoadAndRefresh() {
  const Status loaded = Reload();
  if (!loaded.ok()) ShowFailure(loaded.message());
  return loaded.ok();
}

void FileCommands::mnuFileOpen_Click() {
  platform::FileDialogOptions options = CatalogueDialog("Open Trackwise database");
  options.mustExist = true;
  const auto chosen = dialogs_.OpenFile(options);
  if (!chosen) return;
  current_.DatabasePath = *chosen;
  LoadAndRefresh();
}

void FileCommands::mnuFileSaveAs_Click() {
  const auto chosen = dialogs_.SaveFile(CatalogueDialog("Save Trackwise database as..."));
  if (!chosen) return;
  // A copy that failed is reported; the catalogue open so far stays open.
  const Status copied = CopyCatalogue(current_.DatabasePath, *chosen);
  if (!copied.ok()) {
    ShowFailure(copied.message());
    return;
  }
  current_.DatabasePath = *chosen;
  LoadAndRefresh();
}

void FileCommands::mnuFileCompact_Click() {
  const std::string question = "Compact current database?\n[" + current_.DatabasePath + "]";
  if (dialogs_.ShowMessage(question, platform::MsgButtons::kYesNo, platform::MsgIcon::kNone, "Compact database?") ==
      platform::MsgAnswer::kNo) {
    return;
  }
  // The catalogue is closed while its file is replaced, then opened again
  // (compacted, or as it was when compaction failed).
  current_.CatalogueDb.reset();
  const Status compacted = CompactCatalogue(current_.DatabasePath);
  const Status loaded = Reload();
  if (!compacted.ok()) {
    ShowFailure(compacted.message() + (loaded.ok() ? "" : "\n\n" + loaded.message()));
  } else if (!loaded.ok()) {
    ShowFailure(loaded.message());
  } else {
    dialogs_.ShowMessage("Completed!", platform::MsgButtons::kOk, platform::MsgIcon::kNone, "Compact database");
  }
}

}  // namespace trackwise::catalogue
