// Watermark template reading and writing. Each settings record is described once as a list of
// named fields, so reading, checking and writing cannot drift apart.
#include "layers/template.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <variant>

#include "layers/blend.h"

namespace {

// Turns a watermark template, a JSON object with layers, effects and a design frame, into layer
// objects and back. Loading reads the file up to a size cap and parses it, then one Reader goes
// through the layers in order, then the effects, then the design; the first failure ends it with a
// message that starts with the place of the bad value. Results are built in locals and handed over
// at the end, so a refused template leaves the caller's layers as they were. Kind, points, picture
// name and the effects are handled by hand on both sides and have to be kept in step.
constexpr qint64 kMaxTemplateBytes = 16 << 20;
// Shared by the two ways a root can be wrong: a text that parses only once it is put inside an
// array, and a document whose root is an array.
const char* const kNotAnObject = "the template must be an object ({\"layers\": [...]})";

enum class Kind { Double, Int32, Int64, Bool, Byte, Color, String };

template <class Rec>
struct Field {
    // The JSON key, taken from the member's own name by the macros below. It points at a string
    // literal, so a Field can be copied freely.
    const char* name;
    // Which member of the record the value goes to. The type held here picks the branch in
    // readFields and WriteFields: double, bool and QString have their own, and what is left is
    // handled as an integer. A member of a further type needs an alternative here and a look at
    // both branches.
    std::variant<double Rec::*, int32_t Rec::*, int64_t Rec::*, bool Rec::*, uint8_t Rec::*,
                 QString Rec::*>
        member;
    // Lets readInteger take "#RRGGBB" as well as a plain integer for this field.
    bool color = false;
    // The defaults 0 and -1 mean "no range": an integer is then held to the limits of its own type
    // and a double only has to be finite. Equal bounds such as 0 and 0 would count as a range that
    // admits one value.
    int minimum = 0, maximum = -1;  // range check when maximum >= minimum
};

// The key in the file is the C++ member name itself, so renaming a member in a settings record
// changes the format, and templates saved before would fail with "unknown field".
#define F(Rec, name) \
    Field<Rec> { #name, &Rec::name }
// The third initializer is Field::color; the range keeps its "none" default, so an integer colour
// is checked against the member's type alone.
#define C(Rec, name) \
    Field<Rec> { #name, &Rec::name, true }
// Passes color as false to reach the range behind it; both bounds are inclusive.
#define R(Rec, name, lo, hi) \
    Field<Rec> { #name, &Rec::name, false, lo, hi }

// Positions beyond a hundred frames away from the frame are never on screen; far beyond, they
// would overflow the pixel arithmetic.
constexpr int kPositionLimit = 10000;
// 16.16 fixed point, in which a sign keeps its points, holds frame pixels up to +-32767.
constexpr int kFixedLimit = 32767;
// A picture's scale: 10000 % is ten thousand times its size, far beyond any frame.
constexpr int kPercentLimit = 10000;
// Key times within two days either side of the start: every frame of a conversion is
// painted after the ones before it, so a key far beyond would cost its whole way there.
constexpr int64_t kKeyTimeLimit = int64_t(48) * 3600 * 1000000;
// What a template may hold: each layer, key and shape point costs every frame something.
constexpr int kMaxLayers = 200;
constexpr int kMaxKeys = 1000;
// With the total below, 20 shapes of 1000 points fill a template; points given in a key count the
// same as those of the layer.
constexpr int kMaxPointsPerShape = 1000;
constexpr int kMaxPoints = 20000;  // in all shapes and their keys together
// Each character's outline is made once for the run: two screenfuls of text, in all layers.
constexpr qsizetype kMaxTemplateText = 2 * kMaxTextLength;

// The table is built at the first call and lives as long as the program, so the reference stays
// valid. Callers may use it from several threads, since C++ guards the first construction of a
// local static and nothing changes the list afterwards.
const std::vector<Field<TMyTEXT_LAYER>>& TextFields() {
    using T = TMyTEXT_LAYER;
    // Order has no effect on reading, as values are looked up by name. Where several fields are
    // wrong, though, the one that comes first here is the one reported. KeyTime and Lines are
    // absent because readKeys and readLayer handle them themselves.
    static const std::vector<Field<T>> fields = {R(T, X, -kPositionLimit, kPositionLimit),
                                                 R(T, Y, -kPositionLimit, kPositionLimit),
                                                 F(T, AutoSize),
                                                 F(T, AutoFontRatio),
                                                 F(T, AutoSpacingRatio),
                                                 R(T, Opacity, 0, 255),
                                                 C(T, TextColor),
                                                 F(T, Rotation),
                                                 F(T, RotateAngle),
                                                 F(T, TileMode),
                                                 F(T, TileSpacing),
                                                 F(T, ScrollEnabled),
                                                 R(T, ScrollDirection, 0, 1),
                                                 F(T, ScrollLength),
                                                 F(T, ScrollSpeed),
                                                 F(T, ScrollRepeat),
                                                 F(T, ScrollFadeFar),
                                                 F(T, ScrollFadeNear),
                                                 F(T, Bold),
                                                 F(T, Italic),
                                                 F(T, FontName),
                                                 F(T, FontSize),
                                                 F(T, LineSpacing),
                                                 F(T, CharSpacing),
                                                 F(T, AlignLeft),
                                                 F(T, AlignCenter),
                                                 F(T, AlignRight),
                                                 F(T, ScaleWidth),
                                                 F(T, ScaleHeight),
                                                 F(T, ShadowEnabled),
                                                 C(T, ShadowColor),
                                                 F(T, ShadowOffset),
                                                 F(T, StrokeEnabled),
                                                 F(T, StrokeWidth),
                                                 F(T, InnerFilled),
                                                 C(T, InnerColor),
                                                 F(T, ArcEnabled),
                                                 F(T, ArcRadiusX),
                                                 F(T, ArcRadiusY),
                                                 F(T, ArcStart),
                                                 F(T, ArcEnd)};
    return fields;
}

// FileName and KeepLooping are not in this table: they belong to the layer, not to its settings
// record, so a key that names one of them is refused as an unknown field.
const std::vector<Field<TMyIMAGE_LAYER>>& ImageFields() {
    using T = TMyIMAGE_LAYER;
    // Effect is a blend mode number, and its upper bound follows kBlendModeCount, so a mode added
    // there is accepted here without a change. Percentages may be negative down to the same limit
    // as positive ones.
    static const std::vector<Field<T>> fields = {R(T, X, -kPositionLimit, kPositionLimit),
                                                 R(T, Y, -kPositionLimit, kPositionLimit),
                                                 R(T, WidthPercent, -kPercentLimit, kPercentLimit),
                                                 R(T, HeightPercent, -kPercentLimit, kPercentLimit),
                                                 R(T, Opacity, 0, 255),
                                                 F(T, Rotation),
                                                 F(T, RotateAngle),
                                                 R(T, Effect, 0, kBlendModeCount - 1),
                                                 F(T, TileMode),
                                                 F(T, TileSpacing),
                                                 F(T, AutoSize),
                                                 F(T, AutoWidthRatio)};
    return fields;
}

// ShapeKind and Points are read and written apart from this table, Points because a list of pairs
// fits none of the types a Field can hold.
const std::vector<Field<TMySign_LAYER>>& SignFields() {
    using T = TMySign_LAYER;
    // PrevRotation has to travel with Rotation. A line without keys is saved with its points
    // already turned, and PaintSignLayer turns them by Rotation - PrevRotation: with 30 and 30
    // that is 0 and the line stays put, while a PrevRotation read back as 0 would turn it by
    // another 30 degrees.
    static const std::vector<Field<T>> fields = {R(T, X, -kFixedLimit, kFixedLimit),
                                                 R(T, Y, -kFixedLimit, kFixedLimit),
                                                 R(T, Opacity, 0, 255),
                                                 F(T, Rotation),
                                                 F(T, PrevRotation),
                                                 F(T, RotateAngle),
                                                 F(T, LineWidth),
                                                 C(T, LineColor),
                                                 C(T, FillColor),
                                                 F(T, Arrow),
                                                 F(T, ArrowSize),
                                                 F(T, Closed),
                                                 F(T, Filled)};
    return fields;
}

#undef F
#undef C
#undef R

// Paint outputs and editor state: accepted in a template and ignored.
const std::set<QString>& IgnoredNames() {
    // checkNames lets these names pass and no table lists them, so their values are not looked at:
    // "BlockWidth" may hold a string or null without failing the template.
    static const std::set<QString> names = {"Bounds",     "BlockWidth", "BlockHeight",
                                            "LineHeight", "DrawnWidth", "DrawnHeight",
                                            "KeyIndex"};
    return names;
}

// Holds the state of reading one template. Its methods return false, or a null layer, once `error`
// is set, and callers return at once, so the message of the first failure is the one that
// survives. The two counters add up over all layers, which is why ReadWatermarkTemplate uses a
// single Reader for the whole template; a new one for each layer would turn the template-wide caps
// into per-layer ones.
struct Reader {
    // Place first, then the reason, for example "layers[2].Opacity: must be between 0 and 255".
    QString error;
    // Given: a picture file that is gone keeps its layer (named here) instead of failing.
    QStringList* missing = nullptr;
    // Counts the layer's "Points" and those given in its keys. It cannot overflow: one list adds
    // at most 1000 and reading stops once the sum passes 20000.
    int pointsRead = 0;      // shape points read so far
    // Measured with TextLength, the same count the per-layer limit uses, so the two limits agree
    // on what a character is.
    qsizetype textRead = 0;  // characters of text layers read so far

    // Always returns false, so that a bool method can write "return fail(...)". Methods returning
    // a layer call it for the message and return nullptr themselves.
    bool fail(const QString& path, const QString& message) {
        error = path + ": " + message;
        return false;
    }

    // Takes 64-bit bounds because key times and whole-type limits go beyond an int.
    bool outOfRange(const QString& path, int64_t lo, int64_t hi) {
        return fail(path, QString("must be between %1 and %2").arg(lo).arg(hi));
    }

    // "design": {"Width": W, "Height": H, "ScaleWithVideo": true | false}; absent: a design
    // of unknown frame that does not scale, drawn in pixels as before (and still so once the
    // editors give it a frame).
    bool readDesign(const QJsonValue& v, DesignFrame& out) {
        // Starts from a fresh DesignFrame, so nothing the caller had in `out` shows through when
        // the object is absent.
        out = DesignFrame{};
        if (v.isUndefined()) {
            out.ScaleWithVideo = false;
            return true;
        }
        if (!v.isObject()) return fail("design", "expected an object");
        const QJsonObject o = v.toObject();
        // Names are checked before values, so a misspelt "Widht" is reported as unknown and not as
        // a missing Width.
        for (auto it = o.begin(); it != o.end(); ++it)
            if (it.key() != "Width" && it.key() != "Height" && it.key() != "ScaleWithVideo")
                return fail("design." + EchoedValue(it.key()), "unknown field");
        int64_t w = 0, h = 0;
        // Both sides are required once the object is there: an absent one arrives as undefined,
        // which readInteger refuses with "expected an integer".
        if (!readInteger(o.value("Width"), "design.Width", 1, kMaxDesignSide, w, false) ||
            !readInteger(o.value("Height"), "design.Height", 1, kMaxDesignSide, h, false))
            return false;
        const QJsonValue scale = o.value("ScaleWithVideo");
        if (!scale.isUndefined() && !scale.isBool())
            return fail("design.ScaleWithVideo", "expected true or false");
        out.Width = int(w);
        out.Height = int(h);
        // A design object without ScaleWithVideo scales, whereas a template without any design
        // object does not.
        out.ScaleWithVideo = scale.isUndefined() || scale.toBool();
        return true;
    }

    // Reads a whole number into `out` and leaves `out` alone on failure. An absent value is
    // refused like any other non-number, so callers with optional fields test for undefined first.
    // `lo` and `hi` are inclusive and apply to numbers, not to colours given as strings.
    bool readInteger(const QJsonValue& v, const QString& path, int64_t lo, int64_t hi, int64_t& out,
                     bool color) {
        if (color && v.isString()) {
            const QString s = v.toString();
            bool ok = false;
            // The text after the first character is parsed before the shape of the string is
            // checked; the test below looks at the '#', the length and the parse together.
            // "#FF8000" gives 0xFF8000, while "#F80" fails on its length of 4.
            const uint rgb = s.mid(1).toUInt(&ok, 16);
            if (!s.startsWith('#') || s.size() != 7 || !ok)
                return fail(path, "expected a colour as #RRGGBB or an integer");
            // TColor does not share the layout of an RGB number, so the value is converted here;
            // an integer colour, in contrast, is taken as a TColor as it stands.
            out = RgbToTColor(rgb);
            return true;
        }
        if (!v.isDouble()) return fail(path, "expected an integer");
        const double d = v.toDouble();
        // A number written as 3.0 passes as 3, and 3.5 is refused instead of being rounded.
        if (d != std::floor(d)) return fail(path, "expected an integer");
        // The smallest 64-bit value doubles as the sign that the number does not fit. For 1e300 it
        // comes back although d is far above -9.2e18, so the next test refuses it; a genuine
        // -9223372036854775808 lies below that mark and goes on to the range check.
        const qint64 i = v.toInteger(std::numeric_limits<qint64>::min());
        if (i == std::numeric_limits<qint64>::min() && d > -9.2e18)
            return fail(path, "expected an integer");
        if (i < lo || i > hi) return outOfRange(path, lo, hi);
        out = i;
        return true;
    }

    template <class Rec>
    bool readFields(const QJsonObject& o, const QString& path,
                    const std::vector<Field<Rec>>& fields, Rec& rec) {
        // Goes through the table, not through the JSON object, so a name missing from the file
        // keeps what `rec` already holds: the default for a layer, the layer's own value for a
        // key. Unknown names go unnoticed here, so checkNames has to run as well.
        for (const Field<Rec>& f : fields) {
            const QJsonValue v = o.value(QLatin1String(f.name));
            if (v.isUndefined()) continue;
            const QString where = path + "." + f.name;
            const bool ranged = f.maximum >= f.minimum;
            // The lambda is instantiated once for each member type, and M is the type of the field
            // behind the pointer. Its result says whether the value was taken; on false, `error`
            // is already set.
            bool ok = std::visit(
                [&](auto member) -> bool {
                    using M = std::remove_cvref_t<decltype(rec.*member)>;
                    if constexpr (std::is_same_v<M, double>) {
                        if (!v.isDouble() || !std::isfinite(v.toDouble()))
                            return fail(where, "expected a number");
                        // The bounds are ints but the comparison is made in double, so with a
                        // limit of 10000 a value of 10000.5 is refused and not cut to 10000 first.
                        if (ranged && (v.toDouble() < f.minimum || v.toDouble() > f.maximum))
                            return outOfRange(where, f.minimum, f.maximum);
                        rec.*member = v.toDouble();
                    } else if constexpr (std::is_same_v<M, bool>) {
                        if (v.isBool()) {
                            rec.*member = v.toBool();
                        } else if (v.isDouble() && (v.toDouble() == 0 || v.toDouble() == 1)) {
                            // Accepts the numbers 0 and 1 for a switch; 2 or "true" in quotes
                            // falls through to the error.
                            rec.*member = v.toDouble() == 1;
                        } else {
                            return fail(where, "expected true or false");
                        }
                    } else if constexpr (std::is_same_v<M, QString>) {
                        if (!v.isString()) return fail(where, "expected a string");
                        rec.*member = v.toString();
                    } else {
                        // Without a range the type's own limits apply, so a number too large for
                        // the member is refused, not wrapped: 300 for a uint8_t fails with "must
                        // be between 0 and 255".
                        int64_t lo = std::numeric_limits<M>::min();
                        int64_t hi = std::numeric_limits<M>::max();
                        if (ranged) {
                            lo = f.minimum;
                            hi = f.maximum;
                        }
                        int64_t out = 0;
                        if (!readInteger(v, where, lo, hi, out, f.color)) return false;
                        // Cannot lose bits for a number, because lo and hi lie within what M
                        // holds.
                        rec.*member = static_cast<M>(out);
                    }
                    return true;
                },
                f.member);
            if (!ok) return false;
        }
        return true;
    }

    template <class Rec>
    bool checkNames(const QJsonObject& o, const QString& path,
                    const std::vector<Field<Rec>>& fields, std::set<QString> extra) {
        // `extra` is passed by value, so the table's names are added to a private copy and the
        // caller's set can serve the next key unchanged.
        for (const Field<Rec>& f : fields) extra.insert(f.name);
        for (auto it = o.begin(); it != o.end(); ++it) {
            // A misspelt name fails the template. Were it skipped, the field would silently keep
            // its default and the watermark would look wrong with no hint why.
            if (!extra.count(it.key()) && !IgnoredNames().count(it.key()))
                return fail(path + "." + EchoedValue(it.key()), "unknown field");
        }
        return true;
    }

    bool readPoints(const QJsonValue& v, const QString& path, TArrayOfFixedPoint& points) {
        if (!v.isArray()) return fail(path, "expected an array of [x, y] pairs");
        // Points gather in a local list and replace the caller's only after the last one has
        // passed, so a failure halfway leaves the defaults or the copied key points whole.
        TArrayOfFixedPoint out;
        const QJsonArray a = v.toArray();
        if (a.size() > kMaxPointsPerShape)
            return fail(path, QString("a shape has at most %1 points; this one has %2")
                                  .arg(kMaxPointsPerShape)
                                  .arg(a.size()));
        // Added before the list is walked, so a template over the total is refused before these
        // points are converted.
        pointsRead += int(a.size());
        if (pointsRead > kMaxPoints)
            return fail(
                path,
                QString("a template holds at most %1 shape points, keys included").arg(kMaxPoints));
        for (int i = 0; i < a.size(); ++i) {
            const QJsonArray p = a.at(i).toArray();
            const QString where = path + "[" + QString::number(i) + "]";
            // toArray gives an empty array for something that is not one, so the line above cannot
            // fail; the type and the count are checked here together.
            if (!a.at(i).isArray() || p.size() != 2 || !p.at(0).isDouble() || !p.at(1).isDouble())
                return fail(where, "expected [x, y]");
            const double x = p.at(0).toDouble(), y = p.at(1).toDouble();
            // The limit itself is excluded: 32766.5 passes, 32767 does not. Values inside it fit a
            // signed 32-bit 16.16 number, since 32767 * 65536 = 2147418112 is below 2147483647.
            if (std::abs(x) >= kFixedLimit || std::abs(y) >= kFixedLimit)
                return fail(where, "point outside the 16.16 range");
            out.push_back(TFixedPoint{ToFixed(x), ToFixed(y)});
        }
        // An empty list is an error, while leaving "Points" out is not: the shape then keeps its
        // default points, and a key those of its layer.
        if (out.empty()) return fail(path, "needs at least one point");
        points = std::move(out);
        return true;
    }

    // Reads "Keys": each key starts as a copy of the layer's settings.
    template <class Rec, class Extra>
    bool readKeys(const QJsonObject& o, const QString& path, const std::vector<Field<Rec>>& fields,
                  const Rec& settings, std::vector<std::unique_ptr<Rec>>& keys, Extra extra,
                  std::set<QString> extraNames) {
        const QJsonValue v = o.value("Keys");
        // No "Keys" is a layer without key frames; an empty array, which WriteKeys produces for
        // such a layer, comes to the same.
        if (v.isUndefined()) return true;
        if (!v.isArray()) return fail(path + ".Keys", "expected an array");
        const QJsonArray a = v.toArray();
        if (a.size() > kMaxKeys)
            return fail(path + ".Keys", QString("a layer has at most %1 keys; this one has %2")
                                            .arg(kMaxKeys)
                                            .arg(a.size()));
        // A key may hold the table's fields, KeyTime and what the caller adds. "kind", "Visible"
        // and "Keys" are not in the set, so keys cannot be nested.
        extraNames.insert("KeyTime");
        for (int i = 0; i < a.size(); ++i) {
            const QString where = path + ".Keys[" + QString::number(i) + "]";
            if (!a.at(i).isObject()) return fail(where, "expected an object");
            const QJsonObject k = a.at(i).toObject();
            if (!checkNames(k, where, fields, extraNames)) return false;
            // A key needs to name only what differs. With a layer Opacity of 200, a key that gives
            // just KeyTime and X has Opacity 200 too, so `settings` must be fully read before this
            // point.
            auto key = std::make_unique<Rec>(settings);
            if (!readFields(k, where, fields, *key)) return false;
            // The one field a key cannot inherit; the explicit test gives "missing" where
            // readInteger would say "expected an integer".
            if (!k.contains("KeyTime")) return fail(where + ".KeyTime", "missing");
            int64_t t = 0;
            if (!readInteger(k.value("KeyTime"), where + ".KeyTime", -kKeyTimeLimit, kKeyTimeLimit,
                             t, false))
                return false;
            key->KeyTime = t;
            // Runs after the common fields, on the key's own record; shapes read their points
            // through it, text and pictures have nothing to add.
            if (!extra(k, where, *key)) return false;
            keys.push_back(std::move(key));
        }
        // The file may list keys in any order; afterwards they run from earliest to latest. The
        // sort is stable, so two keys with the same time keep the order of the file and a reload
        // gives the same sequence.
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a->KeyTime < b->KeyTime; });
        return true;
    }

    bool readVisible(const QJsonObject& o, const QString& path, TLayer& layer) {
        const QJsonValue v = o.value("Visible");
        // Absent leaves the layer's own initial value; unlike the switches in the tables, this one
        // takes true or false but not 0 or 1.
        if (v.isUndefined()) return true;
        if (!v.isBool()) return fail(path + ".Visible", "expected true or false");
        layer.Visible = v.toBool();
        return true;
    }

    // Builds one layer from its object, or returns nullptr with `error` set. Each kind takes the
    // same steps: check the names, read what lives outside the settings, put in the defaults, lay
    // the file's fields over them, then read the keys. The caller owns the result. `baseDir` is
    // the folder against which relative picture names are resolved.
    std::unique_ptr<TLayer> readLayer(const QJsonObject& o, const QString& path,
                                      const QString& baseDir) {
        const QJsonValue kind = o.value("kind");
        if (!kind.isString()) {
            fail(path + ".kind", "missing or not a string (text, image or shape)");
            return nullptr;
        }
        const QString k = kind.toString();
        if (k == "text") {
            const std::set<QString> extra = {"kind", "Visible", "Keys", "Lines"};
            if (!checkNames(o, path, TextFields(), extra)) return nullptr;
            QStringList lines;
            const QJsonValue v = o.value("Lines");
            if (v.isString()) {
                // One string with line breaks is taken as well as an array: "a\nb" gives the same
                // two lines as ["a", "b"]. Strings within an array are not split.
                lines = v.toString().split('\n');
            } else if (v.isArray()) {
                const QJsonArray a = v.toArray();
                for (int i = 0; i < a.size(); ++i) {
                    if (!a.at(i).isString()) {
                        fail(path + ".Lines[" + QString::number(i) + "]", "expected a string");
                        return nullptr;
                    }
                    lines << a.at(i).toString();
                }
            } else if (!v.isUndefined()) {
                fail(path + ".Lines", "expected an array of strings");
                return nullptr;
            }
            // The layer's own limit comes before the running total, so one overlong text gets the
            // message about itself and not the one about the whole template.
            if (TextLength(lines) > kMaxTextLength) {
                fail(path + ".Lines", TextTooLongMessage(TextLength(lines)));
                return nullptr;
            }
            // The total allows twice the per-layer limit: two layers filled to the limit still
            // pass, and one more character in a third fails.
            textRead += TextLength(lines);
            if (textRead > kMaxTemplateText) {
                fail(path + ".Lines",
                     QString("a template holds at most %L1 characters of text in all its layers")
                         .arg(kMaxTemplateText));
                return nullptr;
            }
            auto layer = std::make_unique<TTextLayer>(lines);
            // Defaults first, fields next, keys last. The conditions below run from left to right,
            // so readKeys copies settings that already hold the file's values.
            layer->Settings = DefaultTextSettings();
            if (!readVisible(o, path, *layer) ||
                !readFields(o, path, TextFields(), layer->Settings) ||
                !readKeys(o, path, TextFields(), layer->Settings, layer->Keys,
                          [](const QJsonObject&, const QString&, TMyTEXT_LAYER&) { return true; },
                          {}))
                return nullptr;
            // Set after the sort, so it is the key with the latest time. The pointer does not own
            // the key; it stays valid while the key remains in Keys, even when the layer moves
            // into the list.
            if (!layer->Keys.empty()) layer->LastKey = layer->Keys.back().get();
            return layer;
        }
        if (k == "image") {
            const std::set<QString> extra = {"kind", "Visible", "Keys", "FileName", "KeepLooping"};
            if (!checkNames(o, path, ImageFields(), extra)) return nullptr;
            const QJsonValue name = o.value("FileName");
            if (!name.isString() || name.toString().isEmpty()) {
                fail(path + ".FileName", "missing or not a string");
                return nullptr;
            }
            // An absolute name is kept and a relative one is joined to the folder of the template,
            // so the working directory of the program plays no part.
            const QString file = QDir(baseDir).absoluteFilePath(name.toString());
            // Anything else that is there, the picture's own reading refuses with its reason.
            const bool gone = !QFileInfo::exists(file) && !QFileInfo(file).isSymLink();
            // Without a list to report into, a picture that is not there fails the template; with
            // one, the layer goes on without a picture. A link whose target is gone does not count
            // as gone here and fails at loading instead.
            if (gone && !missing) {
                fail(path + ".FileName",
                     "file not found: " + EchoedValue(QDir::toNativeSeparators(file)));
                return nullptr;
            }
            // Two layers that use the same file name it once.
            if (gone && !missing->contains(file)) missing->append(file);
            // Handed no picture, just the file's path. The layer keeps that path even when the
            // file is gone, so saving the template again does not lose the name.
            auto layer = std::make_unique<TImageLayer>(QImage(), file, QImage());
            // A file that is there but gives no picture fails the template even when missing
            // pictures are tolerated, since only absence is reported through `missing`.
            if (layer->Picture.isNull() && !gone) {
                const QString why = layer->LoadError();
                fail(path + ".FileName", "not a readable picture" +
                                             (why.isEmpty() ? QString() : " (" + why + ")") + ": " +
                                             EchoedValue(QDir::toNativeSeparators(file)));
                return nullptr;
            }
            layer->Settings = DefaultImageSettings();
            // Looping is the default for a template that does not mention it, set here whatever
            // the layer's constructor chose.
            layer->KeepLooping = true;
            const QJsonValue loop = o.value("KeepLooping");
            if (!loop.isUndefined()) {
                if (!loop.isBool()) {
                    fail(path + ".KeepLooping", "expected true or false");
                    return nullptr;
                }
                layer->KeepLooping = loop.toBool();
            }
            if (!readVisible(o, path, *layer) ||
                !readFields(o, path, ImageFields(), layer->Settings) ||
                !readKeys(o, path, ImageFields(), layer->Settings, layer->Keys,
                          [](const QJsonObject&, const QString&, TMyIMAGE_LAYER&) { return true; },
                          {}))
                return nullptr;
            if (!layer->Keys.empty()) layer->LastKey = layer->Keys.back().get();
            return layer;
        }
        if (k == "shape") {
            const std::set<QString> extra = {"kind", "Visible", "Keys", "ShapeKind", "Points"};
            if (!checkNames(o, path, SignFields(), extra)) return nullptr;
            // A shape that names no kind is a line. The accepted range 0 to 3 has to grow with the
            // shape kinds.
            int64_t shapeKind = skLine;
            if (o.contains("ShapeKind") &&
                !readInteger(o.value("ShapeKind"), path + ".ShapeKind", 0, 3, shapeKind, false))
                return nullptr;
            auto layer = std::make_unique<TSignLayer>(int32_t(shapeKind));
            // The defaults depend on the kind, so it has to be known first.
            layer->Settings = DefaultSignSettings(int32_t(shapeKind));
            // Points must be in Settings before readKeys runs further down, because each key
            // starts as a copy of Settings, points included.
            if (o.contains("Points") &&
                !readPoints(o.value("Points"), path + ".Points", layer->Settings.Points))
                return nullptr;
            auto keyPoints = [this](const QJsonObject& key, const QString& where,
                                    TMySign_LAYER& rec) {
                // A key without "Points" succeeds at once and keeps the points copied from the
                // layer; only lists given in the file go through readPoints and its counter.
                return !key.contains("Points") ||
                       readPoints(key.value("Points"), where + ".Points", rec.Points);
            };
            if (!readVisible(o, path, *layer) ||
                !readFields(o, path, SignFields(), layer->Settings) ||
                !readKeys(o, path, SignFields(), layer->Settings, layer->Keys, keyPoints,
                          {"Points"}))
                return nullptr;
            if (!layer->Keys.empty()) layer->LastKey = layer->Keys.back().get();
            return layer;
        }
        fail(path + ".kind", "unknown kind \"" + EchoedValue(k) + "\" (text, image or shape)");
        return nullptr;
    }

    // Fills in the effects the file names and leaves the others as `e` has them. After a failure
    // `e` may be partly filled, which is why the caller passes a local.
    bool readEffects(const QJsonValue& v, EffectSettings& e) {
        if (v.isUndefined()) return true;
        if (!v.isObject()) return fail("effects", "expected an object");
        const QJsonObject o = v.toObject();
        struct Named {
            const char* name;
            int32_t EffectSettings::*member;
        };
        // These names must match the ones WriteWatermarkTemplate inserts: an effect written but
        // not listed here would make a saved template fail with "unknown effect" on loading.
        static const Named names[] = {{"FlipHorizontal", &EffectSettings::FlipHorizontal},
                                      {"FlipVertical", &EffectSettings::FlipVertical},
                                      {"Brightness", &EffectSettings::Brightness},
                                      {"Contrast", &EffectSettings::Contrast},
                                      {"Saturation", &EffectSettings::Saturation},
                                      {"Mosaic", &EffectSettings::Mosaic},
                                      {"Blur", &EffectSettings::Blur},
                                      {"Sharpen", &EffectSettings::Sharpen},
                                      {"Emboss", &EffectSettings::Emboss},
                                      {"Noise", &EffectSettings::Noise},
                                      {"OldFilm", &EffectSettings::OldFilm}};
        std::set<QString> known;
        for (const Named& n : names) known.insert(n.name);
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!known.count(it.key()))
                return fail("effects." + EchoedValue(it.key()), "unknown effect");
        for (const Named& n : names) {
            const QJsonValue x = o.value(QLatin1String(n.name));
            if (x.isUndefined()) continue;
            int64_t out = 0;
            // The flips are numbers as well: 1 is accepted, true is not, as readInteger takes no
            // booleans. The full int32 range is allowed, so a value is not limited to what an
            // effect can use.
            if (!readInteger(x, QString("effects.") + n.name, std::numeric_limits<int32_t>::min(),
                             std::numeric_limits<int32_t>::max(), out, false))
                return false;
            e.*(n.member) = int32_t(out);
        }
        return true;
    }
};

template <class Rec>
void WriteFields(QJsonObject& o, const std::vector<Field<Rec>>& fields, const Rec& rec) {
    // Writes every field of the table, also those still at their default, so a saved template does
    // not change its look when the defaults do. Integers of all widths go out as qint64; colours
    // are among them and appear as plain numbers, which readInteger accepts beside "#RRGGBB".
    for (const Field<Rec>& f : fields) {
        std::visit(
            [&](auto member) {
                using M = std::remove_cvref_t<decltype(rec.*member)>;
                if constexpr (std::is_same_v<M, double> || std::is_same_v<M, bool> ||
                              std::is_same_v<M, QString>)
                    o.insert(QLatin1String(f.name), rec.*member);
                else
                    o.insert(QLatin1String(f.name), qint64(rec.*member));
            },
            f.member);
    }
}

// Back from 16.16 to pixels: a stored 98304 is written as 1.5. The points go out as they stand,
// with whatever rotation they already carry.
QJsonArray WritePoints(const TArrayOfFixedPoint& points) {
    QJsonArray a;
    for (const TFixedPoint& p : points) a.append(QJsonArray{FromFixed(p.X), FromFixed(p.Y)});
    return a;
}

template <class Rec, class Extra>
QJsonArray WriteKeys(const std::vector<std::unique_ptr<Rec>>& keys,
                     const std::vector<Field<Rec>>& fields, Extra extra) {
    QJsonArray a;
    // Each key is written in full and not as its difference from the layer, so editing the layer's
    // fields in the file by hand does not reach into keys written this way.
    for (const auto& key : keys) {
        QJsonObject k;
        WriteFields(k, fields, *key);
        k.insert("KeyTime", qint64(key->KeyTime));
        // The counterpart of the callback in readKeys: shapes add their points here, the other
        // kinds pass an empty function.
        extra(k, *key);
        a.append(k);
    }
    return a;
}

}  // namespace

