// Watermark template: reading with the editors' Add values for missing fields, writing and
// reading back, and clear errors that name the field. Also runs `stampora-cli render`.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "layers/blend.h"
#include "layers/template.h"
#include "support/fixtures.h"

namespace {

using testing_support::BuildDir;
using testing_support::MakeFolder;
using testing_support::TempDir;
using testing_support::WriteFile;

// Reads JSON watermark templates into a layer list and effect settings, writes them back, and runs
// the command line program on them. LogoIn puts a small blue picture into the test's folder, and
// templates refer to it by a name relative to that folder, which is also passed to the reader. A
// successful read fills the caller's list and effects, while a failed one leaves both as they were
// and returns an error that names the field or file. The command tests start the program through
// Cli and judge it by its exit status, its error text and the picture it writes.
QString LogoIn(const QString& dir) {
    QImage logo(6, 4, QImage::Format_ARGB32);
    logo.fill(qRgba(0, 0, 255, 255));
    const QString path = dir + "/logo.png";
    EXPECT_TRUE(logo.save(path));
    return path;
}

TEST(Template, MissingFieldsTakeTheAddValues) {
    const QString dir = MakeFolder("defaults");
    LogoIn(dir);
    TLayerList layers;
    EffectSettings effects;
    QString error;
    // The folder passed after the JSON is the base for relative picture names, so logo.png is
    // found beside the template although the JSON comes from memory. Each layer here gives just a
    // few fields, and the checks below look at the ones left out.
    ASSERT_TRUE(ReadWatermarkTemplate(
        R"({"layers": [{"kind": "text", "Lines": ["Hi", "there"]},
                       {"kind": "image", "FileName": "logo.png"},
                       {"kind": "shape", "ShapeKind": 2, "Points": [[1, 2], [30.5, 40]]}]})",
        dir, layers, effects, &error))
        << error.toStdString();
    ASSERT_EQ(layers.size(), 3u);
    // The casts check the layer type as well as the order: layers come out in the order of the
    // JSON array.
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
    EXPECT_EQ(shape->ShapeKind, skRectangle);
    EXPECT_EQ(shape->Settings.LineWidth, 2);
    ASSERT_EQ(shape->Settings.Points.size(), 2u);
    // Coordinates may have fractions; 30.5 has to reach the fixed-point value without being cut to
    // 30.
    EXPECT_EQ(shape->Settings.Points[1], (TFixedPoint{ToFixed(30.5), ToFixed(40)}));
    // With no effects object in the JSON the result equals a default-constructed EffectSettings.
    EXPECT_EQ(effects, EffectSettings{});
}

TEST(Template, WriteAndReadBackKeepsEverything) {
    const QString dir = MakeFolder("roundtrip");
    const QString logo = LogoIn(dir);
    TLayerList layers;
    auto text = std::make_unique<TTextLayer>(QStringList{"A", "B"});
    text->Settings = DefaultTextSettings();
    // 12.125 has an exact binary form, so the value read back can be compared with plain equality.
    text->Settings.X = 12.125;
    text->Settings.TextColor = 0x123456;
    text->Settings.FontName = "DejaVu Sans";
    text->Settings.ScrollEnabled = true;
    // The later key is added first, so the test can see the read list sorted by time. Opacity
    // tells the two apart: the key at 2000000 has 255, and the one at 1000000 is added after
    // Opacity drops to 10.
    text->Settings.KeyTime = 2000000;
    text->AddKey();
    text->Settings.KeyTime = 1000000;
    text->Settings.Opacity = 10;
    text->AddKey();
    text->Visible = false;
    layers.push_back(std::move(text));
    // The layer has a file name but empty pictures. Saving needs the name alone; the pixels are
    // loaded from the file when the template is read.
    auto image = std::make_unique<TImageLayer>(QImage(), logo, QImage());
    image->Settings = DefaultImageSettings();
    image->Settings.Effect = bmScreen;
    image->Settings.Rotation = -45;
    image->KeepLooping = false;
    layers.push_back(std::move(image));
    auto shape = std::make_unique<TSignLayer>(skCurve);
    shape->Settings = DefaultSignSettings(skCurve);
    // 1.5 and -7.25 are sums of powers of two, so they survive the way through JSON and fixed
    // point exactly. The negative value covers points outside the frame.
    shape->Settings.Points = {{ToFixed(1.5), ToFixed(2)}, {ToFixed(100), ToFixed(-7.25)}};
    layers.push_back(std::move(shape));
    EffectSettings effects;
    effects.Blur = 3;
    effects.OldFilm = 1;

    const QString path = dir + "/t.json";
    QString error;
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
    // The name may be spelled differently after reading, for instance through a link in the path,
    // so both sides are reduced to the real file first.
    EXPECT_EQ(QFileInfo(i->FileName).canonicalFilePath(), QFileInfo(logo).canonicalFilePath());
    auto* s = dynamic_cast<TSignLayer*>(back[2].get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ShapeKind, skCurve);
    EXPECT_EQ(s->Settings.Points,
              (TArrayOfFixedPoint{{ToFixed(1.5), ToFixed(2)}, {ToFixed(100), ToFixed(-7.25)}}));
}

