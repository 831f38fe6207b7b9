// The hand-over of published watermark states between threads.
#include "core/watermark_snapshot.h"

WatermarkPublisher::WatermarkPublisher() : current_(std::make_shared<WatermarkSnapshot>()) {}

void WatermarkPublisher::publish(TLayerList layers, const EffectSettings& effects,
                                 const DesignFrame& design) {
    auto next = std::make_shared<WatermarkSnapshot>();
    next->Layers = std::move(layers);
    next->Effects = effects;
    next->Design = design;
    std::lock_guard lock(mutex_);
    next->Version = version_.load(std::memory_order_relaxed) + 1;
    current_ = std::move(next);
    // Stored after the snapshot, so a reader that sees the new number finds the new state.
    version_.store(current_->Version, std::memory_order_release);
}

std::shared_ptr<const WatermarkSnapshot> WatermarkPublisher::current() const {
    std::lock_guard lock(mutex_);
    return current_;
}
