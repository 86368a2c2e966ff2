/*
 * Writes MP3 test files with POSIX calls: a header followed by a sparse length and an optional tag
 * at the end, or a fully written run of silent frames, plus the 128-byte ID3v1 tag itself. Each
 * write failure throws runtime_error naming the path.
 */
#include "support/mp3_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace trackwise::test {

std::string Id3v1Bytes(const std::string& title, const std::string& artist, const std::string& album,
                       const std::string& year, const std::string& comment) {
  // Each field is cut or NUL-padded to its exact size, so the tag is 3+30+30+30+4+30+1 = 128
  // bytes.
  auto field = [](const std::string& text, std::size_t size) {
    std::string out = text.substr(0, size);
    out.resize(size, '\0');
    return out;
  };
  return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) + field(comment, 30) +
         std::string(1, '\0');
}

void WriteMp3(const std::string& path, const std::string& head, std::uint64_t length, const std::string& tag) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + path);
  bool ok = ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size());
  // ftruncate extends the file to `length` without writing the bytes in between; a length below
  // the header size cuts the header.
  ok = ok && ::ftruncate(fd, static_cast<off_t>(length)) == 0;
  // The tag ends the file at `length - tag.size()`, so `length` must be at least the tag size.
  if (!tag.empty()) ok = ok && ::pwrite(fd, tag.data(), tag.size(), static_cast<off_t>(length - tag.size())) > 0;
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + path);
}

void WriteSilentMp3(const std::string& path, int seconds) {
  // 144 bytes a frame (144 x 32000 / 32000), 1152 samples (36 ms) each.
  std::string frame("\xFF\xFB\x18\xC0", 4);
  frame.resize(144, '\0');
  std::string bytes;
  // For 2 seconds this writes 2000 / 36 = 55 frames plus 1, so 56 frames of 144 bytes.
  for (int i = 0; i < seconds * 1000 / 36 + 1; ++i) bytes += frame;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (fd >= 0) ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + path);
}

}  // namespace trackwise::test
