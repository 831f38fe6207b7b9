// Settings in INI files: the file is opened, read or written, and closed again on every
// call; section and key names compare without regard to case; a missing file or key gives
// the default. Booleans are written as "1" and "0" and read as integers.
#pragma once

#include <QString>

namespace platform {

class IniFile {
  public:
    explicit IniFile(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }

    QString readString(const QString& section, const QString& key, const QString& def) const;
    // A missing key or a malformed number gives `def`.
    int readInteger(const QString& section, const QString& key, int def) const;
    bool readBool(const QString& section, const QString& key, bool def) const {
        return readInteger(section, key, def ? 1 : 0) != 0;
    }

    // False when the file could not be written.
    bool writeString(const QString& section, const QString& key, const QString& value) const;
    bool writeInteger(const QString& section, const QString& key, int value) const {
        return writeString(section, key, QString::number(value));
    }
    bool writeBool(const QString& section, const QString& key, bool value) const {
        return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // Removes a section with all its keys. True when it is gone (or was never there); false
    // when the file could not be written.
    bool removeSection(const QString& section) const;

  private:
    QString path_;
};

}  // namespace platform
