/*
 * Backs the settings store with an INI file through QSettings, turning each section and key into
 * one slash-joined QSettings key. Reads and writes go to the QSettings object, and Flush syncs it
 * to disk and reports whether that worked.
 */
#include "platform/qt_settings_store.h"

#include <QDir>
#include <QStandardPaths>

namespace trackwise::platform {

namespace {

// Section "Player" and key "Volume" become "Player/Volume", which QSettings in INI format stores
// as key Volume under the [Player] group.
QString KeyPath(const std::string& section, const std::string& key) {
  return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(key);
}

}  // namespace

QString QtSettingsStore::DefaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Trackwise/Trackwise.conf");
}

QtSettingsStore::QtSettingsStore(const QString& path)
    : settings_(path.isEmpty() ? DefaultPath() : path, QSettings::IniFormat) {}

std::optional<std::string> QtSettingsStore::Read(const std::string& section, const std::string& key) {
  const QVariant value = settings_.value(KeyPath(section, key));
  // An absent key yields an invalid QVariant, reported as nothing rather than as an empty string.
  if (!value.isValid()) return std::nullopt;
  // A key written as a list ("a, b") by hand reads back joined.
  if (value.userType() == QMetaType::QStringList) return value.toStringList().join(QLatin1Char(',')).toStdString();
  return value.toString().toStdString();
}

void QtSettingsStore::Write(const std::string& section, const std::string& key, const std::string& value) {
  settings_.setValue(KeyPath(section, key), QString::fromStdString(value));
}

bool QtSettingsStore::Flush() {
  settings_.sync();
  return settings_.status() == QSettings::NoError;
}

}  // namespace trackwise::platform
