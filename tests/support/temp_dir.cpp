/*
 * Creates a uniquely named directory under the system temporary directory and deletes it, with
 * everything in it, on destruction. WriteFile and ReadFile move whole files in and out as bytes.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace trackwise::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "trackwise-test-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so afterwards pattern holds the name of the
  // directory it created; failure throws.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Restore permissions a test may have taken away, then remove everything.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // An entry's permissions are added while it is visited, before the increment descends into it,
    // so a directory a test made unreadable can still be listed and removed. Symlinks are skipped
    // so their targets are left alone.
    if (!it->is_symlink(ignored)) std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                                               std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace trackwise::test
