// The watermark document: changes as undoable steps that keep whole copies of what they
// touched, and a new published copy after each.
#include "core/watermark_document.h"

#include <algorithm>

namespace {

// A long editing session keeps this many steps; the oldest go first.
constexpr size_t kMaxSteps = 500;

enum StepType { kEdit, kInsert, kRemove, kMove, kEffects, kReplace };

// Decides whether undo, redo and cancelSince emit structureChanged(). kEdit and kEffects are left
// out because they keep the number and order of the layers; a new step type that changes either
// has to be added here.
bool Structural(int type) {
    return type == kInsert || type == kRemove || type == kMove || type == kReplace;
}

}  // namespace

// Steps hold whole copies, never differences: taking a step back puts every field of the layer
// back at once, keys included.
struct WatermarkDocument::Step {
    int type = kEdit;
    QString what;
    int mergeKey = 0;
    int index = -1;
    int to = -1;                     // kMove
    std::unique_ptr<TLayer> before;  // kEdit; the layer itself for kInsert and kRemove
    std::unique_ptr<TLayer> after;   // kEdit
    EffectSettings effectsBefore, effectsAfter;
    TLayerList listBefore, listAfter;  // kReplace
};

WatermarkDocument::WatermarkDocument(QObject* parent)
    : QObject(parent), publisher_(std::make_shared<WatermarkPublisher>()) {
    publisher_->publish({}, effects_);
}

// Defaulted here and not in the header, because destroying steps_ needs the complete Step.
WatermarkDocument::~WatermarkDocument() = default;

TLayer* WatermarkDocument::layer(int index) const {
    if (index < 0 || index >= count()) return nullptr;
    return layers_[size_t(index)].get();
}

namespace {

// No text longer than a text layer holds gets into the watermark, whichever window or command
// it comes from.
void KeepTextInLimit(TLayer& layer) {
    if (auto* text = dynamic_cast<TTextLayer*>(&layer)) CutToTextLimit(text->Lines);
}

}  // namespace

// The step keeps a clone, because the inserted layer itself goes on being edited; redo puts the
// layer back as it was on insertion. The text is cut before the clone is taken, so redo brings
// back the cut text too.
int WatermarkDocument::insertLayer(int index, std::unique_ptr<TLayer> layer) {
    if (!layer) return -1;
    KeepTextInLimit(*layer);
    // With three layers, 9 becomes 3 (below the others) and -2 becomes 0 (on top).
    index = std::clamp(index, 0, count());
    auto step = std::make_unique<Step>();
    step->type = kInsert;
    step->what = QStringLiteral("Add");
    step->index = index;
    step->before = layer->Clone();
    layers_.insert(layers_.begin() + index, std::move(layer));
    push(std::move(step));
    finish(true);
    return index;
}

void WatermarkDocument::removeLayer(int index) {
    if (!layer(index)) return;
    auto step = std::make_unique<Step>();
    step->type = kRemove;
    step->what = QStringLiteral("Delete");
    step->index = index;
    step->before = layers_[size_t(index)]->Clone();
    Release(layers_, index);
    push(std::move(step));
    finish(true);
}

// `to` counts in the list after the layer has been taken out: moving 0 to 2 in A B C D leaves B C
// D and then gives B C A D. The change runs through apply, so doing and redoing follow the same
// path.
void WatermarkDocument::moveLayer(int from, int to) {
    if (!layer(from) || !layer(to) || from == to) return;
    auto step = std::make_unique<Step>();
    step->type = kMove;
    step->what = QStringLiteral("Reorder");
    step->index = from;
    step->to = to;
    apply(*step, true);
    push(std::move(step));
    finish(true);
}

void WatermarkDocument::setVisible(int index, bool visible) {
    TLayer* l = layer(index);
    if (!l || l->Visible == visible) return;
    editLayer(index, visible ? QStringLiteral("Show") : QStringLiteral("Hide"),
              [visible](TLayer& layer) { layer.Visible = visible; });
}

void WatermarkDocument::editLayer(int index, const QString& what,
                                  const std::function<void(TLayer&)>& change, int mergeKey) {
    TLayer* l = layer(index);
    if (!l || !change) return;
    // Only `after` moves on; `before` stays from the first change of the run. A value dragged from
    // 10 over 14 to 20 is one step from 10 to 20.
    if (Step* open = mergeTarget(kEdit, index, mergeKey)) {
        change(*l);
        KeepTextInLimit(*l);
        open->after = l->Clone();
        finish(false);
        return;
    }
    auto step = std::make_unique<Step>();
    step->type = kEdit;
    step->what = what;
    step->mergeKey = mergeKey;
    step->index = index;
    step->before = l->Clone();
    change(*l);
    KeepTextInLimit(*l);
    step->after = l->Clone();
    push(std::move(step));
    // Set after push, which clears the flag; set earlier, each move of a drag would become a step
    // of its own.
    mergeOpen_ = mergeKey != 0;
    finish(false);
}

void WatermarkDocument::setEffects(const EffectSettings& effects, int mergeKey) {
    if (effects == effects_) return;
    if (Step* open = mergeTarget(kEffects, -1, mergeKey)) {
        effects_ = effects;
        open->effectsAfter = effects;
        // Moved back to where the step began (a cancelled window): no step is left to undo.
        if (open->effectsAfter == open->effectsBefore) {
            // The open step is the last applied one, so it can be popped; `open` must not be used
            // afterwards. Closing the merge keeps the next change from joining an older step with
            // the same key.
            steps_.pop_back();
            done_ = steps_.size();
            mergeOpen_ = false;
        }
        finish(false);
        return;
    }
    auto step = std::make_unique<Step>();
    step->type = kEffects;
    step->what = QStringLiteral("Effects");
    step->mergeKey = mergeKey;
    step->effectsBefore = effects_;
    step->effectsAfter = effects;
    effects_ = effects;
    push(std::move(step));
    mergeOpen_ = mergeKey != 0;
    finish(false);
}

