// Watermark template: reading with the editors' Add values for missing fields, writing and
// reading back, and clear errors that name the field. Also runs `stampora-cli render`.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include "layers/blend.h"
#include "layers/template.h"
#include "support/fixtures.h"
#include "support/gif_writer.h"

namespace {

using testing_support::BuildDir;
using testing_support::MakeFolder;
using testing_support::OnePixelFramesGif;
using testing_support::TempDir;
using testing_support::WriteFile;

// Writes an opaque blue picture of 6x4 pixels as logo.png into `dir` and returns its path. The
// size and the colour are both relied on: the defaults test expects QSize(6, 4) and the render
// test looks for blue. A failed save is reported with EXPECT, since ASSERT can't be used in a
// function that returns a value.
QString LogoIn(const QString& dir) {
    QImage logo(6, 4, QImage::Format_ARGB32);
    logo.fill(qRgba(0, 0, 255, 255));
    const QString path = dir + "/logo.png";
    EXPECT_TRUE(logo.save(path));
    return path;
}

// Each layer gives little more than its kind, so the values checked below have to come from the
// reader. The image is named without a folder and is found through `dir`, which the reader takes
// as the template's folder.
TEST(Template, MissingFieldsTakeTheAddValues) {
    const QString dir = MakeFolder("defaults");
    LogoIn(dir);
    TLayerList layers;
    EffectSettings effects;
    QString error;
    ASSERT_TRUE(ReadWatermarkTemplate(
        R"({"layers": [{"kind": "text", "Lines": ["Hi", "there"]},
                       {"kind": "image", "FileName": "logo.png"},
                       {"kind": "shape", "ShapeKind": 2, "Points": [[1, 2], [30.5, 40]]}]})",
        dir, layers, effects, &error))
        << error.toStdString();
    // The count and the casts are asserted because the code below indexes and dereferences them; a
    // wrong result then ends the test instead of crashing the whole run.
    ASSERT_EQ(layers.size(), 3u);
    auto* text = dynamic_cast<TTextLayer*>(layers[0].get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Lines, (QStringList{"Hi", "there"}));
    EXPECT_EQ(text->Settings.FontName, "Arial");
    EXPECT_EQ(text->Settings.FontSize, 18);
    EXPECT_EQ(text->Settings.Opacity, 255);
    EXPECT_EQ(text->Settings.ArcEnd, -179);
    EXPECT_TRUE(text->Visible);
    auto* image = dynamic_cast<TImageLayer*>(layers[1].get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Picture.size(), QSize(6, 4));
    EXPECT_EQ(image->Settings.WidthPercent, 100);
    EXPECT_TRUE(image->KeepLooping);
    auto* shape = dynamic_cast<TSignLayer*>(layers[2].get());
    ASSERT_NE(shape, nullptr);
    // The template stores the kind as a number: 2 in the JSON reads back as skRectangle.
    // Renumbering the enum would change the meaning of saved templates.
    EXPECT_EQ(shape->ShapeKind, skRectangle);
    EXPECT_EQ(shape->Settings.LineWidth, 2);
    ASSERT_EQ(shape->Settings.Points.size(), 2u);
    // Whole and fractional coordinates may be mixed in one point. Both go through the same
    // fixed-point conversion, so [30.5, 40] equals ToFixed(30.5), ToFixed(40) exactly.
    EXPECT_EQ(shape->Settings.Points[1], (TFixedPoint{ToFixed(30.5), ToFixed(40)}));
    EXPECT_EQ(effects, EffectSettings{});
}

