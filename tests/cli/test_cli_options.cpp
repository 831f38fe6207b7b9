// The command line's output settings and the options it prints for real clips.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/commands.h"
#include "cli/output_settings.h"
#include "support/fixtures.h"

using namespace testing_support;

// With no options given, the settings must match the window's own: the frame size is compared with
// a fresh OutputChoices rather than a literal, so a changed default there needs no edit here. The
// "/out" argument is the folder used when --output-dir is absent.
TEST(CliOutputSettings, DefaultsAreTheWindowsDefaults) {
    cli::OutputArguments a;
    QString error;
    ASSERT_TRUE(cli::ParseOutputArguments({"a.mp4"}, "/out", a, error)) << error.toStdString();
    const OutputChoices d;
    EXPECT_EQ(a.settings.format, 0);
    EXPECT_TRUE(a.settings.toNewFolder);
    EXPECT_EQ(a.settings.outputFolder, "/out");
    EXPECT_EQ(a.choices.frameSize.text, d.frameSize.text);
    EXPECT_EQ(a.choices.videoEncoder.text, "Auto");
    EXPECT_TRUE(a.settings.subtitle);
    EXPECT_FALSE(a.settings.vbr);
    EXPECT_EQ(a.files, QStringList{"a.mp4"});
}

// Mixes the forms the parser takes: a value after a space, a value after "=" (--vbitrate=900),
// bare switches, and file names left over at the end in their given order.
TEST(CliOutputSettings, ValuesAreListEntries) {
    cli::OutputArguments a;
    QString error;
    ASSERT_TRUE(cli::ParseOutputArguments({"--size",        "640x480",    "--vbitrate=900",
                                           "--vencoder",    "h264",       "--profile",
                                           "mp4",           "--fps",      "29.97",
                                           "--aspect",      "16:9",       "--channels",
                                           "Mono",          "--abitrate", "96",
                                           "--rate",        "44100",      "--aencoder",
                                           "AAC",           "--volume",   "150",
                                           "--no-subtitle", "--vbr",      "--original-folder",
                                           "--template",    "t.json",     "x.avi",
                                           "y.avi"},
                                          "/out", a, error))
        << error.toStdString();
    const OutputChoices& c = a.choices;
    const OutputSettings& s = a.settings;
    // Indices are zero-based places in a list: mp4 is 2, while the default 0 is the profile whose
    // outputs end in .avi. Reordering a list breaks these numbers.
    EXPECT_EQ(s.format, 2);
    EXPECT_EQ(c.frameSize.index, 8);
    EXPECT_EQ(c.videoBitrate.text, "900");
    EXPECT_EQ(c.videoEncoder.index, 2);
    // The argument was "h264": matching ignores case here, and the list's spelling replaces the
    // typed one.
    EXPECT_EQ(c.videoEncoder.text, "H264");  // as the list shows it
    EXPECT_EQ(c.frameRate.text, "29.97");
    EXPECT_EQ(c.aspectRatio.index, 2);
    EXPECT_EQ(c.audioChannels.index, 1);
    EXPECT_EQ(c.audioBitrate.text, "96");
    EXPECT_EQ(c.sampleRate.text, "44100");
    EXPECT_EQ(c.audioEncoder.index, 1);
    EXPECT_EQ(c.volume.index, 5);
    EXPECT_FALSE(s.subtitle);
    EXPECT_TRUE(s.vbr);
    EXPECT_FALSE(s.toNewFolder);
    EXPECT_EQ(a.templatePath, "t.json");
    EXPECT_EQ(a.files, (QStringList{"x.avi", "y.avi"}));

    // Parses into the same `a` again, so what the earlier call left in it must not show through;
    // --output-dir also wins over the "/out" argument.
    ASSERT_TRUE(cli::ParseOutputArguments(
        {"--profile", "dvd", "--norm", "PAL", "--output-dir", "/elsewhere", "z.avi"}, "/out", a,
        error));
    EXPECT_EQ(a.choices.norm.index, 0);
    EXPECT_EQ(a.settings.outputFolder, "/elsewhere");
    // No --size is given, so 176x144 has to come from the 3gp profile and not from the 640x480
    // parsed first.
    ASSERT_TRUE(cli::ParseOutputArguments({"--profile", "3gp", "z.avi"}, "/out", a, error));
    EXPECT_EQ(a.choices.frameSize.text, "176x144");
}