// Shortens text taken from a template before it goes into an error message. Up to 200 characters
// come back unchanged; a name of 250 becomes its first 200 followed by "... (250 characters)", so
// a huge key cannot swamp the message.
QString EchoedValue(const QString& text) {
    constexpr qsizetype kShown = 200;
    if (text.size() <= kShown) return text;
    return text.left(kShown) + QString("... (%1 characters)").arg(text.size());
}

bool ReadWatermarkTemplate(const QByteArray& json, const QString& baseDir, TLayerList& layers,
                           EffectSettings& effects, QString* error, DesignFrame* design,
                           QStringList* missingPictures) {
    // Returns false for use in a return statement, and accepts a caller that wants no message.
    auto setError = [&](const QString& e) {
        if (error) *error = e;
        return false;
    };
    QJsonParseError parse;
    // An empty text fails to parse but gives "[]" once put in brackets, so it gets the "must be an
    // object" message. Broken JSON such as {"layers": fails both ways and is reported with its
    // offset.
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    // A lone value such as null is valid JSON that Qt reads only inside an array.
    if (parse.error != QJsonParseError::NoError &&
        QJsonDocument::fromJson("[" + json + "]").isArray())
        return setError(kNotAnObject);
    if (parse.error != QJsonParseError::NoError)
        return setError(
            QString("not valid JSON at offset %1: %2").arg(parse.offset).arg(parse.errorString()));
    if (!doc.isObject()) return setError(kNotAnObject);
    const QJsonObject root = doc.object();
    // The root takes three names; a misspelt "layer" would otherwise load as a template without
    // layers.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != "layers" && it.key() != "effects" && it.key() != "design")
            return setError(EchoedValue(it.key()) + ": unknown field");
    Reader reader;
    QStringList missing;
    // The Reader writes into the local list; a null pointer there is what makes a picture that is
    // not found an error.
    if (missingPictures) reader.missing = &missing;
    TLayerList read;
    const QJsonValue list = root.value("layers");
    if (!list.isUndefined() && !list.isArray()) return setError("layers: expected an array");
    // An absent "layers" gives an empty array here, so a template of effects alone is valid.
    const QJsonArray a = list.toArray();
    // Checked before the loop, so that no pictures are loaded for a template that is refused
    // anyway.
    if (a.size() > kMaxLayers)
        return setError(QString("layers: a template has at most %1 layers; this one has %2")
                            .arg(kMaxLayers)
                            .arg(a.size()));
    for (int i = 0; i < a.size(); ++i) {
        const QString path = "layers[" + QString::number(i) + "]";
        if (!a.at(i).isObject()) return setError(path + ": expected an object");
        auto layer = reader.readLayer(a.at(i).toObject(), path, baseDir);
        if (!layer) return setError(reader.error);
        read.push_back(std::move(layer));
    }
    EffectSettings e;
    if (!reader.readEffects(root.value("effects"), e)) return setError(reader.error);
    DesignFrame frame;
    // Read even when the caller passes no `design`, so a template is valid or not regardless of
    // what the caller asks for.
    if (!reader.readDesign(root.value("design"), frame)) return setError(reader.error);
    // Nothing below can fail. The caller's objects are replaced together from here on, and the
    // layers `layers` held before are destroyed.
    layers = std::move(read);
    effects = e;
    if (design) *design = frame;
    if (missingPictures) *missingPictures = missing;
    return true;
}

