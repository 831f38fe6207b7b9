// The watermark document: copies of layers that share nothing a painter writes, undo and redo
// that put whole layers back, drags merged into one step, and the published copies that other
// threads paint from.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/layer_painter.h"
#include "core/watermark_document.h"
#include "layers/template.h"
#include "layers/video_context.h"
#include "support/fixtures.h"

namespace {

using testing_support::TempDir;

// The static initialiser runs once per process, so all callers share one picture file. A failed
// save is reported as a test failure, but the path is still returned.
QString Logo() {
    static const QString path = [] {
        QImage logo(12, 8, QImage::Format_ARGB32);
        logo.fill(qRgba(20, 200, 40, 180));
        const QString p = TempDir() + "/logo.png";
        EXPECT_TRUE(logo.save(p));
        return p;
    }();
    return path;
}

// One layer of each kind, each with two key frames, as the editors leave them.
TLayerList SampleLayers() {
    // AddKey works from the current Settings, so each key's values and KeyTime have to be set
    // before the call. The text layer's second key therefore holds X 70 and Opacity 90 at 1000000,
    // while its first keeps the defaults at 0.
    TLayerList layers;
    auto text = std::make_unique<TTextLayer>(QStringList{"Stampora", "line two"});
    text->Settings = DefaultTextSettings();
    text->Settings.KeyTime = 0;
    text->AddKey();
    text->Settings.X = 70;
    text->Settings.Opacity = 90;
    text->Settings.KeyTime = 1000000;
    text->AddKey();
    layers.push_back(std::move(text));

    auto image = std::make_unique<TImageLayer>(QImage(), Logo(), QImage());
    image->Settings = DefaultImageSettings();
    image->Settings.KeyTime = 0;
    image->AddKey();
    image->Settings.Rotation = 30;
    image->Settings.KeyTime = 500000;
    image->AddKey();
    layers.push_back(std::move(image));

    auto shape = std::make_unique<TSignLayer>(skLine);
    shape->Settings = DefaultSignSettings(skLine);
    // A line needs its two end points before the first key is taken, so that both keys are made
    // from the same points and differ in rotation and time.
    shape->Settings.Points = {{ToFixed(10), ToFixed(10)}, {ToFixed(60), ToFixed(30)}};
    shape->Settings.KeyTime = 0;
    shape->AddKey();
    shape->Settings.Rotation = 45;
    shape->Settings.KeyTime = 800000;
    shape->AddKey();
    layers.push_back(std::move(shape));
    return layers;
}

// Every setting the template format carries, keys included: two states with the same text
// are the same watermark.
QByteArray Json(const TLayerList& layers, const EffectSettings& effects = {}) {
    // The same folder is passed on each call, so two texts differ only when the layers or effects
    // do.
    return WriteWatermarkTemplate(layers, effects, TempDir());
}
QByteArray Json(const WatermarkDocument& doc) { return Json(doc.layers(), doc.effects()); }

// Takes a concrete layer type, because Keys and LastKey are read from the concrete class. A null
// LastKey passes only when there are no keys at all. Otherwise the pointer has to be found among
// the layer's own keys, compared by address and not by value.
template <class Layer>
bool LastKeyIsOwn(const Layer& layer) {
    if (!layer.LastKey) return layer.Keys.empty();
    for (const auto& key : layer.Keys)
        if (key.get() == layer.LastKey) return true;
    return false;
}

// Whether the layer's LastKey points into its own key list (never into another copy's).
bool LastKeyIsOwn(const TLayer& layer) {
    // Each cast hands the layer to the template above, which is the better match for a concrete
    // type, so this overload does not call itself. A kind not named here passes unchecked, so a
    // new layer kind with keys needs a line of its own.
    if (auto* t = dynamic_cast<const TTextLayer*>(&layer)) return LastKeyIsOwn(*t);
    if (auto* i = dynamic_cast<const TImageLayer*>(&layer)) return LastKeyIsOwn(*i);
    if (auto* s = dynamic_cast<const TSignLayer*>(&layer)) return LastKeyIsOwn(*s);
    return true;
}

void Load(WatermarkDocument& doc, TLayerList layers) {
    // Appending at count() keeps the given order. Each insert is an ordinary change with its own
    // undo step, so a loaded sample document already has three steps below whatever a test adds.
    for (auto& layer : layers) doc.insertLayer(doc.count(), std::move(layer));
}

QImage Frame(int w = 320, int h = 240) {
    QImage frame(w, h, QImage::Format_RGB32);
    frame.fill(qRgb(90, 90, 90));
    return frame;
}

TEST(LayerClone, CopiesEverySettingAndKeyOfEachKind) {
    const TLayerList layers = SampleLayers();
    const TLayerList copies = CloneLayers(layers);
    ASSERT_EQ(copies.size(), layers.size());
    EXPECT_EQ(Json(copies), Json(layers));
    for (size_t i = 0; i < layers.size(); ++i) {
        SCOPED_TRACE(i);
        const TLayer& copy = *copies[i];
        const TLayer& original = *layers[i];
        // Equal template text alone would not prove that the copy has the same dynamic type.
        EXPECT_EQ(typeid(copy), typeid(original));
        EXPECT_TRUE(LastKeyIsOwn(*copies[i]));
    }
    auto* image = dynamic_cast<TImageLayer*>(copies[1].get());
    EXPECT_EQ(image->Picture, dynamic_cast<TImageLayer*>(layers[1].get())->Picture);
}

TEST(LayerClone, PaintingACopyLeavesTheOriginalAlone) {
    TLayerList layers = SampleLayers();
    QImage frame = Frame();
    // The originals are painted first so that the values saved below are real paint results, not
    // defaults that an untouched layer would match anyway.
    PaintLayers(layers, frame, false, 0);
    auto* text = dynamic_cast<TTextLayer*>(layers[0].get());
    auto* image = dynamic_cast<TImageLayer*>(layers[1].get());
    auto* shape = dynamic_cast<TSignLayer*>(layers[2].get());
    const TRect textBounds = text->Settings.Bounds;
    const int blockWidth = text->Settings.BlockWidth;
    const TRect imageBounds = image->Settings.Bounds;
    const TArrayOfFixedPoint points = shape->Settings.Points;
    // The count has to stay the same while the copy is painted at another size, which shows that
    // the copy's scaling is not done through the original.
    const int64_t scales = image->ScaleCount();
    const QByteArray before = Json(layers);

    // Another frame size and time: every paint output of the copies differs.
    TLayerList copies = CloneLayers(layers);
    QImage big = Frame(1280, 720);
    PaintLayers(copies, big, true, 900000);

    EXPECT_EQ(Json(layers), before);
    EXPECT_EQ(text->Settings.Bounds, textBounds);
    EXPECT_EQ(text->Settings.BlockWidth, blockWidth);
    EXPECT_EQ(image->Settings.Bounds, imageBounds);
    EXPECT_EQ(image->ScaleCount(), scales);
    EXPECT_EQ(shape->Settings.Points, points);
    // The checks above would also pass if painting the copies did nothing. These show that the
    // copies did take new bounds and hold render caches of their own.
    EXPECT_NE(dynamic_cast<TTextLayer*>(copies[0].get())->Settings.Bounds, textBounds);
    EXPECT_NE(dynamic_cast<TTextLayer*>(copies[0].get())->RenderCache, text->RenderCache);
    EXPECT_NE(dynamic_cast<TSignLayer*>(copies[2].get())->RenderCache, shape->RenderCache);
}

// Each kind of change, undone and redone, gives back exactly the state before and after it.
TEST(DocumentUndo, EveryKindOfChangeRestoresTheExactState) {
    struct Case {
        const char* name;
        // Whether the change adds, removes, reorders or replaces layers, and so has to emit
        // structureChanged. Hiding a layer, editing one or setting effects must not.
        bool structural;
        std::function<void(WatermarkDocument&)> change;
    };
    const Case cases[] = {
        {"insert", true,
         [](WatermarkDocument& d) {
             d.insertLayer(1, std::make_unique<TTextLayer>(QStringList{"new"}));
         }},
        {"remove", true, [](WatermarkDocument& d) { d.removeLayer(1); }},
        {"move down", true, [](WatermarkDocument& d) { d.moveLayer(0, 2); }},
        {"move up", true, [](WatermarkDocument& d) { d.moveLayer(2, 0); }},
        {"hide", false, [](WatermarkDocument& d) { d.setVisible(2, false); }},
        {"text settings", false,
         [](WatermarkDocument& d) {
             d.editLayer(0, "Font", [](TLayer& l) {
                 auto& t = dynamic_cast<TTextLayer&>(l);
                 t.Settings.FontName = "DejaVu Sans";
                 t.Settings.Bold = true;
                 t.Lines = QStringList{"changed"};
             });
         }},
        {"add key", false,
         [](WatermarkDocument& d) {
             d.editLayer(1, "Add Key", [](TLayer& l) {
                 l.AddKey();
                 // Settings.KeyTime is still 500000 from the sample, where a key already sits. The
                 // added key is moved to 2000000 through LastKey, clear of the keys at 0 and
                 // 500000.
                 dynamic_cast<TImageLayer&>(l).LastKey->KeyTime = 2000000;
             });
         }},
        {"delete key", false,
         [](WatermarkDocument& d) {
             d.editLayer(0, "Delete Key", [](TLayer& l) {
                 auto& t = dynamic_cast<TTextLayer&>(l);
                 t.Keys.erase(t.Keys.begin());
             });
         }},
        {"move key and points", false,
         [](WatermarkDocument& d) {
             d.editLayer(2, "Move Point", [](TLayer& l) {
                 auto& s = dynamic_cast<TSignLayer&>(l);
                 // The front key goes from 0 to 900000, past the other one at 800000, so the swap
                 // puts the list back in time order. Only the owning pointers trade places; the
                 // key objects stay at their addresses, and LastKey stays valid.
                 s.Keys.front()->KeyTime = 900000;
                 std::swap(s.Keys.front(), s.Keys.back());
                 s.Settings.Points.push_back({ToFixed(5), ToFixed(5)});
             });
         }},
        {"effects", false,
         [](WatermarkDocument& d) {
             EffectSettings e = d.effects();
             e.Blur = 4;
             e.FlipVertical = 1;
             d.setEffects(e);
         }},
        {"load", true,
         [](WatermarkDocument& d) {
             // Layers and effects are replaced in one call, so a single undo has to bring back
             // both the three sample layers and the old effects.
             TLayerList other;
             other.push_back(std::make_unique<TSignLayer>(skCircle));
             EffectSettings e;
             e.Noise = 9;
             d.replaceAll(std::move(other), e);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatermarkDocument doc;
        Load(doc, SampleLayers());
        const QByteArray before = Json(doc);
        // The spies are created after Load, so the signals of its three inserts are not counted.
        QSignalSpy structure(&doc, &WatermarkDocument::structureChanged);
        QSignalSpy changed(&doc, &WatermarkDocument::changed);
        c.change(doc);
        const QByteArray after = Json(doc);
        // A case that changed nothing would make the undo checks below meaningless, so it stops
        // here.
        ASSERT_NE(after, before);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(structure.count(), c.structural ? 1 : 0);
        ASSERT_TRUE(doc.canUndo());

        doc.undo();
        EXPECT_EQ(Json(doc), before);
        EXPECT_TRUE(doc.canRedo());
        doc.redo();
        EXPECT_EQ(Json(doc), after);
        doc.undo();
        EXPECT_EQ(Json(doc), before);
        // Four for a structural case: the change, the undo, the redo and the second undo each emit
        // it once.
        EXPECT_EQ(structure.count(), c.structural ? 4 : 0);
        for (const auto& layer : doc.layers()) EXPECT_TRUE(LastKeyIsOwn(*layer));
        // The undone state is published as well.
        EXPECT_EQ(Json(doc.published()->Layers, doc.published()->Effects), before);
    }
}

TEST(DocumentUndo, UndoingAnEditKeepsTheSameLayerObject) {
    WatermarkDocument doc;
    Load(doc, SampleLayers());
    // Held as a bare pointer across the undo, as an editor would do. If undo put a new layer
    // object in its place, this pointer would dangle.
    TLayer* editorsLayer = doc.layer(0);
    doc.editLayer(0, "Move", [](TLayer& l) { dynamic_cast<TTextLayer&>(l).Settings.X = 1; });
    doc.undo();
    EXPECT_EQ(doc.layer(0), editorsLayer);
    // Reads the restored keys through the old pointer; the second sample key was made while X was
    // 70.
    EXPECT_EQ(dynamic_cast<TTextLayer*>(editorsLayer)->Keys.back()->X, 70);
}

TEST(DocumentUndo, ADragIsOneStepUntilTheMergeCloses) {
    WatermarkDocument doc;
    Load(doc, SampleLayers());
    const QByteArray start = Json(doc);
    auto moveTo = [&](int index, double x, int key = 1) {
        // Edits merge while layer and key stay the same and nothing ends the run. The cast throws
        // for a layer that is not text, so index must name a text layer.
        doc.editLayer(
            index, "Move", [x](TLayer& l) { dynamic_cast<TTextLayer&>(l).Settings.X = x; }, key);
    };

    // Twenty edits make one step. Without merging, the undo further down would go back by one
    // edit, from 40 to 39, instead of to the end of the first drag at 20.
    for (int x = 1; x <= 20; ++x) moveTo(0, x);
    EXPECT_EQ(doc.undoText(), "Move");
    doc.closeMerge();
    const QByteArray afterFirstDrag = Json(doc);
    for (int x = 30; x <= 40; ++x) moveTo(0, x);  // same key, but a new drag
    const QByteArray afterSecondDrag = Json(doc);

    doc.undo();
    EXPECT_EQ(Json(doc), afterFirstDrag);
    doc.undo();
    EXPECT_EQ(Json(doc), start);
    doc.redo();
    doc.redo();
    EXPECT_EQ(Json(doc), afterSecondDrag);

    // Unmerged edits, another layer, and another key each start a step of their own.
    doc.editLayer(0, "Bold", [](TLayer& l) { dynamic_cast<TTextLayer&>(l).Settings.Bold = true; });
    doc.editLayer(0, "Bold", [](TLayer& l) { dynamic_cast<TTextLayer&>(l).Settings.Bold = false; });
    doc.undo();
    EXPECT_TRUE(dynamic_cast<TTextLayer*>(doc.layer(0))->Settings.Bold);
    doc.redo();

    // This pointer is used across the insert and the undos below, which relies on the document
    // keeping the same layer object.
    auto* text = dynamic_cast<TTextLayer*>(doc.layer(0));
    moveTo(0, 50);
    doc.insertLayer(1, std::make_unique<TTextLayer>(QStringList{"t"}));
    moveTo(0, 60);  // the insert in between ended the merge
    doc.undo();
    EXPECT_EQ(text->Settings.X, 50);
    // X is 50 after the undo. Moving layer 0 to 61 and then layer 1 to 62 uses the same key on
    // different layers, so one undo takes back only the second move and layer 0 stays at 61. Layer
    // 1 is the text inserted above.
    moveTo(0, 61, 2);
    moveTo(1, 62, 2);
    doc.undo();
    EXPECT_EQ(text->Settings.X, 61);

    // A slider drag over the effects is one step too.
    const EffectSettings before = doc.effects();
    for (int v = 1; v <= 30; ++v) {
        EffectSettings e = doc.effects();
        e.Brightness = v;
        doc.setEffects(e, 5);
    }
    doc.closeMerge();
    EXPECT_EQ(doc.effects().Brightness, 30);
    doc.undo();
    EXPECT_EQ(doc.effects(), before);

    // Dragged away and back (a window cancelled): the step it made is gone again.
    ASSERT_TRUE(doc.canRedo());
    const QString undoBefore = doc.undoText();
    EffectSettings away = before;
    away.Blur = 4;
    doc.setEffects(away, 6);
    EXPECT_FALSE(doc.canRedo());
    // The same key merges this with the change to Blur 4. The merged step then starts and ends at
    // the same effects, so it is removed and the undo text is again that of the step before it.
    doc.setEffects(before, 6);
    EXPECT_EQ(doc.undoText(), undoBefore);
    EXPECT_EQ(doc.effects(), before);
}

TEST(DocumentUndo, ANewChangeDropsTheRedoSteps) {
    WatermarkDocument doc;
    QSignalSpy state(&doc, &WatermarkDocument::undoStateChanged);
    EXPECT_FALSE(doc.canUndo());
    EXPECT_FALSE(doc.canRedo());
    doc.insertLayer(0, std::make_unique<TTextLayer>(QStringList{"a"}));
    doc.insertLayer(0, std::make_unique<TTextLayer>(QStringList{"b"}));
    doc.undo();
    ASSERT_TRUE(doc.canRedo());
    // The list goes from b, a to just a with the undo, and this empties it. The undone insert of b
    // can no longer be redone, and the next undo brings back a.
    doc.removeLayer(0);
    EXPECT_FALSE(doc.canRedo());
    EXPECT_EQ(doc.count(), 0);
    doc.undo();
    ASSERT_EQ(doc.count(), 1);
    EXPECT_EQ(dynamic_cast<TTextLayer*>(doc.layer(0))->Lines, QStringList{"a"});
    // Two inserts, an undo, a removal and another undo make five changes of state. More signals
    // than that are allowed.
    EXPECT_GE(state.count(), 5);

    // Changes that change nothing, or name no layer, leave the history alone.
    doc.redo();
    const QByteArray now = Json(doc);
    const QString top = doc.undoText();
    doc.removeLayer(3);
    doc.moveLayer(0, 0);
    doc.setVisible(-1, false);
    doc.setEffects(doc.effects());
    EXPECT_EQ(doc.insertLayer(0, nullptr), -1);
    EXPECT_EQ(Json(doc), now);
    // The template text would not show a step that changed nothing, so the undo text is compared
    // as well.
    EXPECT_EQ(doc.undoText(), top);
}

// A cancelled dialog takes its steps back and leaves none to undo or redo; a mark the history
// went back past, or whose steps were forgotten, is refused and changes nothing.
TEST(DocumentUndo, CancelSinceAMarkLeavesNoStep) {
    WatermarkDocument doc;
    doc.insertLayer(0, std::make_unique<TTextLayer>(QStringList{"a"}));
    const QByteArray before = Json(doc);
    const QString stepBefore = doc.undoText();
    const size_t mark = doc.undoMark();
    doc.editLayer(0, "Font", [](TLayer& l) { static_cast<TTextLayer&>(l).Settings.FontSize = 40; });
    doc.insertLayer(0, std::make_unique<TTextLayer>(QStringList{"b"}));
    QSignalSpy structure(&doc, &WatermarkDocument::structureChanged);
    EXPECT_TRUE(doc.cancelSince(mark));
    EXPECT_EQ(Json(doc), before);
    EXPECT_EQ(structure.count(), 1);
    EXPECT_EQ(doc.undoText(), stepBefore);
    EXPECT_FALSE(doc.canRedo());
    EXPECT_TRUE(doc.cancelSince(mark));  // nothing since: nothing to do

    doc.undo();  // back past the mark
    EXPECT_FALSE(doc.cancelSince(mark));
    EXPECT_EQ(doc.count(), 0);
    doc.redo();

    const size_t old = doc.undoMark();
    for (int i = 0; i < 600; ++i)
        doc.editLayer(0, "Font",
                      [i](TLayer& l) { static_cast<TTextLayer&>(l).Settings.FontSize = i; });
    const QByteArray now = Json(doc);
    EXPECT_FALSE(doc.cancelSince(old));  // its steps are no longer kept
    EXPECT_EQ(Json(doc), now);
}

TEST(DocumentPublishing, CopiesFollowChangesAndPaintersKeepTheirOwn) {
    WatermarkDocument doc;
    Load(doc, SampleLayers());
    const auto first = doc.published();
    EXPECT_EQ(Json(first->Layers, first->Effects), Json(doc));

    LayerPainter painter(doc.publisher());
    // The first refresh takes over the current publication. The second finds the same version and
    // reports false, so a painter copies only when something has changed.
    ASSERT_TRUE(painter.refresh());
    EXPECT_FALSE(painter.refresh());  // nothing new
    EXPECT_EQ(painter.version(), first->Version);

    auto* live = dynamic_cast<TTextLayer*>(doc.layer(0));
    const TRect liveBounds = live->Settings.Bounds;
    QImage frame = Frame(1280, 720);
    painter.paint(frame, true, 0);
    // The painter laid out its own copy for a 1280 by 720 frame, and the document's layer kept its
    // bounds.
    EXPECT_EQ(live->Settings.Bounds, liveBounds);

    doc.editLayer(0, "Text", [](TLayer& l) { dynamic_cast<TTextLayer&>(l).Lines = {"later"}; });
    // The copy published before is immutable; the painter picks the new one at its next frame.
    EXPECT_EQ(dynamic_cast<const TTextLayer&>(*first->Layers[0]).Lines.front(), "Stampora");
    // Publishing does not reach into the painter: its layers stay as they were until paint fetches
    // the new version.
    EXPECT_EQ(dynamic_cast<const TTextLayer&>(*painter.layers()[0]).Lines.front(), "Stampora");
    painter.paint(frame, true, 0);
    EXPECT_GT(painter.version(), first->Version);
    EXPECT_EQ(dynamic_cast<const TTextLayer&>(*painter.layers()[0]).Lines.front(), "later");

    // A conversion's painter keeps the state it started with.
    LayerPainter fixed(*doc.published());
    doc.removeLayer(0);
    EXPECT_FALSE(fixed.refresh());
    EXPECT_EQ(fixed.layers().size(), 3u);
}

}  // namespace

// The design's frame and switch go out with every copy: a painter scales for the video it is
// given, and a painter made from its copy and given its video (a piece of a conversion) scales
// alike; the switch off, or the design frame's own size, leaves the scale at 1.
TEST(DocumentPublishing, PaintersScaleForTheirVideoAsTheDesignSays) {
    WatermarkDocument doc;
    doc.insertLayer(0, std::make_unique<TSignLayer>(skLine));
    doc.setDesignFrameIfUnknown(1920, 1080);
    doc.setDesignFrameIfUnknown(640, 480);  // the first still names it
    EXPECT_EQ(doc.design(), (DesignFrame{1920, 1080, true}));
    LayerPainter painter(doc.publisher());
    auto video = std::make_shared<VideoContext>();
    video->Width = 640;
    video->Height = 480;
    painter.setVideo(video);
    painter.refresh();
    ASSERT_TRUE(painter.video());
    EXPECT_DOUBLE_EQ(painter.video()->Scale, 480.0 / 1080);
    EXPECT_EQ(painter.layers()[0]->Video, painter.video());

    WatermarkSnapshot copy{CloneLayers(painter.layers()), painter.effects(), 0, painter.design()};
    LayerPainter piece(copy);
    piece.setVideo(painter.video());
    EXPECT_DOUBLE_EQ(piece.layers()[0]->Video->Scale, 480.0 / 1080);

    doc.setDesign({1920, 1080, false});
    painter.refresh();
    EXPECT_EQ(painter.video()->Scale, 1);
    EXPECT_EQ(painter.video()->DesignWidth, 0);
    doc.setDesign({640, 480, true});
    painter.refresh();
    EXPECT_EQ(painter.video(), video);  // the video's own frame: given on as it came
}
