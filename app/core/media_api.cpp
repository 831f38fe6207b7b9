/*
 * Loads the media library and the libraries it needs from one folder at run time and fills a table
 * of function pointers. It first checks that all files exist, then loads them in list order and
 * looks up the entry points in the last one. The caller's table changes only when everything
 * succeeded.
 */
#include "core/media_api.h"

#include <dlfcn.h>

#include <QFileInfo>

// The order counts, because LoadMediaLibrary opens the files as listed and adds libffpack.so at
// the end.
QStringList RequiredMediaLibraries() {
    return {QStringLiteral("libavutil.so.57"),   QStringLiteral("libswresample.so.4"),
            QStringLiteral("libswscale.so.6"),   QStringLiteral("libavcodec.so.59"),
            QStringLiteral("libavformat.so.59"), QStringLiteral("libavfilter.so.8"),
            QStringLiteral("libavdevice.so.59"), QStringLiteral("libSDL2-2.0.so.0")};
}

bool LoadMediaLibrary(const QString& dataFolder, MediaApi& api) {
    QString folder = dataFolder;
    if (!folder.endsWith('/')) folder += '/';
    QStringList files = RequiredMediaLibraries();
    files << QStringLiteral("libffpack.so");
    // Every file must be there before anything is loaded, so a half-installed folder is
    // reported instead of silently falling back to system copies.
    for (const QString& f : files) {
        if (!QFileInfo(folder + f).isFile()) return false;
    }
    void* pack = nullptr;
    for (const QString& f : files) {
        // RTLD_GLOBAL offers each library's symbols to those loaded after it. RTLD_NOW resolves
        // functions at once, so a missing one fails here and not at its first call.
        void* h = dlopen(QFile::encodeName(folder + f).constData(), RTLD_NOW | RTLD_GLOBAL);
        if (!h) return false;
        pack = h;  // the last one loaded is libffpack.so
    }
    MediaApi loaded;
    loaded.createDecoder =
        reinterpret_cast<ffpack::Decoder* (*)()>(dlsym(pack, "ffpack_create_decoder"));
    loaded.createPlayer =
        reinterpret_cast<ffpack::Player* (*)()>(dlsym(pack, "ffpack_create_player"));
    loaded.createEncoder =
        reinterpret_cast<ffpack::Encoder* (*)()>(dlsym(pack, "ffpack_create_encoder"));
    loaded.playSound = reinterpret_cast<bool (*)(const QString&)>(dlsym(pack, "ffpack_play_sound"));
    loaded.defaultEncoderName = reinterpret_cast<QString (*)(const QString&, bool)>(
        dlsym(pack, "ffpack_default_encoder_name"));
    loaded.encoderAvailable =
        reinterpret_cast<bool (*)(const QString&)>(dlsym(pack, "ffpack_encoder_available"));
    loaded.setWarningSink = reinterpret_cast<void (*)(void (*)(int, const QString&))>(
        dlsym(pack, "ffpack_set_warning_sink"));
    // dlsym gives null for a name it does not find, so the table is checked before it is handed
    // over. The libraries are not closed, which keeps the pointers valid.
    if (!loaded.loaded()) return false;
    api = loaded;
    return true;
}
