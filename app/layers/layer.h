// Base of the watermark layers and the layer stack that every frame hook paints.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <vector>

class TLayer {
public:
    virtual ~TLayer() = default;

    // Draws into `Frame` (Format_RGB32) for the frame at `Time` microseconds. `Final` is
    // false in the editors' previews, where editing marks are drawn as well.
    virtual void Paint(QImage& Frame, bool Final, int64_t Time) {
        (void)Frame;
        (void)Final;
        (void)Time;
    }
    virtual void AddKey() {}

    int32_t Kind = 0;
    bool Visible = true;
    int64_t RenderTime = 0;
};

// Index 0 is painted last and so ends on top. Erasing an entry releases the layer.
using TLayerList = std::vector<std::unique_ptr<TLayer>>;

// Paints every visible layer from the last index down to 0.
inline void PaintLayers(const TLayerList& layers, QImage& frame, bool final, int64_t time) {
    for (auto i = static_cast<std::ptrdiff_t>(layers.size()) - 1; i >= 0; --i) {
        if (layers[i] && layers[i]->Visible) layers[i]->Paint(frame, final, time);
    }
}