// Builds one layer of each kind in memory, saves them, loads the file into fresh objects and
// compares. Fractions such as 12.125, 1.5 and -7.25 are sums of powers of two, so they can be
// compared for equality without rounding trouble.
TEST(Template, WriteAndReadBackKeepsEverything) {
    const QString dir = MakeFolder("roundtrip");
    const QString logo = LogoIn(dir);
    TLayerList layers;
    auto text = std::make_unique<TTextLayer>(QStringList{"A", "B"});
    text->Settings = DefaultTextSettings();
    text->Settings.X = 12.125;
    text->Settings.TextColor = 0x123456;
    text->Settings.FontName = "DejaVu Sans";
    text->Settings.ScrollEnabled = true;
    // AddKey records the settings as they stand at the call, including KeyTime. The later key is
    // added first, while Opacity is still the default 255; the second gets time 1000000 and
    // Opacity 10. After loading, the order must be 10, then 255.
    text->Settings.KeyTime = 2000000;
    text->AddKey();
    text->Settings.KeyTime = 1000000;
    text->Settings.Opacity = 10;
    text->AddKey();
    text->Visible = false;
    layers.push_back(std::move(text));
    // The layer has a path but no pixels. Saving needs only the path, because the template stores
    // the picture's name and loading reads the pixels from that file.
    auto image = std::make_unique<TImageLayer>(QImage(), logo, QImage());
    image->Settings = DefaultImageSettings();
    image->Settings.Effect = bmScreen;
    image->Settings.Rotation = -45;
    image->KeepLooping = false;
    layers.push_back(std::move(image));
    auto shape = std::make_unique<TSignLayer>(skCurve);
    shape->Settings = DefaultSignSettings(skCurve);
    shape->Settings.Points = {{ToFixed(1.5), ToFixed(2)}, {ToFixed(100), ToFixed(-7.25)}};
    layers.push_back(std::move(shape));
    EffectSettings effects;
    effects.Blur = 3;
    effects.OldFilm = 1;

    const QString path = dir + "/t.json";
    QString error;
    // The template is saved in the same folder as the logo, which is what makes the stored name a
    // bare logo.png. Loading resolves that name against the template's folder again.
    ASSERT_TRUE(SaveWatermarkTemplate(path, layers, effects, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("\"FileName\": \"logo.png\""));  // relative to the template

    TLayerList back;
    EffectSettings backEffects;
    ASSERT_TRUE(LoadWatermarkTemplate(path, back, backEffects, &error)) << error.toStdString();
    EXPECT_EQ(backEffects, effects);
    ASSERT_EQ(back.size(), 3u);
    auto* t = dynamic_cast<TTextLayer*>(back[0].get());
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->Visible);
    EXPECT_EQ(t->Settings.X, 12.125);
    EXPECT_EQ(t->Settings.TextColor, 0x123456);
    EXPECT_EQ(t->Settings.FontName, "DejaVu Sans");
    EXPECT_TRUE(t->Settings.ScrollEnabled);
    ASSERT_EQ(t->Keys.size(), 2u);
    EXPECT_EQ(t->Keys[0]->KeyTime, 1000000);  // sorted by time
    EXPECT_EQ(t->Keys[0]->Opacity, 10);
    EXPECT_EQ(t->Keys[1]->Opacity, 255);
    auto* i = dynamic_cast<TImageLayer*>(back[1].get());
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->Settings.Effect, bmScreen);
    EXPECT_EQ(i->Settings.Rotation, -45);
    EXPECT_FALSE(i->KeepLooping);
    // Compares the resolved paths, because the loaded name is rebuilt from the template's folder
    // and may be spelt differently from the one that was saved.
    EXPECT_EQ(QFileInfo(i->FileName).canonicalFilePath(), QFileInfo(logo).canonicalFilePath());
    auto* s = dynamic_cast<TSignLayer*>(back[2].get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ShapeKind, skCurve);
    EXPECT_EQ(s->Settings.Points,
              (TArrayOfFixedPoint{{ToFixed(1.5), ToFixed(2)}, {ToFixed(100), ToFixed(-7.25)}}));
}

TEST(Template, PicturesBesideOrBelowAreRelativeOthersAbsolute) {
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"/w/t/logo.png", "logo.png"},
        {"/w/t/art/logo.png", "art/logo.png"},
        {"/w/t/..logo.png", "..logo.png"},  // beside, only its name starts with two dots
        {"/w/logo.png", "/w/logo.png"},
        {"/w/t2/logo.png", "/w/t2/logo.png"},
        {"/w/t/../u/logo.png", "/w/u/logo.png"},
        {"/other/logo.png", "/other/logo.png"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TemplatePictureName(c.file, "/w/t"), c.name) << c.file;
}

