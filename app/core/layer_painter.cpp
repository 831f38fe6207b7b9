// A painting thread's own copy of the watermark.
#include "core/layer_painter.h"

LayerPainter::LayerPainter(std::shared_ptr<const WatermarkPublisher> source)
    : source_(std::move(source)) {}

LayerPainter::LayerPainter(const WatermarkSnapshot& fixed)
    : layers_(CloneLayers(fixed.Layers)), effects_(fixed.Effects), version_(fixed.Version) {}

bool LayerPainter::refresh() {
    if (!source_ || source_->version() == version_) return false;
    const std::shared_ptr<const WatermarkSnapshot> newest = source_->current();
    if (!newest || newest->Version == version_) return false;
    layers_ = CloneLayers(newest->Layers);
    SetVideoContext(layers_, video_);
    effects_ = newest->Effects;
    version_ = newest->Version;
    return true;
}

void LayerPainter::setVideo(std::shared_ptr<const VideoContext> video) {
    if (video == video_) return;
    video_ = std::move(video);
    SetVideoContext(layers_, video_);
}

void LayerPainter::paint(QImage& frame, bool final, int64_t time) {
    refresh();
    PaintLayers(layers_, frame, final, time);
}