bool LoadWatermarkTemplate(const QString& path, TLayerList& layers, EffectSettings& effects,
                           QString* error, DesignFrame* design, QStringList* missingPictures) {
    // The path with native separators, put before each message, so that the user sees which file
    // it concerns.
    const QString shown = QDir::toNativeSeparators(path);
    auto failWith = [&](const QString& message) {
        if (error) *error = shown + ": " + message;
        return false;
    };
    // Opened without blocking and looked at before reading: a FIFO would wait for a writer
    // forever and a device such as /dev/zero never ends.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since building the message may call functions that overwrite errno.
        const int err = errno;
        return failWith(err == ENOENT ? QStringLiteral("template not found")
                                      : "cannot open the template (" +
                                            QString::fromLocal8Bit(std::strerror(err)) + ")");
    }
    QFile file;
    // From here the QFile owns the descriptor and closes it on each return below.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failWith("cannot open the template (" + file.errorString() + ")");
    }
    struct stat st {};
    // Asks about the open descriptor and not the path, so the file examined is the one read even
    // if the path is replaced in between.
    if (::fstat(fd, &st) != 0)
        return failWith("cannot open the template (" +
                        QString::fromLocal8Bit(std::strerror(errno)) + ")");
    // A folder can be opened for reading, so it gets this far and is told apart here with a
    // message of its own.
    if (S_ISDIR(st.st_mode)) return failWith(QStringLiteral("is a folder, not a template file"));
    if (!S_ISREG(st.st_mode)) return failWith(QStringLiteral("not a regular file"));
    // A template is a few kilobytes; refuse anything absurd before reading it into memory.
    if (st.st_size > kMaxTemplateBytes) return failWith(QStringLiteral("template file too large"));
    // Read no more than the cap even if the file grows meanwhile.
    const QByteArray json = file.read(kMaxTemplateBytes + 1);
    // The read asks for one byte beyond the cap of 16777216, so a result of 16777217 bytes shows
    // that there is more, while a file of exactly the cap passes.
    if (json.size() > kMaxTemplateBytes) return failWith(QStringLiteral("template file too large"));
    if (file.error() != QFileDevice::NoError)
        return failWith("cannot read the template (" + file.errorString() + ")");
    QString inner;
    // Relative picture names count from the template's own folder. The inner message has no file
    // name in it, so failWith adds the path, giving "path: layers[0].kind: ...".
    if (!ReadWatermarkTemplate(json, QFileInfo(path).absolutePath(), layers, effects, &inner,
                               design, missingPictures))
        return failWith(inner);
    return true;
}