TEST(CliOutputSettings, RefusesWhatTheWindowCannotHold) {
    // Whether a value is allowed depends on the profile: 640x480 passes with mp4 in the test above
    // but is refused with 3gp. The last two rows cover an option at the end with no value, and a
    // switch with no input file.
    const QStringList bad[] = {
        {"--profile", "webm", "a.avi"},
        {"--size", "641x480", "a.avi"},
        {"--profile", "3gp", "--size", "640x480", "a.avi"},  // not in the 3GP list
        {"--profile", "vcd", "--fps", "25", "a.avi"},
        {"--vencoder", "WMV2", "a.avi"},
        {"--norm", "SECAM", "a.avi"},
        {"--volume", "300", "a.avi"},
        {"--frobnicate", "a.avi"},
        {"a.avi", "--size"},
        {"--vbr"},
    };
    // Both objects are new for each row, so a message from one refusal cannot satisfy the check
    // for the next.
    for (const QStringList& args : bad) {
        cli::OutputArguments a;
        QString error;
        EXPECT_FALSE(cli::ParseOutputArguments(args, "/out", a, error))
            << args.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(CliOptions, PrintsOneLinePerFileAndWritesNothing) {
    const QString withSound = MakeTestClip("talk.mp4", 320, 240, 1.0, true);
    const QString silent = MakeTestClip("quiet.avi", 320, 240, 1.0, false);
    ASSERT_FALSE(withSound.isEmpty());
    ASSERT_FALSE(silent.isEmpty());
    // The name looks like a video, so the argument parser accepts it and the failure comes only
    // when the content is read.
    const QString broken = TempDir() + "/broken.mp4";
    {
        // The block ends the QFile's life, which closes it and puts the text on disk before
        // RunOptions opens the path.
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a video at all");
    }
    const QString outDir = TempDir() + "/cli-out";
    testing::internal::CaptureStdout();
    const int status = cli::RunOptions({"--profile", "mp4", "--size", "640x480", "--output-dir",
                                        outDir, withSound, silent, broken});
    const QString text = QString::fromStdString(testing::internal::GetCapturedStdout());
    // Status 1 means a file failed while the arguments were good; bad arguments give 2.
    EXPECT_EQ(status, 1);  // the broken file was refused
    // The text after the last newline is empty and would count as a fourth line if kept.
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    const QJsonObject a = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    EXPECT_EQ(a["input"].toString(), withSound);
    EXPECT_EQ(a["output"].toString(), outDir + "/talk_(new).mp4");
    // Either filter is right: the clip is already 320x240, so padding to 320:240 adds no bars, and
    // both end at 640x480.
    EXPECT_TRUE(a["options"].toString().contains("-vf \"pad=320:240:0:0:black,scale=640:480\"") ||
                a["options"].toString().contains("-vf \"scale=640:480\""))
        << a["options"].toString().toStdString();
    const QJsonObject b = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(b["output"].toString(), outDir + "/quiet_(new).mp4");
    // The silent clip takes its picture from the first ffmpeg input and its sound from a second
    // one, hence -map 1:0.
    EXPECT_TRUE(b["options"].toString().endsWith("-map 0:0 -map 1:0"));
    EXPECT_FALSE(b["options"].toString().contains("-c:a copy"));
    const QJsonObject c = QJsonDocument::fromJson(lines[2].toUtf8()).object();
    EXPECT_EQ(c["input"].toString(), broken);
    EXPECT_TRUE(c.contains("error"));
    // Even the output folder must not appear, since options only reports what a burn would use.
    EXPECT_FALSE(QFile::exists(outDir));
}

// Nothing is written between the two files, so a look at the disk cannot reveal the clash: the
// names already given out in this run have to be counted as taken.
TEST(CliOptions, TwoFilesOfTheSameNameGetTwoOutputs) {
    const QString first = MakeTestClip("same.mp4", 160, 120, 0.5, true);
    // QFile::copy does not create folders, so the target's folder has to exist first.
    QDir().mkpath(TempDir() + "/other");
    const QString second = TempDir() + "/other/same.mp4";
    ASSERT_TRUE(QFile::copy(first, second));
    const QString outDir = TempDir() + "/same-out";
    testing::internal::CaptureStdout();
    EXPECT_EQ(cli::RunOptions({"--output-dir", outDir, first, second}), 0);
    const QStringList lines = QString::fromStdString(testing::internal::GetCapturedStdout())
                                  .split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(lines[0].toUtf8()).object()["output"].toString(),
              outDir + "/same_(new).avi");
    EXPECT_EQ(QJsonDocument::fromJson(lines[1].toUtf8()).object()["output"].toString(),
              outDir + "/same_(new_1).avi");
}

// One value missing from its list and one template that cannot be opened: both stop the run with
// 2, not the 1 of a failed input.
TEST(CliOptions, BadArgumentsExitTwo) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(cli::RunOptions({"--size", "9x9", "a.avi"}), 2);
    EXPECT_EQ(cli::RunOptions({"--template", "/nonexistent/t.json", "a.avi"}), 2);
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
}

TEST(CliOptions, ANewUsersOutputsGoToTheDataFolderItMakes) {
    const QString clip = MakeTestClip("first-run.mp4", 160, 120, 0.5, true);
    const QString home = MakeFolder("fresh-home");
    // Runs the real program as a child process, so the changed HOME and XDG folders apply to it
    // alone and not to the other tests.
    const CliResult fresh = RunProgram(BuildDir() + "stampora-cli", {"options", clip}, {},
                                       {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                        "XDG_DATA_HOME=" + home + "/.local/share"});
    ASSERT_EQ(fresh.status, 0) << fresh.err.toStdString();
    const QString data = home + "/Documents/Tirelcraft Digital Studio/Tirel Stampora Pro/";
    // One input gives one line, so the whole output parses as a single JSON document.
    EXPECT_EQ(QJsonDocument::fromJson(fresh.out).object()["output"].toString(),
              data + "OutputVideo/first-run_(new).avi");
    // Unlike a folder named with --output-dir, the default data folders are made even when only
    // options are printed.
    EXPECT_TRUE(QFileInfo(data + "OutputVideo").isDir());
    EXPECT_TRUE(QFileInfo(data + "OutputPicture").isDir());
}
