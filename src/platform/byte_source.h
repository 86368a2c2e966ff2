// Where the audio readers get a file's bytes: its length and reads at an
// offset, from an open file or from bytes in memory (tests, fuzzing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trackwise::platform {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::optional<std::uint64_t> Length() = 0;
  // Reads up to `size` bytes at `offset`: fewer only at the end of the bytes
  // or on an error. Returns how many were read.
  virtual std::size_t ReadSome(std::uint64_t offset, void* buffer, std::size_t size) = 0;
  // Reads exactly `size` bytes at `offset`; false when that is not possible.
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
    return ReadSome(offset, buffer, size) == size;
  }
};

// A byte source over a file: opened read-only from a path (and closed at the
// end; nothing is read when it cannot be opened), or over a descriptor the
// caller keeps.
class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::string& path);
  explicit FileSource(int fd) : fd_(fd), owned_(false) {}
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  bool IsOpen() const { return fd_ >= 0; }
  std::optional<std::uint64_t> Length() override;
  std::size_t ReadSome(std::uint64_t offset, void* buffer, std::size_t size) override;

 private:
  int fd_ = -1;
  bool owned_ = true;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::optional<std::uint64_t> Length() override { return bytes_.size(); }
  std::size_t ReadSome(std::uint64_t offset, void* buffer, std::size_t size) override;

 private:
  std::string_view bytes_;
};

}  // namespace trackwise::platform
