// The per-user registry of installed programs: one INI file under the user's configuration
// folder, "$XDG_CONFIG_HOME/Tirelcraft Digital Studio/registry/HKEY_CURRENT_USER.ini", with
// each key path as a section. Key paths and value names compare without regard to case.
#pragma once

#include <QString>

#include "platform/ini_file.h"

namespace platform {

class Registry {
  public:
    // The current user's hive.
    Registry();
    explicit Registry(QString file) : ini_(std::move(file)) {}

    const QString& path() const { return ini_.path(); }

    // Empty when the key or the value is missing.
    QString readString(const QString& key, const QString& name) const;
    // Creates the key (and the hive file) when missing. False when it could not be written.
    bool writeString(const QString& key, const QString& name, const QString& value) const;
    bool keyExists(const QString& key) const;
    // True when the key is gone afterwards.
    bool deleteKey(const QString& key) const;

  private:
    IniFile ini_;
};

}  // namespace platform