TEST(Template, ErrorsNameTheField) {
    const QString dir = MakeFolder("errors");
    LogoIn(dir);
    // A file that exists but can't be decoded, so that the "not a readable picture" message is
    // told apart from "file not found", which gone.png triggers.
    WriteFile(dir + "/junk.png", "not a picture");
    struct Case {
        const char* json;
        const char* expected;
    };
    // `expected` is a part of the message, so the short entries fix only the path of the field and
    // leave the wording free. Indexes count from zero and nest: a bad Y in the first key of the
    // first layer is layers[0].Keys[0].Y.
    const Case cases[] = {
        {R"({"layers": [{"kind": "video"}]})", "layers[0].kind: unknown kind \"video\""},
        {R"({"layers": [{"Lines": ["a"]}]})", "layers[0].kind"},
        {R"({"layers": [{"kind": "text", "Opacity": "high"}]})",
         "layers[0].Opacity: expected an integer"},
        {R"({"layers": [{"kind": "text", "Opacity": 300}]})", "layers[0].Opacity: must be"},
        {R"({"layers": [{"kind": "text", "X": true}]})", "layers[0].X: expected a number"},
        {R"({"layers": [{"kind": "text", "Bold": "yes"}]})", "layers[0].Bold"},
        {R"({"layers": [{"kind": "text", "FontSize": 12.5}]})", "layers[0].FontSize"},
        {R"({"layers": [{"kind": "text", "TextColor": "#12345"}]})", "layers[0].TextColor"},
        {R"({"layers": [{"kind": "text", "Colour": 5}]})", "layers[0].Colour: unknown field"},
        {R"({"layers": [{"kind": "text"}, {"kind": "image", "FileName": "gone.png"}]})",
         "layers[1].FileName: file not found"},
        {R"({"layers": [{"kind": "image", "FileName": "junk.png"}]})",
         "layers[0].FileName: not a readable picture"},
        {R"({"layers": [{"kind": "image"}]})", "layers[0].FileName"},
        {R"({"layers": [{"kind": "text", "Keys": [{"X": 1}]}]})", "layers[0].Keys[0].KeyTime"},
        {R"({"layers": [{"kind": "text", "Keys": [{"KeyTime": 1, "Y": []}]}]})",
         "layers[0].Keys[0].Y"},
        {R"({"layers": [{"kind": "shape", "Points": [[1]]}]})", "layers[0].Points[0]"},
        {R"({"layers": [{"kind": "shape", "ShapeKind": 9}]})", "layers[0].ShapeKind"},
        {R"({"layers": [{"kind": "shape", "Points": [[1e9, 0]]}]})", "layers[0].Points[0]"},
        {R"({"effects": {"Blur": "x"}})", "effects.Blur"},
        {R"({"effects": {"Glow": 1}})", "effects.Glow"},
        {R"({"layers": {}})", "layers: expected an array"},
        {R"([1, 2])", "must be an object"},
        {"null", "must be an object"},
        {"42", "must be an object"},
        // Far outside any frame: refused before the pixel arithmetic could wrap.
        {R"({"layers": [{"kind": "text", "X": 1e308}]})", "layers[0].X: must be between"},
        {R"({"layers": [{"kind": "image", "FileName": "logo.png", "Y": -1e308}]})",
         "layers[0].Y: must be between"},
        {R"({"layers": [{"kind": "text", "Keys": [{"KeyTime": 0, "Y": 20000}]}]})",
         "layers[0].Keys[0].Y: must be between"},
        {R"({"layers": [{"kind": "shape", "X": 1e300}]})", "layers[0].X: must be between"},
        {R"({"layers": [)", "not valid JSON"},
    };
    for (const Case& c : cases) {
        TLayerList layers;
        // The outputs are filled beforehand so that a partial write shows. In the gone.png case
        // the first layer is valid and the second fails; a reader that appended layers as it went
        // would leave two here instead of one.
        layers.push_back(std::make_unique<TTextLayer>(QStringList{"keep"}));
        EffectSettings effects;
        effects.Noise = 7;
        QString error;
        EXPECT_FALSE(ReadWatermarkTemplate(c.json, dir, layers, effects, &error)) << c.json;
        EXPECT_TRUE(error.contains(c.expected)) << c.json << " -> " << error.toStdString();
        EXPECT_EQ(layers.size(), 1u);  // nothing changed on failure
        EXPECT_EQ(effects.Noise, 7);
    }
    // Loading from a path can fail before there is any JSON to blame, so here the message has to
    // name the file rather than a field.
    TLayerList layers;
    EffectSettings effects;
    QString error;
    EXPECT_FALSE(LoadWatermarkTemplate(dir + "/none.json", layers, effects, &error));
    EXPECT_TRUE(error.contains("none.json")) << error.toStdString();
}

TEST(Template, TextLengthIsCappedWithAClearMessage) {
    const QString dir = MakeFolder("long-text");
    // Puts `lines` into the template as raw JSON, so a caller can pass a string or an array.
    // Returns the length of the text that was read, or -1 when the template is refused. The
    // static_cast holds because the only layer is a text layer.
    auto read = [&](const QString& lines, QString& error) {
        TLayerList layers;
        EffectSettings effects;
        const bool ok = ReadWatermarkTemplate(
            QString(R"({"layers": [{"kind": "text", "Lines": %1}]})").arg(lines).toUtf8(), dir,
            layers, effects, &error);
        return ok ? TextLength(static_cast<TTextLayer*>(layers.at(0).get())->Lines) : -1;
    };
    QString error;
    // Two lines of 4,999 and 5,000 characters and the break between them: exactly the limit.
    const QString fits = QString(R"(["%1", "%2"])").arg(QString(4999, 'a'), QString(5000, 'b'));
    EXPECT_EQ(read(fits, error), kMaxTextLength) << error.toStdString();
    // Lines may also be a single string. At 10,001 characters it is one over the limit, and the
    // message gives both the limit and the actual length.
    EXPECT_EQ(read(QString(R"("%1")").arg(QString(10001, 'W')), error), -1);
    EXPECT_TRUE(
        error.startsWith("layers[0].Lines: A text layer holds at most 10,000 characters; "
                         "this text has 10,001."))
        << error.toStdString();
    // The break before an empty last line counts too: 10,000 + 1 + 0 is 10,001, so this is refused
    // although the letters alone would fit.
    EXPECT_EQ(read(QString(R"(["%1", ""])").arg(QString(10000, 'W')), error), -1);

    // CutToTextLimit shortens the list in place and returns whether it had to. The first line
    // keeps its 6000 characters, the break takes one, and 3999 are left for the second: 10,000 in
    // all. A second call finds nothing to cut and returns false.
    QStringList cut{QString(6000, 'a'), QString(6000, 'b')};
    EXPECT_TRUE(CutToTextLimit(cut));
    EXPECT_EQ(cut, (QStringList{QString(6000, 'a'), QString(3999, 'b')}));
    EXPECT_FALSE(CutToTextLimit(cut));
}

// A template that is not a regular file is refused at once: /dev/zero never ends and a FIFO
// without a writer would wait forever. The message names the file once.
TEST(Template, OnlyRegularFilesAreRead) {
    const QString dir = MakeFolder("not-regular");
    const QString fifo = dir + "/t.fifo";
    // mkfifo fails when the name is already taken, so this relies on MakeFolder giving a folder
    // without an old t.fifo.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // 17 << 20 is 17,825,792 bytes, or 17 MiB of spaces. The size is what must be refused, so the
    // message has to be about that and not about invalid JSON.
    WriteFile(dir + "/big.json", QByteArray(17 << 20, ' '));
    struct Case {
        QString path;
        const char* message;
    };
    const Case cases[] = {{"/dev/zero", "/dev/zero: not a regular file"},
                          {fifo, "t.fifo: not a regular file"},
                          {dir, "not-regular: is a folder"},
                          {dir + "/none.json", "none.json: template not found"},
                          {dir + "/big.json", "big.json: template file too large"}};
    for (const Case& c : cases) {
        TLayerList layers;
        EffectSettings effects;
        QString error;
        EXPECT_FALSE(LoadWatermarkTemplate(c.path, layers, effects, &error)) << qPrintable(c.path);
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        // Counts only the last part of the path, so the check holds whether a message shows the
        // full path or the bare name. Two would mean that both the reader and its caller had added
        // the name.
        EXPECT_EQ(error.count(QFileInfo(c.path).fileName()), 1) << error.toStdString();
    }
    // The commands say it the same way, once, and end with the usage status.
    for (const QString& t : {QString("/dev/zero"), fifo}) {
        // No clip.mp4 is made in this test. The run has to end on the template, with its message,
        // whatever becomes of the input clip.
        const auto r = testing_support::RunCli({"burn", "--template", t, dir + "/clip.mp4"}, 20000);
        EXPECT_EQ(r.status, 2) << r.err.toStdString();
        EXPECT_EQ(r.err.count(t), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("not a regular file")) << r.err.toStdString();
    }
}

// Runs the command-line program with `render` in front of the given arguments. Tests of `burn`
// call RunCli directly.
testing_support::CliResult Cli(const QStringList& args) {
    return testing_support::RunCli(QStringList{"render"} + args, 60000);
}

TEST(RenderCommand, PaintsTheTemplateOntoAFrame) {
    const QString dir = MakeFolder("render");
    LogoIn(dir);
    // X and Y are percentages of the frame, and KeyTime is in microseconds. The keys leave Y out,
    // so it comes from the layer: 20 % of 50 rows is row 10. Time 2000000 lies midway between the
    // keys, which gives X = 10 + (50 - 10) / 2 = 30, or column 30 of 100.
    const QString t = WriteFile(dir + "/t.json", R"({"layers": [
        {"kind": "image", "FileName": "logo.png", "X": 10, "Y": 20,
         "Keys": [{"KeyTime": 1000000, "X": 10}, {"KeyTime": 3000000, "X": 50}]},
        {"kind": "image", "FileName": "logo.png", "X": 0, "Y": 0, "Visible": false}]})");
    const QString out = dir + "/out.png";
    auto r = Cli({"--template", t, "--time", "2000000", "--size", "100x50", "--color", "#204060",
                  "-o", out});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QImage image(out);
    ASSERT_EQ(image.size(), QSize(100, 50));
    EXPECT_EQ(image.pixel(99, 49), qRgb(0x20, 0x40, 0x60));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0x20, 0x40, 0x60));  // hidden layer skipped
    // Halfway between the keys: X = 30 %, so the logo starts at (30, 10).
    EXPECT_EQ(image.pixel(30, 10), qRgb(0, 0, 254));
    // The column just left of the logo still has the background colour. Together with the blue
    // pixel beside it, this fixes the left edge to the exact column.
    EXPECT_EQ(image.pixel(29, 10), qRgb(0x20, 0x40, 0x60));

    // A picture as the frame; before the first key nothing is drawn.
    const QString frame = dir + "/frame.png";
    QImage grey(40, 30, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    ASSERT_TRUE(grey.save(frame));
    const QString out2 = dir + "/out2.bmp";
    // With --frame the size comes from the picture, so --size is left out. The first key is at
    // 1000000 and the other layer is hidden, so at time 0 the output must equal the grey frame.
    r = Cli({"--template", t, "--time", "0", "--frame", frame, "-o", out2});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Comparing QImages also compares their pixel formats, and a loaded BMP may come back in
    // another one. Converting first leaves only the pixels to differ.
    EXPECT_EQ(QImage(out2).convertToFormat(QImage::Format_RGB32), grey);
}

