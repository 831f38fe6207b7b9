// The colour rule: tags first, guesses where the stream says nothing, one table of matrices
// that both libswscale's coefficients and the region conversion's weights come from.
#include "picture_colour.h"

#include <array>
#include <cmath>

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace ffpack {

namespace {

// Settles which matrix, range, primaries and transfer a picture has, and converts pictures to BGRA
// by that answer. ColourOf fills every gap in a stream's tags, so the matrix it returns always has
// a row in kMatrices. The names for the scale filter and the coefficients for libswscale are both
// taken from that row. RgbConverter asks ColourOf about each frame and keeps its libswscale
// context until the size, format or colour changes.
struct MatrixRow {
    AVColorSpace matrix;
    double kr, kb;
    const char* scaleName;       // the scale filter's out_color_matrix value
    AVColorPrimaries primaries;  // what goes with the matrix when a stream names only it
    AVColorTransferCharacteristic transfer;
};

// The matrices libswscale converts with. BT.2020's constant-luminance form is read with the
// weights of the ordinary one, which is as near as a matrix gets.
constexpr MatrixRow kMatrices[] = {
    {AVCOL_SPC_BT709, 0.2126, 0.0722, "bt709", AVCOL_PRI_BT709, AVCOL_TRC_BT709},
    {AVCOL_SPC_BT470BG, 0.299, 0.114, "bt470", AVCOL_PRI_BT470BG, AVCOL_TRC_SMPTE170M},
    {AVCOL_SPC_SMPTE170M, 0.299, 0.114, "smpte170m", AVCOL_PRI_SMPTE170M, AVCOL_TRC_SMPTE170M},
    {AVCOL_SPC_FCC, 0.30, 0.11, "fcc", AVCOL_PRI_SMPTE170M, AVCOL_TRC_SMPTE170M},
    {AVCOL_SPC_SMPTE240M, 0.212, 0.087, "smpte240m", AVCOL_PRI_SMPTE240M, AVCOL_TRC_SMPTE240M},
    {AVCOL_SPC_BT2020_NCL, 0.2627, 0.0593, "bt2020", AVCOL_PRI_BT2020, AVCOL_TRC_BT709},
    {AVCOL_SPC_BT2020_CL, 0.2627, 0.0593, "bt2020", AVCOL_PRI_BT2020, AVCOL_TRC_BT709},
};

const MatrixRow* RowOf(AVColorSpace matrix) {
    // Null means that the matrix cannot be converted with, be it unspecified, RGB or one the table
    // lacks; callers then choose a fallback.
    for (const MatrixRow& row : kMatrices) {
        if (row.matrix == matrix) return &row;
    }
    return nullptr;
}

// The matrix that goes with primaries a stream names without naming its matrix.
AVColorSpace MatrixOfPrimaries(AVColorPrimaries primaries) {
    switch (primaries) {
        case AVCOL_PRI_BT709:
            return AVCOL_SPC_BT709;
        case AVCOL_PRI_BT470BG:
            return AVCOL_SPC_BT470BG;
        case AVCOL_PRI_SMPTE170M:
            return AVCOL_SPC_SMPTE170M;
        case AVCOL_PRI_SMPTE240M:
            return AVCOL_SPC_SMPTE240M;
        case AVCOL_PRI_BT2020:
            return AVCOL_SPC_BT2020_NCL;
        default:
            return AVCOL_SPC_UNSPECIFIED;
    }
}

bool FullRangeFormat(int format) {
    // These formats say full range by themselves, so ColourOf takes them as full even when the
    // range tag says limited.
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P:
            return true;
        default:
            return false;
    }
}

// libswscale's YUV-to-RGB coefficients of a matrix, for limited-range chroma (libswscale
// scales them itself for full range): V to R, U to B, U to G, V to G, in 16.16.
std::array<int, 4> SwsCoefficients(AVColorSpace matrix) {
    // For BT.601 weights (0.299 and 0.114), V to R is 2 x 0.701 x 255 / 224 = 1.596, which in
    // 16.16 is 104597. The two green values are stored as positive numbers.
    const LumaWeights w = WeightsOf(matrix);
    const double kg = 1.0 - w.kr - w.kb, chroma = 255.0 / 224.0;
    const auto fixed = [](double v) { return int(std::lround(v * 65536.0)); };
    return {fixed(2.0 * (1.0 - w.kr) * chroma), fixed(2.0 * (1.0 - w.kb) * chroma),
            fixed(2.0 * w.kb * (1.0 - w.kb) / kg * chroma),
            fixed(2.0 * w.kr * (1.0 - w.kr) / kg * chroma)};
}

}  // namespace