// The name under which a picture is saved. With the template in /a/wm, /a/wm/pics/logo.png becomes
// pics/logo.png and still works when the folder is moved as a whole; /a/other/x.png stays
// absolute. Empty and relative names are returned as they are.
QString TemplatePictureName(const QString& file, const QString& baseDir) {
    if (file.isEmpty() || QDir::isRelativePath(file)) return file;
    const QString rel = QDir(baseDir).relativeFilePath(file);
    // Beside or below the template only; a name that merely starts with two dots ("..logo.png")
    // is still beside it.
    const bool outside = rel == ".." || rel.startsWith("../") || QDir::isAbsolutePath(rel);
    return outside ? QDir::cleanPath(file) : rel;
}

QByteArray WriteWatermarkTemplate(const TLayerList& layers, const EffectSettings& effects,
                                  const QString& baseDir, const DesignFrame& design) {
    QJsonArray list;
    // List order is kept, as the reader rebuilds the layers in the same order. A layer that is
    // none of the three kinds is left out.
    for (const auto& layer : layers) {
        QJsonObject o;
        if (auto* t = dynamic_cast<const TTextLayer*>(layer.get())) {
            o.insert("kind", "text");
            o.insert("Visible", t->Visible);
            o.insert("Lines", QJsonArray::fromStringList(t->Lines));
            WriteFields(o, TextFields(), t->Settings);
            o.insert("Keys", WriteKeys(t->Keys, TextFields(), [](QJsonObject&, const auto&) {}));
        } else if (auto* im = dynamic_cast<const TImageLayer*>(layer.get())) {
            o.insert("kind", "image");
            o.insert("Visible", im->Visible);
            // The layer holds an absolute path after loading; this turns it back into a relative
            // one where the picture lies in or below the template's folder.
            o.insert("FileName", TemplatePictureName(im->FileName, baseDir));
            o.insert("KeepLooping", im->KeepLooping);
            WriteFields(o, ImageFields(), im->Settings);
            o.insert("Keys", WriteKeys(im->Keys, ImageFields(), [](QJsonObject&, const auto&) {}));
        } else if (auto* s = dynamic_cast<const TSignLayer*>(layer.get())) {
            o.insert("kind", "shape");
            o.insert("Visible", s->Visible);
            o.insert("ShapeKind", s->ShapeKind);
            // The layer's present points, to be read with the PrevRotation written by the next
            // line.
            o.insert("Points", WritePoints(s->Settings.Points));
            WriteFields(o, SignFields(), s->Settings);
            o.insert("Keys",
                     WriteKeys(s->Keys, SignFields(), [](QJsonObject& k, const TMySign_LAYER& r) {
                         // Written for each key, even where they equal the layer's, so on loading
                         // the key does not fall back on the layer's points.
                         k.insert("Points", WritePoints(r.Points));
                     }));
        } else {
            continue;
        }
        list.append(o);
    }
    QJsonObject e;
    // Written one by one, with the names of the table in readEffects; a new effect needs an entry
    // in both places.
    e.insert("FlipHorizontal", effects.FlipHorizontal);
    e.insert("FlipVertical", effects.FlipVertical);
    e.insert("Brightness", effects.Brightness);
    e.insert("Contrast", effects.Contrast);
    e.insert("Saturation", effects.Saturation);
    e.insert("Mosaic", effects.Mosaic);
    e.insert("Blur", effects.Blur);
    e.insert("Sharpen", effects.Sharpen);
    e.insert("Emboss", effects.Emboss);
    e.insert("Noise", effects.Noise);
    e.insert("OldFilm", effects.OldFilm);
    QJsonObject root;
    root.insert("layers", list);
    root.insert("effects", e);
    // An unknown frame is left out, because readDesign requires both sides to be at least 1.
    // Loading then takes the template as one that does not scale.
    if (design.Known()) {
        QJsonObject d;
        d.insert("Width", design.Width);
        d.insert("Height", design.Height);
        d.insert("ScaleWithVideo", design.ScaleWithVideo);
        root.insert("design", d);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool SaveWatermarkTemplate(const QString& path, const TLayerList& layers,
                           const EffectSettings& effects, QString* error,
                           const DesignFrame& design) {
    // QSaveFile writes to a temporary file and puts it in place of the target on commit, so a
    // failure on the way leaves the previous template intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = QDir::toNativeSeparators(path) + ": " + file.errorString();
        return false;
    }
    // The folder of the target decides which picture names become relative, so saving the same
    // layers elsewhere can give different names.
    const QByteArray data =
        WriteWatermarkTemplate(layers, effects, QFileInfo(path).absolutePath(), design);
    // A short write skips the commit, and the temporary file is dropped when `file` goes out of
    // scope. commit can fail as well, for instance when the final data cannot be flushed, so
    // success is reported only after it.
    if (file.write(data) != data.size() || !file.commit()) {
        if (error) *error = QDir::toNativeSeparators(path) + ": " + file.errorString();
        return false;
    }
    return true;
}