TEST(RenderCommand, RefusesBadInputWithAMessage) {
    const QString dir = MakeFolder("render-bad");
    LogoIn(dir);
    // An empty layer list is a valid template. The cases that use it can therefore fail only
    // through the option they put to the test.
    const QString good = WriteFile(dir + "/good.json", R"({"layers": []})");
    const QString bad = WriteFile(dir + "/bad.json", R"({"layers": [{"kind": "blob"}]})");
    const QString frame = dir + "/frame.png";
    QImage(8, 8, QImage::Format_RGB32).save(frame);
    // Takes the bytes of the saved file before any command runs. One case names this picture as
    // both --frame and -o, and the comparison at the end shows that it was refused before anything
    // was written.
    const QByteArray frameBytes = [&] {
        QFile f(frame);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    struct Case {
        QStringList args;
        const char* message;
    };
    const QString out = dir + "/o.png";
    const Case cases[] = {
        {{"--template", bad, "--time", "0", "--size", "8x8", "-o", out}, "layers[0].kind"},
        {{"--template", dir + "/missing.json", "--time", "0", "--size", "8x8", "-o", out},
         "missing.json"},
        {{"--template", good, "--time", "soon", "--size", "8x8", "-o", out}, "--time"},
        {{"--template", good, "--time", "0", "--size", "8by8", "-o", out}, "--size"},
        {{"--template", good, "--time", "0", "--size", "99999x99999", "-o", out}, "--size"},
        {{"--template", good, "--time", "0", "--size", "8x8", "--color", "red", "-o", out},
         "--color"},
        {{"--template", good, "--time", "0", "-o", out}, "--size"},
        {{"--template", good, "--time", "0", "--size", "8x8", "-o", dir + "/o.jpg"}, "lossless"},
        {{"--template", good, "--time", "0", "--frame", dir + "/nope.png", "-o", out}, "nope.png"},
        {{"--template", good, "--time", "0", "--frame", frame, "-o", frame}, "overwrite"},
        {{"--template", good, "--time", "0", "--size", "8x8", "-o", dir + "/no/such/o.png"},
         "cannot write"},
    };
    for (const Case& c : cases) {
        const auto r = Cli(c.args);
        // Only a status other than zero is required here; what tells the cases apart is the
        // message.
        EXPECT_NE(r.status, 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message))
            << c.args.join(' ').toStdString() << " -> " << r.err.toStdString();
    }
    // Checked once after the loop, which is enough: an o.png left behind by any of the refused
    // runs would still be there.
    EXPECT_FALSE(QFile::exists(out));
    QFile f(frame);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), frameBytes);  // the source picture is never touched
}

