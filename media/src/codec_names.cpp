// Which encoder FFmpeg would pick for a file name, so the output options can tell when a
// stream may be copied instead of re-encoded. The windows ask through these entry points
// because they never link FFmpeg themselves.
#include <QByteArray>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "ffpack/ffpack.h"

extern "C" {

QString ffpack_default_encoder_name(const QString& fileName, bool video) {
    const QByteArray name = fileName.toUtf8();
    const AVOutputFormat* format = av_guess_format(nullptr, name.constData(), nullptr);
    if (!format) return {};
    const AVCodecID id = av_guess_codec(format, nullptr, name.constData(), nullptr,
                                        video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO);
    if (id == AV_CODEC_ID_NONE) return {};
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec || !codec->name) return {};
    return QString::fromUtf8(codec->name);
}

bool ffpack_encoder_available(const QString& name) {
    const QByteArray n = name.toUtf8();
    return avcodec_find_encoder_by_name(n.constData()) != nullptr;
}
}
