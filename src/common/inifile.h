#pragma once

#include <QString>
#include <QStringList>

// The settings file as the old profile functions read and wrote it: section and key names
// match without regard to case, reads are cut to a buffer capacity, and a write changes
// only the one line of its key (creating file, section or key when missing).
class IniFile {
public:
    explicit IniFile(QString path);

    const QString &path() const { return m_path; }

    // At most capacity - 1 characters of the value, or of the default when the file, section
    // or key is missing or the file cannot be read as a settings file.
    QString read(const QString &section, const QString &key, const QString &defaultValue,
        int capacity) const;

    // Returns false when the file could not be written; the old file is then left as it was.
    bool write(const QString &section, const QString &key, const QString &value) const;

    // Files larger than this are not settings files; they are neither parsed nor rewritten.
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;

private:
    enum class Load { Missing,
        Loaded,
        Unusable };
    Load loadLines(QStringList &lines, QString &newline) const;

    QString m_path;
};