// Wraps the layers in a template object and returns compact JSON. Building it from values rather
// than text leaves the quoting to Qt, even for names of millions of characters.
QByteArray Layers(const QJsonArray& layers) {
    return QJsonDocument(QJsonObject{{"layers", layers}}).toJson(QJsonDocument::Compact);
}

QJsonArray Copies(const QJsonObject& layer, int n) {
    QJsonArray a;
    for (int i = 0; i < n; ++i) a.append(layer);
    return a;
}

// Makes `n` points with x from 0 to 299 and y from 0 to 199; point 350 is (50, 150). The
// coordinates stay small however large `n` is, so only the number of points can be the reason for
// a refusal.
QJsonArray ShapePoints(int n) {
    QJsonArray points;
    for (int i = 0; i < n; ++i) points.append(QJsonArray{i % 300, i % 200});
    return points;
}

// Small templates and pictures that once took gigabytes or minutes: each is refused with a
// message naming its field, or painted in a bounded time and memory. Every command runs as
// a child limited in its address space (not in the sanitizer builds, whose shadow memory
// needs more than any such limit).
TEST(HostileTemplates, AreRefusedOrCostABoundedMultipleOfAFrame) {
    const QString dir = MakeFolder("hostile");
    QImage logo(64, 48, QImage::Format_ARGB32);
    logo.fill(qRgba(200, 0, 0, 255));
    ASSERT_TRUE(logo.save(dir + "/logo.png"));
    WriteFile(dir + "/canvas.gif", OnePixelFramesGif(QSize(4000, 4000), 300));
    WriteFile(dir + "/frames.gif", OnePixelFramesGif(QSize(64, 48), 2001));
    // Held as whole 32-bit frames, 300 of 1920x1080 would take about 2373 MiB. With one job on a
    // machine of 8 threads the limit below is 1920 MiB, so the burn succeeds there only if the
    // frames aren't all kept that way.
    WriteFile(dir + "/hd.gif", OnePixelFramesGif(QSize(1920, 1080), 300));
    WriteFile(dir + "/moving.gif", OnePixelFramesGif(QSize(16, 16), 5, {3, 7, 10, 4, 5}));
    ::unlink(QFile::encodeName(dir + "/pipe.png").constData());
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/pipe.png").constData(), 0600), 0);
    const QString clip = testing_support::MakeTestClip("hostile.mp4", 320, 240, 1.0, true);
    ASSERT_FALSE(clip.isEmpty());
    const QJsonObject picture{{"kind", "image"}, {"FileName", "logo.png"}};
    // At 10000 percent, a picture 64 pixels wide becomes 6400 wide, while 1 percent of 48 rows is
    // less than one row. The result has hardly any area, yet it is far wider than the frame it is
    // tiled over.
    QJsonObject thin = picture;
    thin["WidthPercent"] = 10000;
    thin["HeightPercent"] = 1;
    thin["TileMode"] = true;
    // Without tiling and turned by 30 degrees, the 6400-pixel strip spans a box of about 5543 by
    // 3200 pixels. A painter that filled the whole box would pay for all of it to show a thin
    // line.
    QJsonObject thinTurned = thin;
    thinTurned["TileMode"] = false;
    thinTurned["Rotation"] = 30;
    // The largest 32-bit signed integer. It passes as an integer, so the refusal has to come from
    // the range check, before any size is worked out from it.
    QJsonObject longest = thin;
    longest["WidthPercent"] = 2147483647;
    const auto image = [&](const QString& file) {
        return Layers({QJsonObject{{"kind", "image"}, {"FileName", file}}});
    };
    // Keys at the distinct times 0 to 1000, which is one more than a layer may have.
    QJsonArray manyKeys;
    for (int i = 0; i < 1001; ++i) manyKeys.append(QJsonObject{{"KeyTime", i}});

    // Both lists start with the command's name, because the loop inserts the template right after
    // it. The burn cases write into the same folder again and again, hence --overwrite.
    const QStringList render{"render", "--time", "0", "--size", "320x240", "-o", dir + "/o.png"};
    const QStringList burn{"burn", "--profile", "mp4", "--overwrite", "--output-dir", dir, clip};
    struct Case {
        const char* what;
        QByteArray json;
        QStringList command;  // the template is given after the command's name
        int status;
        QString says;  // part of standard error
        int jobs = 1;  // conversions at once, for the memory they may take
    };
    // Limits per layer and per template are tested apart. Three texts of 9000 characters each pass
    // the limit of 10,000, but two make 18,000 and the third brings 27,000, over 20,000, so
    // layers[2] is blamed. In the same way, 20 shapes of 1000 points fill the 20000 allowed and
    // the one at index 20 goes over.
    const Case cases[] = {
        {"a picture that reads without end", image("/proc/self/pagemap"), render, 2,
         "layers[0].FileName: not a readable picture (an empty file)"},
        {"a picture that is a pipe", image("pipe.png"), burn, 2,
         "layers[0].FileName: not a readable picture (not a regular file)"},
        {"a picture that is a folder", image("."), render, 2, "layers[0].FileName"},
        {"a picture scaled without end", Layers({longest}), render, 2,
         "layers[0].WidthPercent: must be between"},
        {"ten long thin tiles, painted", Layers(Copies(thin, 10)), render, 0, ""},
        {"ten long thin tiles, burnt", Layers(Copies(thin, 10)), burn, 0, ""},
        {"ten long thin tiles, eight at once", Layers(Copies(thin, 10)),
         QStringList{"burn", "--jobs", "8", "--profile", "mp4", "--overwrite", "--output-dir", dir,
                     clip, clip, clip, clip, clip, clip, clip, clip},
         0, "", 8},
        {"a long thin picture turned", Layers({thinTurned}), render, 0, ""},
        {"a GIF canvas of 4000x4000", image("canvas.gif"), burn, 2,
         "layers[0].FileName: not a readable picture (an animation of 4000x4000 pixels"},
        {"a GIF of 2001 frames", image("frames.gif"), render, 2,
         "(an animation of 2001 frames, more than 2000)"},
        {"a GIF of 300 frames on a full HD canvas, burnt", image("hd.gif"), burn, 0, ""},
        {"an animation at the end of time", image("moving.gif"),
         QStringList{"render", "--time", "9223372036854775807", "--size", "64x64", "-o",
                     dir + "/o.png"},
         0, ""},
        {"a key two days on, over a full HD animation",
         Layers({QJsonObject{{"kind", "image"},
                             {"FileName", "hd.gif"},
                             {"Keys", QJsonArray{QJsonObject{{"KeyTime", 0}},
                                                 QJsonObject{{"KeyTime", 172800000000.0}}}}}}),
         QStringList{"render", "--time", "172800000000", "--size", "64x64", "-o", dir + "/o.png"},
         0, ""},
        {"2000 text layers", Layers(Copies(QJsonObject{{"kind", "text"}, {"Lines", "a"}}, 2000)),
         burn, 2, "layers: a template has at most 200 layers; this one has 2000"},
        {"text layers full to the brim",
         Layers(Copies(QJsonObject{{"kind", "text"}, {"Lines", QString(9000, 'W')}}, 3)), render, 2,
         "layers[2].Lines: a template holds at most 20,000 characters of text in all its layers"},
        {"100000 shape points",
         Layers(
             {QJsonObject{{"kind", "shape"}, {"ShapeKind", 1}, {"Points", ShapePoints(100000)}}}),
         burn, 2, "layers[0].Points: a shape has at most 1000 points; this one has 100000"},
        {"shape points in many shapes",
         Layers(Copies(
             QJsonObject{{"kind", "shape"}, {"ShapeKind", 1}, {"Points", ShapePoints(1000)}}, 21)),
         render, 2, "layers[20].Points: a template holds at most 20000 shape points"},
        {"a key at the end of time",
         Layers({QJsonObject{{"kind", "text"},
                             {"Lines", "a"},
                             {"Keys", QJsonArray{QJsonObject{{"KeyTime", 9.2e18}}}}}}),
         render, 2, "layers[0].Keys[0].KeyTime: must be between"},
        {"1001 keys", Layers({QJsonObject{{"kind", "text"}, {"Lines", "a"}, {"Keys", manyKeys}}}),
         render, 2, "layers[0].Keys: a layer has at most 1000 keys; this one has 1001"},
    };
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const bool limited = false;
#else
    const bool limited = true;
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same t.json is overwritten for each case, which works because each command has ended
        // before the next one starts.
        const QString t = WriteFile(dir + "/t.json", c.json);
        QStringList args = c.command;
        // The second insert relies on the first: --template goes to place 1 and the path to place
        // 2, giving name, --template, path and then the rest.
        args.insert(1, "--template");
        args.insert(2, t);
        // What a run of this machine's threads needs, and no gigabytes more.
        const qint64 kb = (1536 + qint64(48) * c.jobs * QThread::idealThreadCount()) * 1024;
        // ulimit -v counts in KiB. One job on 8 threads gets (1536 + 48 * 8) * 1024 = 1966080, or
        // 1920 MiB. In `sh -c` the first argument after the script is $0, here the limit, and "$@"
        // is the program with its arguments. exec replaces the shell, so the status that comes
        // back is the program's own.
        const QStringList limit{"-c", "ulimit -v \"$0\" && exec \"$@\"", QString::number(kb),
                                BuildDir() + "stampora-cli"};
        QElapsedTimer clock;
        clock.start();
        // glibc reserves address space for each malloc arena and may create many when there are
        // many threads. That space counts against ulimit -v even while unused, so the number of
        // arenas is held to two.
        const auto r = limited ? testing_support::RunProgram("sh", limit + args, {},
                                                             {"MALLOC_ARENA_MAX=2"}, 60000)
                               : testing_support::RunCli(args, 60000);
        // The clock covers starting the child as well as its work, in milliseconds. EXPECT lets
        // the status and the message of a slow case still be reported.
        EXPECT_LT(clock.elapsed(), 20000);
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
}

