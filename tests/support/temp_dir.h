// A fresh directory under the system's temporary directory, removed with
// everything in it when the test ends.
#pragma once

#include <string>

namespace trackwise::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes `bytes` to `path`, replacing it.
void WriteFile(const std::string& path, const std::string& bytes);
// The whole content of `path` ("" when it cannot be read).
std::string ReadFile(const std::string& path);

}  // namespace trackwise::test
