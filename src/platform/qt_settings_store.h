// The settings store as an INI file read and written with QSettings.
#pragma once

#include <QSettings>
#include <QString>

#include "platform/settings_store.h"

namespace trackwise::platform {

class QtSettingsStore : public SettingsStore {
 public:
  // The file at `path`; empty means the per-user default,
  // $XDG_CONFIG_HOME/Trackwise/Trackwise.conf (~/.config/Trackwise/...).
  explicit QtSettingsStore(const QString& path = {});

  static QString DefaultPath();
  QString path() const { return settings_.fileName(); }

  std::optional<std::string> Read(const std::string& section, const std::string& key) override;
  void Write(const std::string& section, const std::string& key, const std::string& value) override;
  bool Flush() override;

 private:
  QSettings settings_;
};

}  // namespace trackwise::platform