// A value of ten million characters is not repeated whole in the message that refuses it.
TEST(HostileTemplates, HugeValuesAreNotEchoedWhole) {
    const QString dir = MakeFolder("hostile-echo");
    const QString huge(10000000, 'x');
    // The huge value appears in each place where a message would quote it: as a kind, as the name
    // of a layer field, as a file name and as the name of an effect.
    const QByteArray cases[] = {
        Layers({QJsonObject{{"kind", huge}}}),
        Layers({QJsonObject{{"kind", "text"}, {huge, 1}}}),
        Layers({QJsonObject{{"kind", "image"}, {"FileName", huge}}}),
        QJsonDocument(QJsonObject{{"effects", QJsonObject{{huge, 1}}}}).toJson(),
    };
    for (const QByteArray& json : cases) {
        const QString t = WriteFile(dir + "/t.json", json);
        const auto r = Cli({"--template", t, "--time", "0", "--size", "8x8", "-o", dir + "/o.png"});
        // Failure output is cut to 300 characters as well, so that a broken case doesn't fill the
        // test log with millions of them.
        EXPECT_EQ(r.status, 2) << r.err.left(300).toStdString() << r.out.left(300).toStdString();
        // The bound is on the whole of standard error, while the pattern below requires a
        // shortened value with its length. The two free digits accept 10000000 to 10000099,
        // leaving room for a few characters around the value.
        EXPECT_LT(r.err.size(), 1000) << r.err.left(300).toStdString();
        EXPECT_TRUE(
            r.err.contains(QRegularExpression("x\\.\\.\\. \\(100000[0-9]{2} characters\\)")))
            << r.err.left(300).toStdString();
    }
    // No template is not an empty one.
    const auto empty =
        testing_support::RunCli({"burn", "--template", "", dir + "/clip.mp4"}, 20000);
    EXPECT_EQ(empty.status, 2);
    EXPECT_TRUE(empty.err.contains("--template: empty file name")) << empty.err.toStdString();
    // An argument is at most 128 KiB long.
    const auto r = Cli({"--template", dir + "/t.json", "--time", QString(100000, 'x'), "--size",
                        "8x8", "-o", dir + "/o.png"});
    EXPECT_EQ(r.status, 2);
    // Values from the command line are held to the same bound as those from a template: --time
    // alone has 100,000 characters, yet standard error must stay under 1000.
    EXPECT_LT(r.err.size(), 1000);
}

}  // namespace