TEST(Template, PicturesBesideOrBelowAreRelativeOthersAbsolute) {
    // The folder is /w/t. /w/t2/logo.png begins with the same characters but lies elsewhere, so
    // comparing text prefixes is not enough. /w/t/../u/logo.png has to be simplified before the
    // check, because it leaves the folder. An empty name stays empty.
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
    // This file exists but holds no image, which separates the error for an unreadable picture
    // from the one for a missing file.
    WriteFile(dir + "/junk.png", "not a picture");
    struct Case {
        const char* json;
        const char* expected;
    };
    // The second string is a part of the expected message. Errors give the full path with indexes
    // counted from 0, so a mistake in the first key of the first layer reads layers[0].Keys[0].Y.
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
        // The outputs start with recognisable contents, so a reader that clears or fills them
        // before it has checked everything is caught. The gone.png case matters most here: its
        // first layer is valid and the error comes with the second.
        TLayerList layers;
        layers.push_back(std::make_unique<TTextLayer>(QStringList{"keep"}));
        EffectSettings effects;
        effects.Noise = 7;
        QString error;
        EXPECT_FALSE(ReadWatermarkTemplate(c.json, dir, layers, effects, &error)) << c.json;
        EXPECT_TRUE(error.contains(c.expected)) << c.json << " -> " << error.toStdString();
        EXPECT_EQ(layers.size(), 1u);  // nothing changed on failure
        EXPECT_EQ(effects.Noise, 7);
    }
    TLayerList layers;
    EffectSettings effects;
    QString error;
    EXPECT_FALSE(LoadWatermarkTemplate(dir + "/none.json", layers, effects, &error));
    EXPECT_TRUE(error.contains("none.json")) << error.toStdString();
}

TEST(Template, TextLengthIsCappedWithAClearMessage) {
    const QString dir = MakeFolder("long-text");
    // Returns the text length as the reader counts it, or -1 when the template is refused. The
    // argument is pasted into the JSON as it is, so it must be a complete JSON value, either a
    // string or an array of strings. The cast relies on the layer being of kind text.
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
    // 4,999 + 1 for the break + 5,000 = 10,000, so the limit itself is still allowed.
    EXPECT_EQ(read(fits, error), kMaxTextLength) << error.toStdString();
    EXPECT_EQ(read(QString(R"("%1")").arg(QString(10001, 'W')), error), -1);
    EXPECT_TRUE(
        error.startsWith("layers[0].Lines: A text layer holds at most 10,000 characters; "
                         "this text has 10,001."))
        << error.toStdString();
    // The second line is empty, but the break before it counts: 10,000 + 1 is one over the limit.
    EXPECT_EQ(read(QString(R"(["%1", ""])").arg(QString(10000, 'W')), error), -1);

    QStringList cut{QString(6000, 'a'), QString(6000, 'b')};
    EXPECT_TRUE(CutToTextLimit(cut));
    // The first line and the break use 6,001 characters, which leaves 3,999 for the second line.
    EXPECT_EQ(cut, (QStringList{QString(6000, 'a'), QString(3999, 'b')}));
    // The text now fits, so a second call has nothing to cut and returns false.
    EXPECT_FALSE(CutToTextLimit(cut));
}

