// The per-user settings store: sections of keys with text values.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace trackwise::platform {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The stored text, or nothing when the key (or the whole store) is absent.
  virtual std::optional<std::string> Read(const std::string& section, const std::string& key) = 0;
  // Writes one key, creating its section as needed.
  virtual void Write(const std::string& section, const std::string& key, const std::string& value) = 0;
  // Makes what was written durable now; false when the store cannot be written.
  virtual bool Flush() = 0;
};

// A store in memory that records every write in order, for tests.
class MemorySettingsStore : public SettingsStore {
 public:
  std::optional<std::string> Read(const std::string& section, const std::string& key) override {
    auto it = values_.find({section, key});
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  void Write(const std::string& section, const std::string& key, const std::string& value) override {
    values_[{section, key}] = value;
    writes_.push_back({section, key, value});
  }
  bool Flush() override { return true; }

  struct Entry {
    std::string section, key, value;
    bool operator==(const Entry&) const = default;
  };
  const std::vector<Entry>& writes() const { return writes_; }
  void ClearWrites() { writes_.clear(); }

 private:
  std::map<std::pair<std::string, std::string>, std::string> values_;
  std::vector<Entry> writes_;
};

}  // namespace trackwise::platform
