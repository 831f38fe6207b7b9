// The watermark as one painting thread sees it (the preview's frame hook, a conversion): a
// private working copy of the published layers that follows each new publication at the next
// frame. Painting changes only this copy, so what the editors show is never touched from here.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>

#include "core/watermark_snapshot.h"

class LayerPainter {
  public:
    // Follows `source`; the first refresh takes its current state.
    explicit LayerPainter(std::shared_ptr<const WatermarkPublisher> source);
    // Paints one fixed state for its whole life (a conversion burns the layers as they were
    // when it started).
    explicit LayerPainter(const WatermarkSnapshot& fixed);

    // Takes the newest publication when it is newer than the copy in hand; true when the copy
    // changed. Call on the painting thread before a frame.
    bool refresh();

    // The working copy; only the painting thread may use it.
    const TLayerList& layers() const { return layers_; }
    const EffectSettings& effects() const { return effects_; }
    uint64_t version() const { return version_; }
    const DesignFrame& design() const { return design_; }

    // The video the frames are of, given to every layer of the copy from now on (a copy
    // taken later gets it too), with the design's scale for its size. Painting thread only.
    void setVideo(std::shared_ptr<const VideoContext> video);
    // The video as the layers have it (its Scale filled in).
    const std::shared_ptr<const VideoContext>& video() const { return scaled_; }

    // refresh(), then every visible layer from the last to the first.
    void paint(QImage& frame, bool final, int64_t time);

  private:
    std::shared_ptr<const WatermarkPublisher> source_;
    TLayerList layers_;
    EffectSettings effects_;
    uint64_t version_ = 0;
    DesignFrame design_;
    std::shared_ptr<const VideoContext> video_;   // as given
    std::shared_ptr<const VideoContext> scaled_;  // as the layers have it
};
