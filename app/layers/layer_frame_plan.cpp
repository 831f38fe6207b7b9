// Layers worked out ahead of the frame: one paint into a blending record, replayed later.
#include "layers/layer_frame_plan.h"

#include "layers/blend.h"

namespace {

struct LayerFramePlan {
    BlendRecording recording;
    // Stands in for the frame while the layers are worked out: the painters read its size
    // only, and the recording keeps them from drawing into it.
    QImage stand;
    int64_t time = 0;
    bool prepared = false;
};

LayerFramePlan& ThreadPlan() {
    thread_local LayerFramePlan plan;
    return plan;
}

}  // namespace

QRegion PrepareLayerFrame(const TLayerList& layers, int width, int height, int64_t time,
                          bool wholeFrame) {
    LayerFramePlan& plan = ThreadPlan();
    plan.recording.Clear();
    plan.prepared = false;
    if (width <= 0 || height <= 0) return QRegion();
    if (plan.stand.width() != width || plan.stand.height() != height) {
        plan.stand = QImage(width, height, QImage::Format_RGB32);
        if (plan.stand.isNull()) return QRegion(0, 0, width, height);
    }
    {
        BlendRecording::Scope scope(plan.recording);
        PaintLayers(layers, plan.stand, true, time);
    }
    plan.time = time;
    plan.prepared = true;
    return wholeFrame ? QRegion(0, 0, width, height) : plan.recording.Reach();
}

void PaintPreparedLayers(const TLayerList& layers, QImage& frame, int64_t time) {
    LayerFramePlan& plan = ThreadPlan();
    if (plan.prepared && plan.time == time && plan.stand.size() == frame.size()) {
        plan.prepared = false;
        plan.recording.Replay(frame);
        plan.recording.Clear();
        return;
    }
    plan.prepared = false;
    PaintLayers(layers, frame, true, time);
}

void PaintPreparedLayerRows(const TLayerList& layers, QImage& band, int64_t time, int top,
                            int frameHeight) {
    LayerFramePlan& plan = ThreadPlan();
    const QSize frame(band.width(), frameHeight);
    if (!plan.prepared || plan.time != time || plan.stand.size() != frame) {
        PrepareLayerFrame(layers, frame.width(), frame.height(), time, false);
    }
    // The plan stays for the frame's other bands; the next frame's plan replaces it.
    plan.recording.Replay(band, top, frameHeight);
}