void WatermarkDocument::replaceAll(TLayerList layers, const EffectSettings& effects) {
    std::erase(layers, nullptr);
    for (auto& layer : layers) KeepTextInLimit(*layer);
    auto step = std::make_unique<Step>();
    step->type = kReplace;
    step->what = QStringLiteral("Load Watermark");
    // The old layers move into the step uncloned; undo puts clones of them back, so layer pointers
    // held from before the load do not point into layers_ again.
    step->listBefore = std::move(layers_);
    step->effectsBefore = effects_;
    step->listAfter = CloneLayers(layers);
    step->effectsAfter = effects;
    layers_ = std::move(layers);
    std::erase(layers_, nullptr);
    std::erase(step->listAfter, nullptr);
    effects_ = effects;
    push(std::move(step));
    finish(true);
}

void WatermarkDocument::closeMerge() { mergeOpen_ = false; }

QString WatermarkDocument::undoText() const {
    return canUndo() ? steps_[done_ - 1]->what : QString();
}

QString WatermarkDocument::redoText() const { return canRedo() ? steps_[done_]->what : QString(); }

// The step stays in steps_ behind done_, where redo finds it until push or cancelSince drops it.
void WatermarkDocument::undo() {
    mergeOpen_ = false;
    if (!canUndo()) return;
    const Step& step = *steps_[--done_];
    apply(step, false);
    finish(Structural(step.type));
}

void WatermarkDocument::redo() {
    mergeOpen_ = false;
    if (!canRedo()) return;
    const Step& step = *steps_[done_++];
    apply(step, true);
    finish(Structural(step.type));
}

// A change may join only the newest step, and only while nothing is undone and the run is still
// open. With undone steps above it, their saved states would no longer fit the merged one.
WatermarkDocument::Step* WatermarkDocument::mergeTarget(int type, int index, int mergeKey) {
    if (mergeKey == 0 || !mergeOpen_ || done_ == 0 || done_ != steps_.size()) return nullptr;
    Step* top = steps_.back().get();
    if (top->type != type || top->mergeKey != mergeKey || top->index != index) return nullptr;
    return top;
}

// Marks count forgotten steps too, so erased_ is subtracted: a mark of 500 taken with a full
// history, followed by three steps, meets erased_ 3 and gives a target of 497, and three steps are
// taken back. structureChanged() is emitted at most once, after the last of them.
bool WatermarkDocument::cancelSince(size_t mark) {
    mergeOpen_ = false;
    if (mark < erased_ || mark - erased_ > done_) return false;
    const size_t target = mark - erased_;
    if (target == done_) return true;
    bool structural = false;
    while (done_ > target) {
        const Step& step = *steps_[--done_];
        apply(step, false);
        structural = structural || Structural(step.type);
    }
    steps_.resize(done_);
    finish(structural);
    return true;
}

// A new step drops the undone ones. Past kMaxSteps the oldest step goes and erased_ grows in its
// place, so a mark from undoMark() keeps its meaning.
void WatermarkDocument::push(std::unique_ptr<Step> step) {
    steps_.resize(done_);
    steps_.push_back(std::move(step));
    if (steps_.size() > kMaxSteps) {
        steps_.erase(steps_.begin());
        ++erased_;
    }
    done_ = steps_.size();
    mergeOpen_ = false;
}

// Puts the state after the step (`forward`) or before it back in place.
void WatermarkDocument::apply(const Step& step, bool forward) {
    switch (step.type) {
        case kEdit: {
            const TLayer& state = forward ? *step.after : *step.before;
            auto& slot = layers_[size_t(step.index)];
            // In place where possible: the editors keep pointing at the same layer.
            if (!slot->CopyFrom(state)) slot = state.Clone();
            break;
        }
        case kInsert:
        case kRemove:
            // Undoing a removal is an insertion, so two cases share each branch. A clone goes in,
            // and the step keeps its own copy for the next undo or redo.
            if ((step.type == kInsert) == forward)
                layers_.insert(layers_.begin() + step.index, step.before->Clone());
            else
                Release(layers_, step.index);
            break;
        case kMove: {
            const int from = forward ? step.index : step.to;
            const int to = forward ? step.to : step.index;
            auto moving = std::move(layers_[size_t(from)]);
            layers_.erase(layers_.begin() + from);
            layers_.insert(layers_.begin() + to, std::move(moving));
            break;
        }
        case kEffects:
            effects_ = forward ? step.effectsAfter : step.effectsBefore;
            break;
        case kReplace:
            layers_ = CloneLayers(forward ? step.listAfter : step.listBefore);
            effects_ = forward ? step.effectsAfter : step.effectsBefore;
            break;
    }
}

// Leaves the history and an open merge as they are, so a later undo does not touch the design
// frame.
void WatermarkDocument::setDesign(const DesignFrame& design) {
    if (design == design_) return;
    design_ = design;
    publisher_->publish(CloneLayers(layers_), effects_, design_);
    emit changed();
}

void WatermarkDocument::setDesignFrameIfUnknown(int width, int height) {
    if (design_.Known() || width <= 0 || height <= 0) return;
    DesignFrame d = design_;
    d.Width = width;
    d.Height = height;
    setDesign(d);
}

// Publishes before the signals, so a slot that reads published() finds the new state. Callers
// settle steps_ and done_ first, which makes canUndo() and undoText() right inside the slots.
void WatermarkDocument::finish(bool structural) {
    publisher_->publish(CloneLayers(layers_), effects_, design_);
    emit changed();
    if (structural) emit structureChanged();
    emit undoStateChanged();
}
