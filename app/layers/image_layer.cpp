// Picture layer: loading frames (with alpha and GIF timing), sizing, tiling and blending.
#include "layers/layer.h"

struct TImageLayer::Cache {
    int64_t decodes = 0;
    int64_t scales = 0;
};

TImageLayer::TImageLayer(const QImage& picture, const QString& fileName, const QImage& alphaMask)
    : FileName(fileName), cache_(std::make_unique<Cache>()) {
    Kind = lkImage;
    (void)picture;
    (void)alphaMask;
}

TImageLayer::~TImageLayer() = default;

int64_t TImageLayer::DecodeCount() const { return cache_->decodes; }
int64_t TImageLayer::ScaleCount() const { return cache_->scales; }

bool TImageLayer::LoadFrame(int32_t index) {
    (void)index;
    return false;
}

QSize ImageDrawnSize(const TMyIMAGE_LAYER& s, int pictureWidth, int pictureHeight, int frameWidth) {
    (void)s;
    (void)frameWidth;
    return QSize(pictureWidth, pictureHeight);
}

void TImageLayer::Paint(QImage& Frame, bool Final, int64_t Time) {
    (void)Frame;
    (void)Final;
    (void)Time;
}
