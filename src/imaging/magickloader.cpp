/*
 * Carries the engine's image library calls over to the separately built module. Each of the three
 * calls asks codecFor() for the codec, which has module() search the directories on first use and
 * afterwards returns the remembered outcome. If there is no codec, the call returns false or an
 * empty result with a message built from what the search recorded.
 */
#include "imaging/magicksupport.h"

#include "common/programpaths.h"
#include "imaging/magickcodec.h"
#include "imaging/log.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <atomic>
#include <mutex>

#ifndef PAPYRION_MODULE_INSTALL_DIR
#define PAPYRION_MODULE_INSTALL_DIR ""
#endif

namespace {

const char ModuleFile[] = "libpapyrion_magick.so";

// Kept apart from ModuleState so that MagickModuleLoaded() can look without calling module(),
// which would open the module.
std::atomic<MagickCodec *> loadedCodec{nullptr};

struct ModuleState {
    MagickCodec *codec = nullptr;
    QStringList looked;
    QString failure; // why a module that is there could not be used
};

// Opens the module once for the whole run and never closes it: pages decoded through it may
// still be in use, and a second attempt after a failure would only fail again.
const ModuleState &module()
{
    // Written only inside call_once, so callers may read it afterwards without a lock.
    static ModuleState state;
    static std::once_flag once;
    std::call_once(once, [] {
        const QStringList dirs = moduleDirectoriesFor(runningExecutableDirectory(),
            QString::fromUtf8(PAPYRION_MODULE_INSTALL_DIR),
            qEnvironmentVariable("PAPYRION_MODULE_DIR"));
        // The first directory with a usable module wins. A module that fails to load or is refused
        // does not end the search; its reason is kept, and a later failure replaces it.
        for (const QString &dir : dirs) {
            const QString path = QDir(dir).filePath(QString::fromLatin1(ModuleFile));
            state.looked << dir;
            if (!QFileInfo::exists(path))
                continue;
            QLibrary lib(path);
            // Set before load() so that it applies to this load. The codec pointer outlives the
            // local lib object and needs the module's code to stay mapped.
            lib.setLoadHints(QLibrary::PreventUnloadHint);
            if (!lib.load()) {
                state.failure = lib.errorString();
                qCWarning(lcImaging) << "cannot open the image library module:" << state.failure;
                continue;
            }
            // A module without the entry point and one that refuses the version both end up as a
            // null codec and are treated alike.
            const auto entry = reinterpret_cast<MagickCodecEntry>(lib.resolve(PAPYRION_MAGICK_ENTRY));
            MagickCodec *codec = entry ? entry(MagickCodecVersion) : nullptr;
            if (!codec) {
                state.failure = QStringLiteral("%1 belongs to another version of the program").arg(path);
                qCWarning(lcImaging) << state.failure;
                continue;
            }
            state.codec = codec;
            loadedCodec.store(codec);
            return;
        }
        // The user's message says where it was looked for.
        qCInfo(lcImaging) << "image library module" << ModuleFile << "not found in" << state.looked;
    });
    return state;
}

QString kindName(const char *magick)
{
    const QString name = QString::fromLatin1(magick);
    // The library's name for the level of PostScript it writes is not the user's name for it.
    return name.startsWith(QLatin1String("EPS")) ? QStringLiteral("EPS") : name;
}

// Returns null with *error filled in when there is no codec. A recorded failure takes precedence
// over the "not installed" text, because it means that a module file was found.
MagickCodec *codecFor(const char *magick, bool writing, QString *error)
{
    const ModuleState &m = module();
    if (m.codec)
        return m.codec;
    const QString what = QStringLiteral("%1 files cannot be %2")
                             .arg(kindName(magick), writing ? QStringLiteral("written") : QStringLiteral("read"));
    if (!m.failure.isEmpty())
        *error = QStringLiteral("%1: the image library module %2 cannot be opened (%3).")
                     .arg(what, QString::fromLatin1(ModuleFile), m.failure);
    else
        *error = QStringLiteral("%1: the image library module %2 is not installed (looked in %3).")
                     .arg(what, QString::fromLatin1(ModuleFile), m.looked.join(QStringLiteral(", ")));
    return m.codec;
}

} // namespace

bool MagickPing(const QByteArray &data, const char *magick, PageInfo *info, QString *error)
{
    // When codecFor() returns null its message is already in *error, and the codec is not called.
    MagickCodec *codec = codecFor(magick, false, error);
    return codec && codec->ping(data, magick, info, error);
}

QImage MagickDecode(const QByteArray &data, const char *magick, QString *error)
{
    MagickCodec *codec = codecFor(magick, false, error);
    return codec ? codec->decode(data, magick, error) : QImage();
}

QByteArray MagickEncode(const QImage &page, const char *magick, int quality, QString *error)
{
    MagickCodec *codec = codecFor(magick, true, error);
    return codec ? codec->encode(page, magick, quality, error) : QByteArray();
}

bool MagickModuleLoaded()
{
    return loadedCodec.load() != nullptr;
}
