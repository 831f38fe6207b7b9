// The output lists' entries as values: the window and the command line read every entry
// alike, and the builder tells a value left to the source from one chosen.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>

#include "cli/output_settings.h"
#include "core/app_state.h"
#include "core/output_lists.h"
#include "ffpack/ffpack.h"
#include "output/output_window.h"
#include "platform/dialogs.h"
#include "support/fixtures.h"

namespace {

QComboBox* list(const TOutPut_form& w, const char* name) {
    auto* c = w.findChild<QComboBox*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

}  // namespace

// Every entry of every list, in the first lists and after each profile change, chosen in the
// window and given to the command line, stands for the same settings.
TEST(OutputLists, WindowAndCommandLineReadEveryEntryAlike) {
    AppState state;
    state.DataFolder = testing_support::TempDir() + "/lists/";
    state.ProgramFolder = "/opt/stampora/";
    QDir().mkpath(state.DataFolder);
    platform::ScriptedDialogs dialogs;
    TOutPut_form w(state, dialogs);
    struct List {
        const char* control;
        const char* option;
    };
    const List lists[] = {{"cboFrameSize", "--size"},         {"VideoBitrate", "--vbitrate"},
                          {"Video_Encoder", "--vencoder"},    {"grpFrameRate", "--fps"},
                          {"grpAspectRatio", "--aspect"},     {"Norm", "--norm"},
                          {"grpAudioChannels", "--channels"}, {"AudioBitrate", "--abitrate"},
                          {"Audio_SampleRate", "--rate"},     {"Audio_Encoder", "--aencoder"},
                          {"AudioVolume", "--volume"}};
    QComboBox* format = list(w, "ComboBox_format");
    ASSERT_NE(format, nullptr);
    int compared = 0;
    for (int f = -1; f < format->count(); ++f) {
        QStringList profile;  // none for the first lists
        if (f >= 0) {
            format->setCurrentIndex(f);
            w.ComboBox_formatChange();
            profile = {"--profile", ProfileExt(f).mid(1)};
        }
        for (const List& l : lists) {
            QComboBox* c = list(w, l.control);
            ASSERT_NE(c, nullptr);
            const int before = c->currentIndex();
            for (int i = 0; i < c->count(); ++i) {
                c->setCurrentIndex(i);
                cli::OutputArguments a;
                QString error;
                ASSERT_TRUE(cli::ParseOutputArguments(
                    profile + QStringList{l.option, c->itemText(i), "a.avi"},
                    w.settings().outputFolder, a, error))
                    << l.option << " " << c->itemText(i).toStdString() << ": "
                    << error.toStdString();
                EXPECT_TRUE(a.settings == w.settings())
                    << "profile " << f << " " << l.option << " " << c->itemText(i).toStdString();
                ++compared;
            }
            c->setCurrentIndex(before);
        }
    }
    EXPECT_GT(compared, 300);
}

// What an entry stands for, one case a kind of entry.
TEST(OutputLists, EntriesStandForValues) {
    auto with = [](auto set) {
        OutputChoices c;
        set(c);
        return SettingsOf(c);
    };
    // The window's first state is the settings' own defaults: every "Keep Original", "Auto"
    // and "Smart Fit" is a value left absent.
    EXPECT_TRUE(SettingsOf(OutputChoices{}) == OutputSettings{});
    EXPECT_EQ(with([](OutputChoices& c) {
                  c.frameSize = {8, "640x480"};
              }).frameSize,
              (Dimensions{640, 480}));
    EXPECT_EQ(with([](OutputChoices& c) { c.frameSize = {0, "Auto"}; }).frameSize, std::nullopt);
    EXPECT_EQ(with([](OutputChoices& c) { c.frameRate = {4, "23.97"}; }).frameRate, 23.97);
    EXPECT_EQ(with([](OutputChoices& c) {
                  c.aspectRatio = {3, "37:20"};
              }).aspectRatio,
              (Dimensions{37, 20}));
    EXPECT_EQ(with([](OutputChoices& c) { c.videoEncoder = {3, "H264"}; }).videoEncoder, "h264");
    EXPECT_EQ(with([](OutputChoices& c) {
                  c.audioChannels = {3, "5.1 Channel Surround"};
              }).audioChannels,
              AudioChannels::Surround);
    EXPECT_EQ(with([](OutputChoices& c) { c.norm = {0, "PAL"}; }).norm, TvNorm::Pal);
    EXPECT_EQ(with([](OutputChoices& c) { c.volume = {8, "0"}; }).volume, 0);
    EXPECT_EQ(with([](OutputChoices& c) { c.videoBitrate = {8, "900"}; }).videoBitrate, 900);
}

// A value left absent keeps the source's and lets the stream be copied; the same value chosen
// is written out and re-encoded.
TEST(OutputLists, AnAbsentValueIsNotTheSourcesValueChosen) {
    TList_item src;
    src.SourcePath = src.ShortName = "/v/clip.mp4";
    src.FrameRateText = "25";
    src.VideoBitrateText = "1500";
    src.AudioBitrateText = "128";
    src.AudioChannels = 2;
    src.AudioCodec = "aac";
    src.VideoCodec = "h264";
    src.Width = 640;
    src.Height = 360;
    BuildContext ctx;
    ctx.names = {&ffpack_default_encoder_name, &ffpack_encoder_available};
    ctx.exists = [](const QString&) { return false; };
    OutputSettings kept;
    kept.toNewFolder = false;
    kept.format = 2;  // mp4, as the source
    auto options = [&](const OutputSettings& s) {
        return BuildOutputOptions(s, src, ctx).optionText.toStdString();
    };
    EXPECT_EQ(options(kept), " -b:v 1500k -b:a 128k -ac 2 -r 25 -c:a copy -c:v copy");

    OutputSettings rate = kept;
    rate.frameRate = 25;
    rate.sampleRate = 48000;
    EXPECT_EQ(options(rate),
              " -b:v 1500k -b:a 128k -ac 2 -ar 48000 -r 25 -c:a aac"
              " -astrict experimental");

    // A value no list offers is taken as it is.
    OutputSettings odd = kept;
    odd.frameRate = 50;
    odd.sampleRate = 32000;
    odd.volume = 128;
    odd.videoBitrate = 777;
    EXPECT_EQ(options(odd),
              " -vol 128 -b:v 777k -b:a 128k -ac 2 -ar 32000 -r 50 -c:a aac"
              " -astrict experimental");
}
