// The lists of the output window, which the command line offers as its values too: their
// entries, how they change with the profile, and what each entry means as an output setting.
#pragma once

#include <QString>
#include <QStringList>

#include "core/output_options.h"

// One list: the selected index and the entry as shown.
struct ListChoice {
    int index = 0;
    QString text;
};

// What the lists hold.
struct OutputChoices {
    bool toNewFolder = true;  // RadioButton2; false = "Original Folder(s)"
    QString outputFolder;     // Edit1
    int format = 0;           // ComboBox_format
    ListChoice frameSize{0, QStringLiteral("Keep Original")};
    ListChoice videoBitrate{0, QStringLiteral("Smart Fit")};
    bool vbr = false;
    ListChoice videoEncoder{0, QStringLiteral("Auto")};
    ListChoice frameRate{0, QStringLiteral("Keep Original")};
    ListChoice aspectRatio{0, QStringLiteral("Auto")};
    ListChoice norm{0, QStringLiteral("Auto")};
    ListChoice audioChannels{0, QStringLiteral("Keep Original")};
    ListChoice audioBitrate{0, QStringLiteral("Smart Fit")};
    ListChoice sampleRate{0, QStringLiteral("Keep Original")};
    ListChoice audioEncoder{0, QStringLiteral("Auto")};
    ListChoice volume{0, QStringLiteral("Keep Original")};
    bool subtitle = true;  // text_check
};

// The settings the chosen entries stand for.
OutputSettings SettingsOf(const OutputChoices& c);

// The entries of every list, index 0 first.
QStringList FormatEntries();
QStringList FrameSizeEntries();  // the standard list
QStringList VideoBitrateEntries();
QStringList FrameRateEntries();  // the standard list
QStringList AspectRatioEntries();
QStringList AudioChannelEntries();
QStringList AudioBitrateEntries();
QStringList SampleRateEntries();
QStringList VolumeEntries();
// The encoder lists before the profile was first changed.
QStringList InitialVideoEncoderEntries();
QStringList InitialAudioEncoderEntries();

// The lists that depend on the output profile, with the index each gets on a change.
struct ProfileLists {
    QStringList videoEncoders;
    QStringList audioEncoders;
    QStringList norms;
    int normIndex = 0;
    QStringList frameRates;
    QStringList frameSizes;
    int frameSizeIndex = 0;
};
ProfileLists ListsForProfile(int format);

// Selects `format` and rebuilds the dependent lists the way the window does on a change.
void ApplyProfileChange(OutputChoices& c, int format);