PictureColour ColourOf(int width, int height, int format, AVColorSpace matrix, AVColorRange range,
                       AVColorPrimaries primaries, AVColorTransferCharacteristic transfer) {
    // These guesses count only when neither matrix nor primaries help: 1920 x 1080 gives BT.709,
    // 720 x 576 gives BT.470BG and 720 x 480 gives SMPTE 170M. Width counts too, so a 1280 x 544
    // film is HD.
    const bool hd = width >= 1280 || height > 576;
    const bool pal = height == 576 || height == 288;
    PictureColour c;
    if (RowOf(matrix)) {
        c.matrix = matrix;
    } else if (RowOf(MatrixOfPrimaries(primaries))) {
        c.matrix = MatrixOfPrimaries(primaries);
    } else {
        c.matrix = hd ? AVCOL_SPC_BT709 : pal ? AVCOL_SPC_BT470BG : AVCOL_SPC_SMPTE170M;
    }
    // The pointer cannot be null: each branch above picks a matrix that is in the table.
    const MatrixRow& row = *RowOf(c.matrix);
    const bool namedPrimaries = primaries != AVCOL_PRI_RESERVED0 &&
                                primaries != AVCOL_PRI_UNSPECIFIED &&
                                primaries != AVCOL_PRI_RESERVED && primaries < AVCOL_PRI_NB;
    // Primaries and transfer are each kept when named, even if unusual beside the matrix; only the
    // missing one comes from the row.
    c.primaries = namedPrimaries ? primaries : row.primaries;
    const bool namedTransfer = transfer != AVCOL_TRC_RESERVED0 &&
                               transfer != AVCOL_TRC_UNSPECIFIED &&
                               transfer != AVCOL_TRC_RESERVED && transfer < AVCOL_TRC_NB;
    c.transfer = namedTransfer ? transfer : row.transfer;
    // An RGB picture has no range of its own: the YUV made of it is limited, as usual.
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(format));
    const bool rgb = d && (d->flags & AV_PIX_FMT_FLAG_RGB);
    c.range = !rgb && (range == AVCOL_RANGE_JPEG || FullRangeFormat(format)) ? AVCOL_RANGE_JPEG
                                                                             : AVCOL_RANGE_MPEG;
    return c;
}

PictureColour ColourOf(const AVFrame* frame) {
    return ColourOf(frame->width, frame->height, frame->format, frame->colorspace,
                    frame->color_range, frame->color_primaries, frame->color_trc);
}

PictureColour ColourOf(const AVCodecParameters* stream) {
    return ColourOf(stream->width, stream->height, stream->format, stream->color_space,
                    stream->color_range, stream->color_primaries, stream->color_trc);
}

void TagFrame(AVFrame* frame, const PictureColour& colour) {
    // Changes only the tags; the pixels must already be in this colour.
    frame->colorspace = colour.matrix;
    frame->color_range = colour.range;
    frame->color_primaries = colour.primaries;
    frame->color_trc = colour.transfer;
}

bool IsHdr(AVColorTransferCharacteristic transfer) {
    return transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67;
}

QString HdrName(AVColorTransferCharacteristic transfer) {
    if (transfer == AVCOL_TRC_SMPTE2084) return QStringLiteral("HDR (PQ)");
    if (transfer == AVCOL_TRC_ARIB_STD_B67) return QStringLiteral("HDR (HLG)");
    return {};
}

PictureColour OutputColour(const PictureColour& source, int width, int height, bool tagged) {
    // Without tags a player has to guess, so the output is made in what ColourOf guesses for its
    // size. A BT.709 source scaled to 720 x 576 becomes BT.470BG in limited range.
    if (tagged) return source;
    return ColourOf(width, height, AV_PIX_FMT_YUV420P, AVCOL_SPC_UNSPECIFIED,
                    AVCOL_RANGE_UNSPECIFIED, AVCOL_PRI_UNSPECIFIED, AVCOL_TRC_UNSPECIFIED);
}

QString DescribeColour(const PictureColour& c) {
    // FFmpeg's name functions return null for values they do not know.
    const auto name = [](const char* n) { return QString::fromLatin1(n ? n : "unknown"); };
    return QStringLiteral("matrix %1, %2 range, primaries %3, transfer %4")
        .arg(name(av_color_space_name(c.matrix)),
             c.full() ? QStringLiteral("full") : QStringLiteral("limited"),
             name(av_color_primaries_name(c.primaries)), name(av_color_transfer_name(c.transfer)));
}

