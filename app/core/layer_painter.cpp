// A painting thread's own copy of the watermark.
#include "core/layer_painter.h"

LayerPainter::LayerPainter(std::shared_ptr<const WatermarkPublisher> source)
    : source_(std::move(source)) {}

LayerPainter::LayerPainter(const WatermarkSnapshot& fixed)
    : layers_(CloneLayers(fixed.Layers)),
      effects_(fixed.Effects),
      version_(fixed.Version),
      design_(fixed.Design) {}

bool LayerPainter::refresh() {
    // The version alone is compared first, so an unchanged watermark costs no copy of its layers.
    // A painter of a fixed state has no source and stops here.
    if (!source_ || source_->version() == version_) return false;
    const std::shared_ptr<const WatermarkSnapshot> newest = source_->current();
    if (!newest || newest->Version == version_) return false;
    layers_ = CloneLayers(newest->Layers);
    design_ = newest->Design;
    // The scale depends on the design, so design_ must be replaced first. The fresh clones then
    // need the video context given to them again.
    scaled_ = ScaledVideoContext(video_, design_);
    SetVideoContext(layers_, scaled_);
    effects_ = newest->Effects;
    version_ = newest->Version;
    return true;
}

void LayerPainter::setVideo(std::shared_ptr<const VideoContext> video) {
    // The same pointer means the same video, and the layers already have its scaled context.
    if (video == video_) return;
    video_ = std::move(video);
    scaled_ = ScaledVideoContext(video_, design_);
    SetVideoContext(layers_, scaled_);
}

void LayerPainter::paint(QImage& frame, bool final, int64_t time) {
    refresh();
    PaintLayers(layers_, frame, final, time);
}
