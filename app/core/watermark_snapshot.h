// One published state of the watermark: an immutable copy of the layers and the effect
// settings that threads other than the editing one paint from, and the channel it is handed
// over by.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "layers/design_frame.h"
#include "layers/effects.h"
#include "layers/layer.h"

struct WatermarkSnapshot {
    TLayerList Layers;  // never painted: painting leaves state in a layer; clone it first
    EffectSettings Effects;
    uint64_t Version = 0;
    DesignFrame Design;  // the frame the layers were designed on, and whether they scale
};

// Hands the newest snapshot from the editing thread to any number of painting threads.
class WatermarkPublisher {
  public:
    WatermarkPublisher();

    // Editing thread: makes a copy holding `layers` and `effects` the newest, numbered one
    // above the last.
    void publish(TLayerList layers, const EffectSettings& effects, const DesignFrame& design = {});

    // Any thread.
    std::shared_ptr<const WatermarkSnapshot> current() const;
    uint64_t version() const { return version_.load(std::memory_order_acquire); }

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<const WatermarkSnapshot> current_;
    std::atomic<uint64_t> version_{0};
};