LumaWeights WeightsOf(AVColorSpace matrix) {
    const MatrixRow* row = RowOf(matrix);
    return row ? LumaWeights{row->kr, row->kb} : LumaWeights{};
}

const char* ScaleMatrixName(AVColorSpace matrix) {
    const MatrixRow* row = RowOf(matrix);
    // A matrix without a row falls back to a name that the scale filter knows.
    return row ? row->scaleName : "bt601";
}

QString ScaleColourOptions(const PictureColour& colour) {
    // For HD video in limited range this gives "out_color_matrix=bt709:out_range=tv".
    return QStringLiteral("out_color_matrix=%1:out_range=%2")
        .arg(QLatin1String(ScaleMatrixName(colour.matrix)),
             colour.full() ? QLatin1String("pc") : QLatin1String("tv"));
}

RgbConverter::~RgbConverter() { reset(); }

void RgbConverter::reset() {
    // Freeing a null context does nothing, so reset may be called at any time. The cleared size
    // and format make the next prepare build a new context.
    sws_freeContext(sws_);
    sws_ = nullptr;
    width_ = height_ = 0;
    format_ = -1;
}

bool RgbConverter::prepare(const AVFrame* frame) {
    const PictureColour colour = ColourOf(frame);
    // The usual case in a video: nothing differs from the frame before and the context is used as
    // it is.
    if (sws_ && frame->width == width_ && frame->height == height_ && frame->format == format_ &&
        colour == colour_) {
        return true;
    }
    // Only a new size or format needs a new context; if just the colour changed, the coefficients
    // below are replaced in the present one.
    if (!sws_ || frame->width != width_ || frame->height != height_ || frame->format != format_) {
        reset();
        sws_ = sws_alloc_context();
        if (!sws_) return false;
        // Source and target sizes are equal, so only the pixel format is converted. The options
        // must be set before sws_init_context, which chooses the conversion from them.
        av_opt_set_int(sws_, "srcw", frame->width, 0);
        av_opt_set_int(sws_, "srch", frame->height, 0);
        av_opt_set_int(sws_, "src_format", frame->format, 0);
        av_opt_set_int(sws_, "dstw", frame->width, 0);
        av_opt_set_int(sws_, "dsth", frame->height, 0);
        // BGRA rather than BGR0: the same bytes as QImage::Format_RGB32 (alpha comes out as
        // 255), and libswscale has SIMD paths for it both ways where BGR0 falls back to C.
        av_opt_set_int(sws_, "dst_format", AV_PIX_FMT_BGRA, 0);
        av_opt_set_int(sws_, "sws_flags", flags_, 0);
        av_opt_set_int(sws_, "threads", threads_, 0);
        if (sws_init_context(sws_, nullptr, nullptr) < 0) {
            reset();
            return false;
        }
        width_ = frame->width;
        height_ = frame->height;
        format_ = frame->format;
    }
    const std::array<int, 4> table = SwsCoefficients(colour.matrix);
    // The source range follows the picture. Brightness 0 and contrast and saturation of 1 in 16.16
    // leave the picture unadjusted.
    if (sws_setColorspaceDetails(sws_, table.data(), colour.full() ? 1 : 0, table.data(), 0, 0,
                                 1 << 16, 1 << 16) < 0) {
        // Drops the context, so that a later frame cannot match the cached values and be converted
        // with the wrong coefficients.
        reset();
        return false;
    }
    colour_ = colour;
    return true;
}

bool RgbConverter::convert(const AVFrame* frame, uint8_t* bgra, int stride) {
    if (!prepare(frame)) return false;
    // BGRA is a single plane, so the other three pointers stay null. The buffer needs `stride`
    // bytes for each row of the frame.
    uint8_t* dst[4] = {bgra, nullptr, nullptr, nullptr};
    const int dstStride[4] = {stride, 0, 0, 0};
    // sws_scale returns the number of rows written, so 0 counts as a failure like a negative
    // error.
    return sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, dst, dstStride) > 0;
}

int RgbConverter::convert(const AVFrame* frame, AVFrame* bgra) {
    // This form reports an FFmpeg error code, negative on failure, where the other returns false.
    if (!prepare(frame)) return AVERROR(EINVAL);
    return sws_scale_frame(sws_, bgra, frame);
}

}  // namespace ffpack
