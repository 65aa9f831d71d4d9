#pragma once

#include <QByteArray>
#include <QString>

// A new content for a file, written into a temporary file in the file's own folder and put in
// place in one step (a rename or a link) once it is complete and on disk: a failure, a full disk
// or a kill at any moment leaves the old file as it was, or no file where there was none.
//
// Every write is checked down to the system's answer (and the sync before the rename too), so a
// write that did not reach the disk never replaces anything. QSaveFile is not used for this: it
// reports success when only its final buffered write failed, and then renames a cut-off file
// over the old one.
//
// Where the file system allows, the temporary file has no name until it is put in place
// (O_TMPFILE), so a killed writer leaves nothing behind; elsewhere it is a hidden file beside
// the target, removed again when the write fails.
//
// A link is followed: the file it leads to is replaced and the link stays. The new file keeps the
// old one's permissions; a new file gets those the user's umask gives. A FileLock this thread
// holds on the target is handed on to the new file before the rename.
class ReplaceFile {
public:
    // What happens to a file that has the name already.
    enum class Existing {
        Replace,  // the new file takes its place
        KeepBoth, // it stays; the new file takes the first free name of "name (2).ext", "name (3).ext", ...
    };

    explicit ReplaceFile(const QString &target, Existing existing = Existing::Replace);
    ~ReplaceFile();

    ReplaceFile(const ReplaceFile &) = delete;
    ReplaceFile &operator=(const ReplaceFile &) = delete;

    // Checks that the user may write the file (and its folder) and makes the temporary file;
    // nothing is written when that fails. False with a message naming the file and the cause.
    bool open();
    // Adds bytes at the end; false, with the reason in errorString(), when they were not all
    // written. Later writes and commit() then fail too.
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // The temporary file as a path, for a writer that opens files by name itself (a printer
    // writing a PDF); valid while this object is open.
    QString temporaryPath() const;
    int handle() const { return m_fd; }
    // Syncs the new content to disk and puts it in place; false with the reason otherwise, the
    // old file then as it was.
    bool commit();

    // The file written: the target (through a link, the file it leads to), or with KeepBoth the
    // free name it got on commit().
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }
    // Records a failure found by whoever wrote through temporaryPath(); commit() then refuses.
    void setError(const QString &error);

    // Whether a folder entry is the hidden temporary file of a write to targetName in that
    // folder: a writer killed between naming it and the rename leaves one behind.
    static bool isTemporaryOf(const QString &entryName, const QString &targetName);
    // A hidden name beside target, spelt as this class spells its temporary files, for a writer
    // that must build a named file itself (a database) before putting it in place.
    static QString temporaryPathBeside(const QString &target);

private:
    bool fail(int err);
    bool putInPlace();
    bool linkUnderFreeName();

    QString m_given;
    QString m_path;
    QString m_tempName; // empty while the temporary file has no name
    QString m_error;
    Existing m_existing;
    int m_fd = -1;
    bool m_failed = false;
    bool m_committed = false;
};