// A template that is not a regular file is refused at once: /dev/zero never ends and a FIFO
// without a writer would wait forever. The message names the file once.
TEST(Template, OnlyRegularFilesAreRead) {
    const QString dir = MakeFolder("not-regular");
    const QString fifo = dir + "/t.fifo";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // 17 << 20 is 17 MiB of blanks. The expected message is about the size, so the limit must be
    // applied before parsing, which would report invalid JSON instead.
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
        // Counts the bare file name, because a message put together in two layers of code could
        // easily carry it twice.
        EXPECT_EQ(error.count(QFileInfo(c.path).fileName()), 1) << error.toStdString();
    }
    // The commands say it the same way, once, and end with the usage status.
    for (const QString& t : {QString("/dev/zero"), fifo}) {
        // No clip.mp4 is created, and yet the message has to be about the template: it is checked
        // before the missing clip can become the reported error.
        const auto r = testing_support::RunCli({"burn", "--template", t, dir + "/clip.mp4"}, 20000);
        EXPECT_EQ(r.status, 2) << r.err.toStdString();
        EXPECT_EQ(r.err.count(t), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("not a regular file")) << r.err.toStdString();
    }
}

// Puts the render subcommand in front, so the tests list its options alone.
testing_support::CliResult Cli(const QStringList& args) {
    return testing_support::RunCli(QStringList{"render"} + args, 60000);
}

TEST(RenderCommand, PaintsTheTemplateOntoAFrame) {
    const QString dir = MakeFolder("render");
    LogoIn(dir);
    // The keys give no Y, so they take the layer's 20, which is 20 % of the 50-pixel height, row
    // 10. The second layer would cover the corner at (0, 0) if its Visible flag were ignored.
    const QString t = WriteFile(dir + "/t.json", R"({"layers": [
        {"kind": "image", "FileName": "logo.png", "X": 10, "Y": 20,
         "Keys": [{"KeyTime": 1000000, "X": 10}, {"KeyTime": 3000000, "X": 50}]},
        {"kind": "image", "FileName": "logo.png", "X": 0, "Y": 0, "Visible": false}]})");
    const QString out = dir + "/out.png";
    // Time 2000000 is midway between the keys at 1000000 and 3000000, and a width of 100 turns a
    // percentage straight into pixels.
    auto r = Cli({"--template", t, "--time", "2000000", "--size", "100x50", "--color", "#204060",
                  "-o", out});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QImage image(out);
    ASSERT_EQ(image.size(), QSize(100, 50));
    EXPECT_EQ(image.pixel(99, 49), qRgb(0x20, 0x40, 0x60));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0x20, 0x40, 0x60));  // hidden layer skipped
    // Halfway between the keys: X = 30 %, so the logo starts at (30, 10).
    EXPECT_EQ(image.pixel(30, 10), qRgb(0, 0, 254));
    // One pixel to the left of the logo is still background, which fixes its left edge at exactly
    // 30.
    EXPECT_EQ(image.pixel(29, 10), qRgb(0x20, 0x40, 0x60));

    // A picture as the frame; before the first key nothing is drawn.
    const QString frame = dir + "/frame.png";
    QImage grey(40, 30, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    ASSERT_TRUE(grey.save(frame));
    const QString out2 = dir + "/out2.bmp";
    // The frame's own size is used here in place of --size. At time 0 the first layer is still
    // before its first key and the second is hidden, so the output must match the input picture.
    r = Cli({"--template", t, "--time", "0", "--frame", frame, "-o", out2});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // QImage comparison also looks at the pixel format, and a loaded BMP may come back in another
    // one, so it is converted first.
    EXPECT_EQ(QImage(out2).convertToFormat(QImage::Format_RGB32), grey);
}

TEST(RenderCommand, RefusesBadInputWithAMessage) {
    const QString dir = MakeFolder("render-bad");
    LogoIn(dir);
    const QString good = WriteFile(dir + "/good.json", R"({"layers": []})");
    const QString bad = WriteFile(dir + "/bad.json", R"({"layers": [{"kind": "blob"}]})");
    const QString frame = dir + "/frame.png";
    QImage(8, 8, QImage::Format_RGB32).save(frame);
    // The bytes are taken before any command runs, for the comparison at the end. Comparing bytes
    // also notices a file rewritten with the same pixels.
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
    // Each case spoils one thing, and the fragment shows that this was the reason for the refusal.
    // 8by8 is malformed, 99999x99999 is well formed but too large, and leaving out both --size and
    // --frame also points to --size. One case names the frame picture as its own output.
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
        EXPECT_NE(r.status, 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message))
            << c.args.join(' ').toStdString() << " -> " << r.err.toStdString();
    }
    // Many cases share this output path, so a single command that wrote its picture before
    // refusing would leave the file behind.
    EXPECT_FALSE(QFile::exists(out));
    QFile f(frame);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), frameBytes);  // the source picture is never touched
}

}  // namespace
