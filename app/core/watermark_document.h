// The watermark being edited: the layer list and the effect settings, owned on the user
// interface thread. Every change goes through here, so each can be undone and redone as a
// whole, and each publishes an immutable copy for the threads that paint frames (the
// preview's player, a conversion), which keep working copies of their own (LayerPainter).
//
// The editors may paint layers() themselves on the user interface thread: what painting
// leaves in a layer (Bounds, DrawnWidth/Height, BlockWidth, points turned in place, the
// current GIF frame, resolved key values) stays there for the hit tests and the controls.
// Anything else changes through the operations below.
//
// Index 0 is the top layer (painted last), as in TLayerList.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/watermark_snapshot.h"
#include "layers/effects.h"
#include "layers/layer.h"

class WatermarkDocument : public QObject {
    Q_OBJECT
  public:
    explicit WatermarkDocument(QObject* parent = nullptr);
    ~WatermarkDocument() override;

    const TLayerList& layers() const { return layers_; }
    // The layer at `index`, or null when out of range.
    TLayer* layer(int index) const;
    int count() const { return static_cast<int>(layers_.size()); }
    const EffectSettings& effects() const { return effects_; }
    // The frame the design is made on and whether it scales with each video. Not an undo
    // step: it says how the design is meant, not what it looks like.
    const DesignFrame& design() const { return design_; }
    // Emits changed() when it differs.
    void setDesign(const DesignFrame& design);
    // The editors' still sets the frame of a design that has none yet.
    void setDesignFrameIfUnknown(int width, int height);

    // Each of these is one undo step and emits changed(); those that add, remove or reorder
    // layers also emit structureChanged(). Out-of-range indexes change nothing.

    // Inserts at `index` (clamped to 0..count()); returns where the layer went, or -1 for a
    // null layer.
    int insertLayer(int index, std::unique_ptr<TLayer> layer);
    void removeLayer(int index);
    // Takes the layer out of `from` and puts it back at `to`.
    void moveLayer(int from, int to);
    void setVisible(int index, bool visible);
    // Runs `change` on the layer. `what` names the step ("Move", "Font", ...). Changes with the
    // same non-zero `mergeKey` on the same layer in a row make one step until closeMerge()
    // (a whole drag, from press to release, is undone at once).
    void editLayer(int index, const QString& what, const std::function<void(TLayer&)>& change,
                   int mergeKey = 0);
    // The same merging applies to effect changes with a non-zero `mergeKey` (a slider drag);
    // a merged step that ends where it began is dropped.
    void setEffects(const EffectSettings& effects, int mergeKey = 0);
    // Every layer and the effects at once (a loaded watermark); one step.
    void replaceAll(TLayerList layers, const EffectSettings& effects);
    // Ends the running merge: the next change starts a step of its own.
    void closeMerge();

    bool canUndo() const { return done_ > 0; }
    bool canRedo() const { return done_ < steps_.size(); }
    // The name of the step undo or redo would take back or repeat (empty when none).
    QString undoText() const;
    QString redoText() const;
    void undo();
    void redo();
    // Where the history stands, for a dialog whose Cancel takes back what it did.
    size_t undoMark() const { return erased_ + done_; }
    // Takes back the steps done since `mark` and forgets them, so a cancelled dialog leaves
    // nothing to undo or redo. False, with nothing changed, when the history went back past
    // the mark meanwhile or the steps before it were forgotten.
    bool cancelSince(size_t mark);

    // The newest immutable copy; readable from any thread.
    std::shared_ptr<const WatermarkSnapshot> published() const { return publisher_->current(); }
    // The channel the copies go out on, for LayerPainter.
    std::shared_ptr<const WatermarkPublisher> publisher() const { return publisher_; }

  signals:
    void changed();
    void structureChanged();
    void undoStateChanged();

  private:
    struct Step;
    void push(std::unique_ptr<Step> step);
    Step* mergeTarget(int type, int index, int mergeKey);
    void apply(const Step& step, bool forward);
    void finish(bool structural);

    TLayerList layers_;
    EffectSettings effects_;
    DesignFrame design_;
    std::vector<std::unique_ptr<Step>> steps_;
    size_t done_ = 0;    // steps_[0 .. done_) are applied
    size_t erased_ = 0;  // the oldest steps forgotten past the history's length
    bool mergeOpen_ = false;
    std::shared_ptr<WatermarkPublisher> publisher_;
};
