// Parsing of the command-line output settings into the output window's settings.
#include "cli/output_settings.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include "layers/template.h"
#include "platform/folders.h"
#include "platform/settings.h"

namespace cli {

namespace {

// Picks `value` from `entries` (exact first, then without regard to case).
bool choose(ListChoice& c, const QStringList& entries, const QString& value) {
    // A case-insensitive match is tried only when no entry equals the value exactly; the loop has
    // no break, so the last such match wins.
    int i = int(entries.indexOf(value));
    if (i < 0) {
        for (int k = 0; k < entries.size(); ++k) {
            if (entries.at(k).compare(value, Qt::CaseInsensitive) == 0) i = k;
        }
    }
    // On failure the choice keeps what it held, and the caller words the error.
    if (i < 0) return false;
    // Stores the entry's own spelling beside its index, not the text the user typed.
    c = {i, entries.at(i)};
    return true;
}

}  // namespace

// Works in three steps: splits the arguments into files and name/value pairs, applies the profile,
// then checks the other values against that profile's lists. Thus "--size S --profile mp4" and
// "--profile mp4 --size S" mean the same. After a false return `out` may be half filled and its
// settings are not derived, so callers must not use it.
bool ParseOutputArguments(const QStringList& args, const QString& defaultFolder,
                          OutputArguments& out, QString& error) {
    out = OutputArguments{};
    out.choices.outputFolder = defaultFolder;

    // Name/value pairs first, so the profile can be applied before the lists that hang on it.
    QList<QPair<QString, QString>> pairs;
    // A name added to either list also needs a branch in the second loop over the pairs, or it
    // ends there as an unknown option.
    const QStringList flags = {"--vbr", "--no-subtitle", "--original-folder"};
    const QStringList valued = {"--profile",  "--size",   "--vbitrate",   "--vencoder", "--fps",
                                "--aspect",   "--norm",   "--channels",   "--abitrate", "--rate",
                                "--aencoder", "--volume", "--output-dir", "--template"};
    for (int i = 0; i < args.size(); ++i) {
        QString a = args.at(i);
        if (a == "--") {
            out.files << args.mid(i + 1);
            break;
        }
        // Files and options may be mixed in any order; a lone "-" counts as a file.
        if (!a.startsWith("-") || a == "-") {
            out.files << a;
            continue;
        }
        QString value;
        const int eq = a.indexOf('=');
        // Only the first "=" splits, so "--output-dir=a=b" gives the name --output-dir and the
        // value a=b.
        if (eq > 0) {
            value = a.mid(eq + 1);
            a = a.left(eq);
        }
        if (!flags.contains(a) && !valued.contains(a)) {
            error = a + ": unknown option";
            return false;
        }
        // The test is on the "=", not on an empty value: "--template=" keeps its empty value and
        // is refused later, instead of swallowing the next argument. Without "=" the next argument
        // is taken whatever it looks like, even one that starts with a dash.
        if (eq < 0 && !flags.contains(a)) {
            if (i + 1 >= args.size()) {
                error = a + ": missing value";
                return false;
            }
            value = args.at(++i);
        }
        pairs.append({a, value});
    }

    OutputChoices& s = out.choices;
    for (const auto& [name, value] : pairs) {
        if (name != "--profile") continue;
        int format = -1;
        for (int f = 0; f < 12; ++f) {
            // mid(1) drops the extension's first character before the comparison. Only the typed
            // value is lowered, so "MP4" is looked up as "mp4". The loop bound has to follow the
            // number of profiles.
            if (ProfileExt(f).mid(1) == value.toLower()) format = f;
        }
        if (format < 0) {
            error = "--profile: unknown profile \"" + EchoedValue(value) + "\"";
            return false;
        }
        // Naming the profile already in force changes nothing, so the starting choices stay.
        if (format != s.format) ApplyProfileChange(s, format);
    }

    // Fetched after the profile loop, since the lists depend on the final format.
    const ProfileLists lists = ListsForProfile(s.format);
    // Until the profile changes, the encoder lists are the window's first ones.
    const bool changed = s.format != 0;
    const QStringList videoEncoders = changed ? lists.videoEncoders : InitialVideoEncoderEntries();
    const QStringList audioEncoders = changed ? lists.audioEncoders : InitialAudioEncoderEntries();
    const QStringList frameSizes = changed ? lists.frameSizes : FrameSizeEntries();
    const QStringList frameRates = changed ? lists.frameRates : FrameRateEntries();
    const QStringList norms = lists.norms;  // the first list is the first profile's

    // Pairs are applied in the order given, so a repeated option overrides the earlier one. The
    // same holds for --output-dir and --original-folder: the later of the two decides where
    // outputs go.
    for (const auto& [name, value] : pairs) {
        bool ok = true;
        if (name == "--profile") {
            continue;
        } else if (name == "--size") {
            ok = choose(s.frameSize, frameSizes, value);
        } else if (name == "--vbitrate") {
            ok = choose(s.videoBitrate, VideoBitrateEntries(), value);
        } else if (name == "--vbr") {
            s.vbr = true;
        } else if (name == "--vencoder") {
            ok = choose(s.videoEncoder, videoEncoders, value);
        } else if (name == "--fps") {
            ok = choose(s.frameRate, frameRates, value);
        } else if (name == "--aspect") {
            ok = choose(s.aspectRatio, AspectRatioEntries(), value);
        } else if (name == "--norm") {
            ok = choose(s.norm, norms, value);
        } else if (name == "--channels") {
            ok = choose(s.audioChannels, AudioChannelEntries(), value);
        } else if (name == "--abitrate") {
            ok = choose(s.audioBitrate, AudioBitrateEntries(), value);
        } else if (name == "--rate") {
            ok = choose(s.sampleRate, SampleRateEntries(), value);
        } else if (name == "--aencoder") {
            ok = choose(s.audioEncoder, audioEncoders, value);
        } else if (name == "--volume") {
            ok = choose(s.volume, VolumeEntries(), value);
        } else if (name == "--no-subtitle") {
            s.subtitle = false;
        } else if (name == "--output-dir") {
            if (value.isEmpty()) {
                error = "--output-dir: empty folder";
                return false;
            }
            // Giving a folder also selects it; without this flag the choice could stay on the
            // original folder.
            s.toNewFolder = true;
            s.outputFolder = QDir::fromNativeSeparators(value);
        } else if (name == "--original-folder") {
            s.toNewFolder = false;
        } else if (name == "--template") {
            if (value.isEmpty()) {
                error = "--template: empty file name";
                return false;
            }
            out.templatePath = value;
        } else {
            error = EchoedValue(name) + ": unknown option";
            return false;
        }
        // Shared by the branches that pick from a list; the branches with other checks return with
        // their own message.
        if (!ok) {
            error = name + ": \"" + EchoedValue(value) +
                    "\" is not one of the entries for this profile";
            return false;
        }
    }
    // Checked last, so a wrong option is reported before a missing file.
    if (out.files.isEmpty()) {
        error = "no input files";
        return false;
    }
    // Derived once, from the final choices; a choice changed after this line would not reach the
    // settings.
    out.settings = SettingsOf(out.choices);
    return true;
}

QString DefaultOutputFolder() {
    const QString program = platform::ProgramFolder();
    // Made as the window's first start makes it, so outputs land in the user's OutputVideo
    // and never in the program folder, which an installed copy does not let users write.
    const QString data = platform::DataFolder(program);
    // The default folder is only the fallback for a missing OutputDIR entry. RunOptions hands the
    // result to ParseOutputArguments, where --output-dir can replace it.
    return platform::SetupIni(data).readString(platform::kSetupSection, "OutputDIR",
                                               platform::DefaultOutputDir(data, program));
}

// Cuts the brackets off a one-element JSON array: C:\v gives ["C:\\v"] and so "C:\\v", quotes
// included. The result is a QString, so callers convert it to UTF-8 when they print.
QString JsonString(const QString& s) {
    QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

}  // namespace cli
