#include "data/filehead.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sqlite3.h>

FileHead ReadFileHead(const QString &path, int maxBytes)
{
    FileHead head;
    sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    if (!vfs) {
        head.error = QStringLiteral("the database engine has no file layer");
        return head;
    }
    // A name in the form the engine gives its main files, which its layer may read parameters from.
    std::unique_ptr<const char, void (*)(sqlite3_filename)> name(
        sqlite3_create_filename(QFile::encodeName(path).constData(), "", "", 0, nullptr), sqlite3_free_filename);
    if (!name) {
        head.error = QString::fromLocal8Bit(std::strerror(ENOMEM));
        return head;
    }
    // Only a main database file is known to the layer's lock bookkeeping; its journals are not.
    std::unique_ptr<char[]> storage(new char[size_t(vfs->szOsFile)]());
    auto *file = reinterpret_cast<sqlite3_file *>(storage.get());
    int outFlags = 0;
    errno = 0;
    if (vfs->xOpen(vfs, name.get(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &outFlags) != SQLITE_OK) {
        const int err = errno;
        head.error = QString::fromLocal8Bit(std::strerror(err ? err : EIO));
        // A failed open leaves nothing to close.
        if (file->pMethods)
            file->pMethods->xClose(file);
        return head;
    }
    sqlite3_int64 size = 0;
    int rc = file->pMethods->xFileSize(file, &size);
    if (rc == SQLITE_OK) {
        head.size = size;
        head.bytes.resize(int(std::min<sqlite3_int64>(size, maxBytes)));
        if (!head.bytes.isEmpty())
            rc = file->pMethods->xRead(file, head.bytes.data(), int(head.bytes.size()), 0);
    }
    const int err = errno;
    file->pMethods->xClose(file);
    // A file that shrank meanwhile reads short; what was read is still its start.
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) {
        head.error = QString::fromLocal8Bit(std::strerror(err ? err : EIO));
        head.bytes.clear();
        return head;
    }
    head.ok = true;
    return head;
}
