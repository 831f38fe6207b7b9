// The "Output Process" window.
#include "output/output_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QThread>
#include <utility>

#include "core/activity_log.h"
#include "core/app_state.h"
#include "core/batch_service.h"
#include "core/output_lists.h"
#include "output/output_log.h"
#include "platform/settings.h"
#include "platform/shell.h"
#include "ui/skin/form_style.h"

namespace {

// Collects the output choices, turns them and the video list into batch jobs, and shows the run's
// progress until it ends. Showing the window resets it once per opening; Start keeps the settings,
// builds the jobs and hands them to the batch service, whose started signal switches the window to
// its running state. Pause, resume and the stop question share one encoder and one clock that adds
// up the running stretches. Every close goes through reject, which first asks FormCloseQuery and
// then lets FormClose clean up. The flags stopRequested_, queueStopped_, paused_ and settingsKept_
// carry the state between these steps.
const QString kOutputDir = QStringLiteral("OutputDIR");
const QString kAppTitle = QStringLiteral("Stampora Pro");

QComboBox* makeList(QWidget* parent, const QStringList& entries, int x, int y, int w = 106) {
    auto* c = new form_look::ListBox(parent);
    c->addItems(entries);
    c->setGeometry(x, y, w, 24);
    c->setMaxVisibleItems(14);
    return c;
}

// One setting of the video or audio group: its caption and its list, in the group's left or
// right column and the given row. The columns are sized for the longest caption and for
// "Keep Original" in the lists.
QComboBox* setting(QWidget* group, const QString& caption, const QStringList& entries, int column,
                   int row) {
    // Rows are 32 pixels apart, starting at 22: row 2 is at 22 + 2 * 32 = 86. In the left column
    // the caption runs from 8 to 114, where the list begins; in the right one from 222 to 314.
    // Changing a width means moving the list with it.
    const int y = 22 + row * 32;
    form_look::Caption(caption, group, column == 0 ? 8 : 222, y + 2, column == 0 ? 106 : 92);
    return makeList(group, entries, column == 0 ? 114 : 314, y);
}

// Replaces the entries and selects one. The selection changes from code, which does not emit
// activated, so refilling the format-dependent lists cannot start another format change.
void refill(QComboBox* c, const QStringList& entries, int index) {
    c->clear();
    c->addItems(entries);
    c->setCurrentIndex(index);
}

// Index and text are both passed on, because in an editable list the text may be one typed by hand
// that the index does not tell.
ListChoice choice(const QComboBox* c) { return {c->currentIndex(), c->currentText()}; }

// An entry kept in Setup.ini as the list shows it, so a list whose entries change between
// versions or machines (the encoders found) finds it by its text or keeps its default.
void restoreEntry(QComboBox* c, const QString& text) {
    // Empty is what FormCreate passes when the key is not in the setup file; the list then keeps
    // its present choice.
    if (text.isEmpty()) return;
    if (c->isEditable()) {
        // An editable list takes the text even when no entry matches it.
        c->setCurrentText(text);
    } else if (const int at = c->findText(text); at >= 0) {
        c->setCurrentIndex(at);
    }
}

}  // namespace

TOutPut_form::TOutPut_form(AppState& state, platform::Dialogs& dialogs, QWidget* parent)
    : skin::SkinDialog(QStringLiteral("Output Process"), 444, 650, parent),
      state_(state),
      dialogs_(dialogs) {
    using form_look::Caption;
    setStyleSheet(form_look::FormStyleSheet());

    Caption(QStringLiteral("Output Format :"), this, 16, 14, 100);
    ComboBox_format = makeList(this, FormatEntries(), 118, 12, 310);

    auto* video = new QGroupBox(QStringLiteral("Video"), this);
    video->setGeometry(8, 44, 428, 154);
    cboFrameSize = setting(video, QStringLiteral("Resolution:"), FrameSizeEntries(), 0, 0);
    VideoBitrate =
        setting(video, QStringLiteral("Bit Rate(Quality):"), VideoBitrateEntries(), 0, 1);
    // Fills the free place in row 2 of the left column, at y 86, lined up with the lists above it.
    VBR_CHECK = new QCheckBox(QStringLiteral("VBR"), video);
    VBR_CHECK->setGeometry(114, 86, 80, 22);
    Video_Encoder = setting(video, QStringLiteral("Encoder:"), InitialVideoEncoderEntries(), 1, 0);
    grpFrameRate = setting(video, QStringLiteral("Frame Rate:"), FrameRateEntries(), 1, 1);
    grpAspectRatio = setting(video, QStringLiteral("Aspect Ratio:"), AspectRatioEntries(), 1, 2);
    // A filled combo box starts on its first entry, so the format list stands at 0 here and the
    // norms of profile 0 match it.
    Norm = setting(video, QStringLiteral("Norm:"), ListsForProfile(0).norms, 1, 3);

    auto* audio = new QGroupBox(QStringLiteral("Audio"), this);
    audio->setGeometry(8, 204, 428, 122);
    grpAudioChannels = setting(audio, QStringLiteral("Channels:"), AudioChannelEntries(), 0, 0);
    Audio_SampleRate =
        setting(audio, QStringLiteral("Sample Rate(Hz):"), SampleRateEntries(), 0, 1);
    AudioVolume = setting(audio, QStringLiteral("Volume:"), VolumeEntries(), 0, 2);
    AudioBitrate = setting(audio, QStringLiteral("Bit Rate(Kbps):"), AudioBitrateEntries(), 1, 0);
    Audio_Encoder = setting(audio, QStringLiteral("Encoder:"), InitialAudioEncoderEntries(), 1, 1);
    text_check = new QCheckBox(QStringLiteral("Subtitle (if have subtitle)"), audio);
    text_check->setGeometry(222, 88, 198, 22);
    text_check->setChecked(true);

    auto* folder = new QGroupBox(QStringLiteral("Output Folder"), this);
    folder->setGeometry(8, 332, 428, 84);
    RadioButton1 = new QRadioButton(QStringLiteral("Original Folder(s)"), folder);
    RadioButton1->setGeometry(10, 22, 160, 22);
    RadioButton2 = new QRadioButton(QStringLiteral("To New Folder"), folder);
    RadioButton2->setGeometry(190, 22, 160, 22);
    RadioButton2->setChecked(true);
    Edit1 = new QLineEdit(folder);
    Edit1->setGeometry(10, 50, 364, 24);
    openfolderbutton = new skin::ImageButton(skin::Glyph::Browse, QString(), folder);
    openfolderbutton->setGeometry(384, 48, 36, 28);
    openfolderbutton->setToolTip(QStringLiteral("Choose the output folder"));

    // A copy of every video for each recipient of a list.
    CopiesCheck = new QCheckBox(QStringLiteral("One copy for each row of..."), this);
    CopiesCheck->setGeometry(16, 422, 190, 24);
    CopiesEdit = new QLineEdit(this);
    CopiesEdit->setGeometry(208, 422, 176, 24);
    CopiesEdit->setPlaceholderText(QStringLiteral("people.csv"));
    CopiesEdit->setToolTip(QStringLiteral(
        "A CSV file with a header row: the text fields {recipient.COLUMN} read each row, "
        "{copy} a code of each copy's own; manifest.jsonl beside the outputs lists them"));
    copiesButton = new skin::ImageButton(skin::Glyph::Browse, QString(), this);
    copiesButton->setGeometry(392, 420, 36, 28);
    copiesButton->setToolTip(QStringLiteral("Choose the list of recipients"));
    CopiesCount = Caption(QString(), this, 16, 448, 412);

    Label20 = Caption(QStringLiteral("Current Clip [1/1]:"), this, 16, 476, 412);
    Caption(QStringLiteral("Current Progress:"), this, 16, 502, 104);
    Gauge = new QProgressBar(this);
    Gauge->setGeometry(122, 502, 306, 18);
    Caption(QStringLiteral("Total Progress:"), this, 16, 526, 104);
    Main_Gauge = new QProgressBar(this);
    Main_Gauge->setGeometry(122, 526, 306, 18);
    // The range 0..100 lets percentages be set directly; Timer1Timer also reads the maximum back
    // as the base for the remaining time.
    for (QProgressBar* g : {Gauge, Main_Gauge}) {
        g->setRange(0, 100);
        SetGauge(g, 0);
    }
    // The elapsed clock only feeds the tray hint; it is not shown.
    elapsedCaption_ = Caption(QStringLiteral("Elapsed time:"), this, 16, 550, 90);
    Label16 = Caption(QStringLiteral("00:00:00"), this, 106, 550, 70);
    slashLabel_ = Caption(QStringLiteral("/"), this, 176, 550, 10);
    for (QWidget* w : {static_cast<QWidget*>(elapsedCaption_), static_cast<QWidget*>(Label16),
                       static_cast<QWidget*>(slashLabel_)})
        w->hide();
    Caption(QStringLiteral("Remaining time:"), this, 16, 550, 104);
    Label19 = Caption(QStringLiteral("00:00:00"), this, 122, 550, 100);

    back_button = new skin::ImageButton(skin::Glyph::Tray, QStringLiteral("To Tray"), this);
    back_button->setGeometry(16, 582, 100, 52);
    back_button->setEnabled(false);
    log_button = new skin::ImageButton(skin::Glyph::Info, QStringLiteral("Log"), this);
    log_button->setGeometry(348, 548, 80, 24);
    log_button->setToolTip(QStringLiteral("The activity log of the conversions"));
    run_button = new skin::ImageButton(skin::Glyph::Run, QStringLiteral("Start"), this, true);
    run_button->setGeometry(162, 576, 120, 62);
    // Start and Pause lie on the same spot, so one must be hidden whenever the other is shown.
    // Start also serves as the resume button.
    pause = new skin::ImageButton(skin::Glyph::Pause, QStringLiteral("Pause"), this, true);
    pause->setGeometry(162, 576, 120, 62);
    pause->hide();
    VynButton2 = new skin::ImageButton(skin::Glyph::Stop, QStringLiteral("Stop"), this);
    VynButton2->setGeometry(328, 582, 100, 52);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);

    // activated comes only from a choice by the user. Code that sets the format, as FormCreate
    // does, has to call ComboBox_formatChange itself.
    connect(ComboBox_format, &QComboBox::activated, this, [this] { ComboBox_formatChange(); });
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
    connect(VBR_CHECK, &QCheckBox::toggled, this, [this] { VBR_CHECKClick(); });
    connect(openfolderbutton, &QAbstractButton::clicked, this, [this] { openfolderbuttonClick(); });
    connect(run_button, &QAbstractButton::clicked, this, [this] { run_buttonClick(); });
    connect(pause, &QAbstractButton::clicked, this, [this] { pauseClick(); });
    connect(VynButton2, &QAbstractButton::clicked, this, [this] { VynButton2Click(); });
    connect(back_button, &QAbstractButton::clicked, this, [this] { back_buttonClick(); });
    connect(log_button, &QAbstractButton::clicked, this, [this] { LogButtonClick(); });
    connect(copiesButton, &QAbstractButton::clicked, this, [this] { copiesButtonClick(); });
    // The count is refreshed when the box is ticked or cleared and when editing of the path ends,
    // not at each key, since each refresh reads the recipients file.
    connect(CopiesCheck, &QCheckBox::toggled, this, [this] { updateCopies(); });
    connect(CopiesEdit, &QLineEdit::editingFinished, this, [this] { updateCopies(); });
    // Held in a replaceable function, which LogButtonClick tests before calling.
    OpenLog = [](const QString& path) { platform::ShellOpen(path); };
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    // QObject pointers, because Timer1 is no widget.
    const std::pair<QObject*, const char*> named[] = {{RadioButton1, "RadioButton1"},
                                                      {RadioButton2, "RadioButton2"},
                                                      {Edit1, "Edit1"},
                                                      {openfolderbutton, "openfolderbutton"},
                                                      {ComboBox_format, "ComboBox_format"},
                                                      {cboFrameSize, "cboFrameSize"},
                                                      {VideoBitrate, "VideoBitrate"},
                                                      {VBR_CHECK, "VBR_CHECK"},
                                                      {Video_Encoder, "Video_Encoder"},
                                                      {grpFrameRate, "grpFrameRate"},
                                                      {grpAspectRatio, "grpAspectRatio"},
                                                      {Norm, "Norm"},
                                                      {grpAudioChannels, "grpAudioChannels"},
                                                      {AudioBitrate, "AudioBitrate"},
                                                      {Audio_SampleRate, "Audio_SampleRate"},
                                                      {Audio_Encoder, "Audio_Encoder"},
                                                      {AudioVolume, "AudioVolume"},
                                                      {text_check, "text_check"},
                                                      {CopiesCheck, "CopiesCheck"},
                                                      {CopiesEdit, "CopiesEdit"},
                                                      {copiesButton, "copiesButton"},
                                                      {CopiesCount, "CopiesCount"},
                                                      {Label20, "Label20"},
                                                      {Gauge, "Gauge"},
                                                      {Main_Gauge, "Main_Gauge"},
                                                      {Label16, "Label16"},
                                                      {Label19, "Label19"},
                                                      {run_button, "run_button"},
                                                      {pause, "pause"},
                                                      {VynButton2, "VynButton2"},
                                                      {back_button, "back_button"},
                                                      {log_button, "log_button"},
                                                      {Timer1, "Timer1"}};
    for (const auto& [control, name] : named) control->setObjectName(QLatin1String(name));

    // Comes last, since it reads the stored settings into the controls made above.
    FormCreate();
}

TOutPut_form::~TOutPut_form() = default;

// The format is replaced by ready text, such as "42 %", so the value and the text must be set
// together. Calling setValue alone would leave the old number on the bar.
void TOutPut_form::SetGauge(QProgressBar* gauge, int value) {
    gauge->setValue(value);
    gauge->setFormat(QString::number(value) + " %");
}

// Takes a snapshot of the controls at the moment of the call. Edit1 is part of it, so the result
// depends on what the folder box shows just then.
OutputSettings TOutPut_form::settings() const {
    OutputChoices s;
    s.toNewFolder = RadioButton2->isChecked();
    s.outputFolder = Edit1->text();
    s.format = ComboBox_format->currentIndex();
    s.frameSize = choice(cboFrameSize);
    s.videoBitrate = choice(VideoBitrate);
    s.vbr = VBR_CHECK->isChecked();
    s.videoEncoder = choice(Video_Encoder);
    s.frameRate = choice(grpFrameRate);
    s.aspectRatio = choice(grpAspectRatio);
    s.norm = choice(Norm);
    s.audioChannels = choice(grpAudioChannels);
    s.audioBitrate = choice(AudioBitrate);
    s.sampleRate = choice(Audio_SampleRate);
    s.audioEncoder = choice(Audio_Encoder);
    s.volume = choice(AudioVolume);
    s.subtitle = text_check->isChecked();
    return SettingsOf(s);
}

// Pairs each setup key with its list. FormCreate reads and KeepSettings writes through this one
// table, so the keys cannot drift apart, and a list added here is both stored and restored.
std::vector<std::pair<QString, QComboBox*>> TOutPut_form::keptLists() const {
    // The profile first: restoring it fills the lists that depend on it.
    return {{QStringLiteral("OutputFormat"), ComboBox_format},
            {QStringLiteral("OutputResolution"), cboFrameSize},
            {QStringLiteral("OutputVideoBitrate"), VideoBitrate},
            {QStringLiteral("OutputVideoEncoder"), Video_Encoder},
            {QStringLiteral("OutputFrameRate"), grpFrameRate},
            {QStringLiteral("OutputAspectRatio"), grpAspectRatio},
            {QStringLiteral("OutputNorm"), Norm},
            {QStringLiteral("OutputChannels"), grpAudioChannels},
            {QStringLiteral("OutputAudioBitrate"), AudioBitrate},
            {QStringLiteral("OutputSampleRate"), Audio_SampleRate},
            {QStringLiteral("OutputAudioEncoder"), Audio_Encoder},
            {QStringLiteral("OutputVolume"), AudioVolume}};
}

// Restores the stored choices over the defaults set by the constructor. A missing key leaves a
// list as it is.
void TOutPut_form::FormCreate() {
    const platform::IniFile ini = platform::SetupIni(state_.DataFolder);
    const QString& setup = platform::kSetupSection;
    Edit1->setText(ini.readString(
        setup, kOutputDir, platform::DefaultOutputDir(state_.DataFolder, state_.ProgramFolder)));
    for (const auto& [key, list] : keptLists()) {
        const int before = list->currentIndex();
        restoreEntry(list, ini.readString(setup, key, QString()));
        // Restoring the format does not emit activated, so the dependent lists are refilled by
        // hand. This must happen before their own entries are restored in the following rounds, or
        // the refill would overwrite them.
        if (list == ComboBox_format && list->currentIndex() != before) ComboBox_formatChange();
    }
    VBR_CHECK->setChecked(ini.readInteger(setup, QStringLiteral("OutputVBR"), 0) != 0);
    text_check->setChecked(ini.readInteger(setup, QStringLiteral("OutputSubtitle"), 1) != 0);
    // A missing key reads as 1, which selects the new folder; only a stored 0 selects the original
    // folders.
    const bool original = ini.readInteger(setup, QStringLiteral("OutputToNewFolder"), 1) == 0;
    RadioButton1->setChecked(original);
    RadioButton2->setChecked(!original);
    // toggled is not emitted when the stored VBR value equals the present one, so the bit rate
    // list is brought in line here in any case.
    VBR_CHECKClick();
}

// Runs at the start of a run, or at closing if no run was started. settingsKept_ stops the second
// write, which would store the folder that the run has put in Edit1 instead of the one the user
// entered.
void TOutPut_form::KeepSettings() {
    const platform::IniFile ini = platform::SetupIni(state_.DataFolder);
    const QString& setup = platform::kSetupSection;
    // Stored by text, not by index, to match restoreEntry.
    for (const auto& [key, list] : keptLists()) ini.writeString(setup, key, list->currentText());
    ini.writeInteger(setup, QStringLiteral("OutputVBR"), VBR_CHECK->isChecked() ? 1 : 0);
    ini.writeInteger(setup, QStringLiteral("OutputSubtitle"), text_check->isChecked() ? 1 : 0);
    ini.writeInteger(setup, QStringLiteral("OutputToNewFolder"), RadioButton2->isChecked() ? 1 : 0);
    // The folder as the user typed it; a run shows the folder it made in its place.
    if (!Edit1->text().isEmpty()) ini.writeString(setup, kOutputDir, Edit1->text());
    settingsKept_ = true;
}

void TOutPut_form::showEvent(QShowEvent* e) {
    skin::SkinDialog::showEvent(e);
    FormActivate();
}

// Puts the window in its starting state once per opening. OutputWindowActive stays true until
// FormClose, so showing the window again while it is open, for example during a run, does not wipe
// the gauges, the clock or the stop flags.
void TOutPut_form::FormActivate() {
    if (OutputWindowActive) return;
    OutputWindowActive = true;
    stopRequested_ = false;
    queueStopped_ = false;
    paused_ = false;
    settingsKept_ = false;
    Label20->setText("Current Clip [1/" + QString::number(state_.VideoList.size()) + "]: ");
    // An invalid clock_ means not running; with clockBefore_ at 0 the next start counts from zero.
    clock_.invalidate();
    clockBefore_ = 0;
    RemainingClock = 0;
    Label16->setText(FormatClock(0));
    Label19->setText(FormatClock(0));
    SetGauge(Gauge, 0);
    SetGauge(Main_Gauge, 0);
    Timer1->stop();
    run_button->show();
    pause->hide();
    back_button->setEnabled(false);
    // Undoes the lock that runStarted put on the controls in an earlier run.
    setSettingsEnabled(true);
    VBR_CHECK->setToolTip(QStringLiteral(
        "What is VBR:\nVariable bitrate spends more bits on complex scenes and fewer on simple "
        "ones, while constant bitrate (CBR) spends the same amount every second.\n"
        "Advantages: better quality for the same file size, and a smaller file for the same "
        "quality.\nDisadvantages: the file size cannot be known in advance, and some old "
        "players and devices handle it poorly."));
    VBR_CHECK->setToolTipDuration(5000);
    updateCopies();
}

// Locks or unlocks the settings around a run. Unlocking does not simply enable everything:
// controls that depend on another choice also need that choice.
void TOutPut_form::setSettingsEnabled(bool on) {
    RadioButton1->setEnabled(on);
    RadioButton2->setEnabled(on);
    // With on true and the original folders selected this is false, so the folder box and its
    // button stay disabled.
    const bool folder = on && RadioButton2->isChecked();
    Edit1->setEnabled(folder);
    openfolderbutton->setEnabled(folder);
    for (QComboBox* c :
         {ComboBox_format, cboFrameSize, Video_Encoder, grpFrameRate, grpAspectRatio, Norm,
          grpAudioChannels, AudioBitrate, Audio_Encoder, Audio_SampleRate, AudioVolume})
        c->setEnabled(on);
    // Same rule as VBR_CHECKClick: a bit rate can be picked only while VBR is off.
    VideoBitrate->setEnabled(on && !VBR_CHECK->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(CopiesCheck), static_cast<QWidget*>(CopiesEdit),
                       static_cast<QWidget*>(copiesButton)})
        w->setEnabled(on);
}

void TOutPut_form::copiesButtonClick() {
    const QStringList chosen =
        dialogs_.openFiles(this, QStringLiteral("Recipients"),
                           QStringLiteral("CSV files (*.csv);;All files (*)"), 0, false);
    if (chosen.isEmpty()) return;
    CopiesEdit->setText(chosen.front());
    // Ticking the box calls updateCopies through toggled only if it was clear before. With the box
    // already ticked nothing would fire, and setText does not emit editingFinished, so the call
    // below is needed.
    CopiesCheck->setChecked(true);
    updateCopies();
}

// Shows what a run with copies would make, or why it cannot: no text with the box clear, a prompt
// without a path, the reader's reason for an unreadable list. It only informs; Start reads the
// list again.
void TOutPut_form::updateCopies() {
    if (!CopiesCheck->isChecked()) {
        CopiesCount->clear();
        return;
    }
    if (CopiesEdit->text().isEmpty()) {
        CopiesCount->setText(QStringLiteral("Choose the list of recipients."));
        return;
    }
    RecipientList people;
    QString why;
    if (!ReadRecipients(CopiesEdit->text(), people, why)) {
        CopiesCount->setText(why);
        return;
    }
    const qsizetype videos = qsizetype(state_.VideoList.size());
    const qsizetype rows = qsizetype(people.Rows.size());
    // With 4 videos and 25 rows this says 100 outputs.
    CopiesCount->setText(QStringLiteral("%1 outputs: %2 video(s), one copy for each of %3 "
                                        "recipients")
                             .arg(videos * rows)
                             .arg(videos)
                             .arg(rows));
}

// Writes the end state of one copy, or with a negative task of every copy not yet recorded.
// Without recipients copies_ is empty and nothing happens.
void TOutPut_form::recordCopies(int task, const QString& state) {
    for (size_t i = 0; i < copies_.size(); ++i) {
        // With three copies and task 1 only entry 1 passes. A later call with -1 then records
        // entries 0 and 2 if they are still open, and skips entry 1.
        if (recorded_[i] || (task >= 0 && size_t(task) != i)) continue;
        // Marked before the write, so a failed write is not tried again when the queue ends.
        recorded_[i] = true;
        QString why;
        // manifestFailed_ is set only after a failure, because the exchange is not reached when
        // the write works. The first failure shows the message and later ones in the same run stay
        // silent.
        if (!RecordCopy(copies_[i], state, why) && !std::exchange(manifestFailed_, true))
            dialogs_.message(this, QStringLiteral("The manifest cannot be written: ") + why,
                             QStringLiteral("Tips"), platform::MsgButtons::Ok,
                             platform::MsgIcon::Warning);
    }
}

// Replaces the lists that depend on the chosen profile, so earlier choices in them are lost. The
// norm and the resolution start at the profile's own index, the others at their first entry.
void TOutPut_form::ComboBox_formatChange() {
    const ProfileLists l = ListsForProfile(ComboBox_format->currentIndex());
    refill(Video_Encoder, l.videoEncoders, 0);
    refill(Audio_Encoder, l.audioEncoders, 0);
    refill(Norm, l.norms, l.normIndex);
    refill(grpFrameRate, l.frameRates, 0);
    refill(cboFrameSize, l.frameSizes, l.frameSizeIndex);
    cboFrameSize->setEnabled(true);
}

// This and RadioButton2Click keep the folder controls in step with a click. Setting a radio button
// from code does not emit clicked, so setSettingsEnabled applies the same rule when the window
// opens.
void TOutPut_form::RadioButton1Click() {
    if (!RadioButton1->isChecked()) return;
    Edit1->setEnabled(false);
    openfolderbutton->setEnabled(false);
}

void TOutPut_form::RadioButton2Click() {
    if (!RadioButton2->isChecked()) return;
    Edit1->setEnabled(true);
    openfolderbutton->setEnabled(true);
}

void TOutPut_form::VBR_CHECKClick() { VideoBitrate->setEnabled(!VBR_CHECK->isChecked()); }

// Starts in the folder last stored, not in the one typed in the box. A choice is stored at once,
// without waiting for KeepSettings; an empty answer changes nothing.
void TOutPut_form::openfolderbuttonClick() {
    const platform::IniFile ini = platform::SetupIni(state_.DataFolder);
    const QString start =
        ini.readString(platform::kSetupSection, kOutputDir,
                       platform::DefaultOutputDir(state_.DataFolder, state_.ProgramFolder));
    const QString chosen = dialogs_.folder(this, QStringLiteral("Output Folder"), start);
    if (chosen.isEmpty()) return;
    Edit1->setText(QDir::fromNativeSeparators(chosen));
    ini.writeString(platform::kSetupSection, kOutputDir, Edit1->text());
}

// Attaches the window to a batch service, or detaches it when given null. The old connections go
// first, so that setting the same service twice does not make each report arrive twice.
void TOutPut_form::setBatch(BatchService* batch) {
    if (batch_) disconnect(batch_, nullptr, this, nullptr);
    batch_ = batch;
    if (!batch_) return;
    connect(batch_, &BatchService::started, this, [this] { runStarted(); });
    // A video queued after its silent track failed: the run does not start.
    connect(batch_, &BatchService::queueFailed, this,
            [this](int, const BatchFailure& failure) { showQueueFailure(failure); });
    // taskIndex selects an entry of copies_, which run_buttonClick fills in the same order as the
    // jobs. A negative index stands for the end of the whole queue.
    connect(batch_, &BatchService::taskEnded, this, [this](const ffpack::TaskEndReport& r) {
        // The queue's end leaves the copies it never reached: stopped.
        recordCopies(r.taskIndex, r.taskIndex < 0 ? QStringLiteral("stopped")
                                  : r.finished    ? QStringLiteral("done")
                                  : r.failed      ? QStringLiteral("failed")
                                                  : QStringLiteral("stopped"));
    });
}

// Serves two cases with one button: while the encoder works it resumes the run, otherwise it
// checks the input, builds the jobs and queues them. The checks come before anything is stored or
// cleared, so a refused start leaves the window as it was.
void TOutPut_form::run_buttonClick() {
    ffpack::Encoder* enc = state_.FFEncoder.get();
    if (!enc || !batch_) return;
    if (enc->working()) {
        setPaused(false);
    } else {
        // The videos of this run are still being queued.
        if (batch_->queuing()) return;
        // An empty box fails this test too, as an empty path is no folder.
        if (RadioButton2->isChecked() && !QFileInfo(Edit1->text()).isDir()) {
            dialogs_.message(this,
                             QStringLiteral("Can not find the output folder, please reselect an "
                                            "output folder."),
                             QStringLiteral("Tips"), platform::MsgButtons::Ok,
                             platform::MsgIcon::Information);
            return;
        }
        const int n = int(state_.VideoList.size());
        if (n == 0) return;
        // With a list of recipients every video gives one copy a row.
        RecipientList people;
        const bool copies = CopiesCheck->isChecked();
        if (QString why; copies && !ReadRecipients(CopiesEdit->text(), people, why)) {
            dialogs_.message(this, QStringLiteral("The recipients cannot be read: ") + why,
                             QStringLiteral("Tips"), platform::MsgButtons::Ok,
                             platform::MsgIcon::Information);
            return;
        }
        // Without recipients one row is assumed, so the loop below makes one job per video.
        const int rows = copies ? int(people.Rows.size()) : 1;
        SetGauge(Gauge, 0);
        // The records of the previous run are dropped here; copies_ and recorded_ must keep the
        // same length, as recordCopies uses one index for both.
        copies_.clear();
        recorded_.clear();
        manifestFailed_ = false;
        QSet<QString> codes;
        // Has to come before the loop, which overwrites Edit1 with the planned folder.
        KeepSettings();
        // The layers as they are now are what this run burns, whatever changes afterwards.
        if (BeginRun) BeginRun();
        std::vector<BatchJob> jobs;
        // Counts through all copies, video by video. With 2 videos and 3 rows, k = 4 gives video 4
        // / 3 = 1 and row 4 % 3 = 1, the second recipient of the second video.
        for (int k = 0; k < n * rows; ++k) {
            // A copy of the list entry, so the job is built from values that stay the same through
            // this round.
            const TList_item item = *state_.VideoList[size_t(k / rows)];
            BatchJob job;
            job.input = item.SourcePath;
            const std::shared_ptr<VideoContext> video = batch_->videoOf(item);
            if (copies) {
                // The code and the recipient must be in the context before CopyFileName is called
                // with it below.
                video->Copy = NewCopyCode(codes);
                video->Recipient = RecipientRow(people, size_t(k % rows));
                job.output =
                    batch_->planNamed(settings(), item, CopyFileName(DefaultCopyPattern(), *video));
                // The row is kept counting from 1, so k % rows = 0 is recorded as 1.
                copies_.push_back({item.SourcePath, k % rows + 1, video->Copy,
                                   job.output.outputPath, job.output.outputFolder});
                recorded_.push_back(false);
            } else {
                job.output = batch_->plan(settings(), item);
            }
            job.video = video;
            // k makes the file name differ for each job: temp0.wav, temp1.wav and so on. Jobs
            // sharing one name would write over each other's track.
            job.addSilentTrackIfMute(item,
                                     state_.DataFolder + "temp" + QString::number(k) + ".wav");
            // The box ends up showing the folder of the last job planned.
            if (RadioButton2->isChecked()) Edit1->setText(job.output.outputFolder);
            jobs.push_back(std::move(job));
        }
        // The videos are queued in one call and start once the silent tracks are written
        // (runStarted); closing the window meanwhile gives the run up (FormClose).
        BatchFailure failure;
        // Success needs no action here, because the window changes to its running state only when
        // the service emits started.
        if (!batch_->queueAndStart(jobs, &failure)) showQueueFailure(failure);
    }
}

// From here on the settings are locked, as the jobs are already planned from them. The tray button
// becomes usable only now.
void TOutPut_form::runStarted() {
    SetGauge(Gauge, 0);
    setSettingsEnabled(false);
    back_button->setEnabled(true);
    showRunning();
}

// Shared by the start and the resume. pausedChanged(false) is emitted only if the run was paused,
// so a fresh start sends nothing.
void TOutPut_form::showRunning() {
    run_button->hide();
    pause->show();
    startClock();
    if (std::exchange(paused_, false)) emit pausedChanged(false);
}

// Pausing and resuming change the encoder, the clock, the buttons and paused_ together. Asking for
// a state that already holds emits no second pausedChanged.
void TOutPut_form::setPaused(bool paused) {
    ffpack::Encoder* enc = state_.FFEncoder.get();
    qCInfo(lcOutput) << (paused ? "Run paused" : "Run resumed");
    if (!paused) {
        if (enc) enc->resume();
        showRunning();
        return;
    }
    if (enc) enc->pause();
    // Banks the time so far, so the pause does not count as elapsed.
    stopClock();
    run_button->show();
    pause->hide();
    if (!std::exchange(paused_, true)) emit pausedChanged(true);
}

// A running clock is left alone: starting it again would lose the time since its last start, which
// is not yet in clockBefore_.
void TOutPut_form::startClock() {
    if (!clock_.isValid()) clock_.start();
    Timer1->start();
}

// Adds the running stretch to clockBefore_ in microseconds and marks the clock as stopped. A
// second call adds nothing, since the clock is then invalid, so callers need not check first.
void TOutPut_form::stopClock() {
    if (clock_.isValid()) clockBefore_ += clock_.nsecsElapsed() / 1000;
    clock_.invalidate();
    Timer1->stop();
}

// Microseconds of running time, pauses left out. After 90 seconds, a pause and 30 seconds more
// this is 90,000,000 + 30,000,000 = 120,000,000.
int64_t TOutPut_form::ElapsedClock() const {
    return clockBefore_ + (clock_.isValid() ? clock_.nsecsElapsed() / 1000 : 0);
}

QString TOutPut_form::elapsedText() const { return FormatClock(ElapsedClock()); }

void TOutPut_form::showProgress(const QString& title, int clipPercent, int overallPercent) {
    SetGauge(Gauge, clipPercent);
    Label20->setText(title);
    SetGauge(Main_Gauge, overallPercent);
}

void TOutPut_form::showClipDone() {
    SetGauge(Gauge, 100);
    // Paints the full bar at once; a normal update would wait for the event loop, and the next
    // clip's value could replace it unseen.
    Gauge->repaint();
}

// Shows the end state and leaves the closing to FinishStep. finishQueued_ lets only one such step
// wait at a time, while sayFinished_ takes the value of the latest call.
void TOutPut_form::showRunEnded(bool sayFinished) {
    SetGauge(Gauge, 100);
    SetGauge(Main_Gauge, 100);
    run_button->show();
    pause->hide();
    stopClock();
    back_button->setEnabled(false);
    sayFinished_ = sayFinished;
    // The end report is handled to its end (the tray hint, the after-done action) before the
    // window closes.
    if (!std::exchange(finishQueued_, true))
        QMetaObject::invokeMethod(this, &TOutPut_form::FinishStep, Qt::QueuedConnection);
}

// Used both for a start refused at once and for a failure reported later by the service. Each text
// ends where the service's own error text is added.
void TOutPut_form::showQueueFailure(const BatchFailure& failure) {
    qCWarning(lcOutput).noquote() << "Run not started, step" << int(failure.step)
                                  << "failed:" << failure.error;
    QString text;
    switch (failure.step) {
        case BatchFailure::OpenInput:
            text = QStringLiteral("File open error: ");
            break;
        case BatchFailure::SilentTrack:
            text = QStringLiteral("Cannot do convert, Error: ");
            break;
        default:
            text = QStringLiteral(
                "Can't process! Please:\n\n1. Set a new output folder such as D:\\\n2. Manually "
                "set the parameters Resolution/Bit Rate/Encoder/Frame Rate/...\n");
            break;
    }
    dialogs_.message(this, text + failure.error, kAppTitle, platform::MsgButtons::Ok,
                     platform::MsgIcon::Warning);
}

// Looks for the log file first, so that before any conversion the user gets a message instead of
// an attempt to open a missing file.
void TOutPut_form::LogButtonClick() {
    const ActivityLog log(state_.DataFolder);
    if (!QFileInfo(log.path()).isFile()) {
        dialogs_.message(this, QStringLiteral("No conversion has been logged yet."),
                         QStringLiteral("Tips"), platform::MsgButtons::Ok,
                         platform::MsgIcon::Information);
        return;
    }
    if (OpenLog) OpenLog(log.path());
}

void TOutPut_form::pauseClick() { setPaused(true); }

// Stops the run and closes the window. The question comes only while the encoder works; a No, or a
// question withdrawn because the queue ended, leaves the method before anything is stopped.
void TOutPut_form::VynButton2Click() {
    ffpack::Encoder* enc = state_.FFEncoder.get();
    if (enc && enc->working() &&
        !ConfirmStop(
            QStringLiteral("   Are you sure to stop converting?    \n   Unfinished-conversion "
                           "file in some formats cannot be played properly.   ")))
        return;
    // Set before close, so that FormCloseQuery lets the window go without asking a second time.
    stopRequested_ = true;
    qCInfo(lcOutput) << "Run stopped by the user";
    if (enc) enc->stop(true);
    close();
}

// Asks with the encoder and the clock held, and returns true only for Yes, leaving the encoder
// paused for the caller to stop. It pauses the encoder directly and not through setPaused, so the
// buttons, paused_ and pausedChanged are not affected by the question.
bool TOutPut_form::ConfirmStop(const QString& text) {
    ffpack::Encoder* enc = state_.FFEncoder.get();
    // True only if this method does the pausing. If the user had already paused the run, a No must
    // not resume it.
    const bool pausedHere = enc && !enc->paused();
    if (pausedHere) enc->pause();
    // Read before stopClock, which switches the timer off.
    const bool clockRan = Timer1->isActive();
    stopClock();
    platform::Question question;
    // Lets QueueEnded withdraw the question while ask waits. It points to a local object, so it
    // must be cleared again before this method returns.
    stopQuestion_ = &question;
    const auto answer = dialogs_.ask(question, this, text, QStringLiteral("Warning"),
                                     platform::MsgButtons::YesNo, platform::MsgIcon::Warning);
    stopQuestion_ = nullptr;
    if (answer == platform::MsgResult::Yes) return true;
    // A withdrawn question means the queue has ended, so there is no run to resume and no clock to
    // start again.
    if (answer != platform::MsgResult::Withdrawn) {
        // The run goes on as it was: a run the user had paused stays paused.
        if (pausedHere) enc->resume();
        if (clockRan) startClock();
    }
    return false;
}

// Keeps how the queue ended for FinishStep, then takes back a stop question that is still open, as
// there is nothing left to stop.
void TOutPut_form::QueueEnded(bool stopped) {
    queueStopped_ = stopped;
    if (stopQuestion_) stopQuestion_->withdraw();
}

void TOutPut_form::back_buttonClick() { emit toTrayRequested(); }

void TOutPut_form::Timer1Timer() {
    // Read once, so the elapsed and the remaining time are worked out from the same moment.
    const int64_t elapsed = ElapsedClock();
    Label16->setText(FormatClock(elapsed));
    Label19->setText(
        RemainingClockText(Main_Gauge->value(), Main_Gauge->maximum(), elapsed, RemainingClock));
}

// Last step of a run, called from the event loop after the end report is handled. The encoder is
// stopped before its tasks are cleared, and the window closes only after the message is answered.
void TOutPut_form::FinishStep() {
    // Cleared first, so that the end of a later run can queue this step again.
    finishQueued_ = false;
    raise();
    activateWindow();
    if (state_.FFEncoder) {
        state_.FFEncoder->stop(true);
        state_.FFEncoder->clearTasks();
    }
    // Both must agree: the caller asked for the message and the queue was not stopped.
    if (sayFinished_ && !queueStopped_) {
        dialogs_.message(this, QStringLiteral("Watermarking process has finished!"),
                         QStringLiteral("Tips"), platform::MsgButtons::Ok,
                         platform::MsgIcon::Information);
    }
    close();
}

// Decides whether the window may close, and stops the encoder if so. A stop already confirmed
// passes at once; a working encoder needs a Yes.
bool TOutPut_form::FormCloseQuery() {
    if (stopRequested_) return true;
    ffpack::Encoder* enc = state_.FFEncoder.get();
    if (enc && enc->working()) {
        if (!ConfirmStop(QStringLiteral("Are you sure to stop converting?\nUnfinished-conversion "
                                        "file in some formats cannot be played properly.")))
            return false;
        // Stopped by the user like the Stop button: no after-done action follows.
        stopRequested_ = true;
    }
    // Reached without a question when the encoder is not working, and after a Yes.
    if (enc) enc->stop(true);
    return true;
}

// Cleans up once closing is settled; reject calls it only after FormCloseQuery has agreed.
void TOutPut_form::FormClose() {
    // Closed without a run: the settings as they are now are the next start's.
    if (!settingsKept_) KeepSettings();
    stopClock();
    // Lets the next showing of the window run FormActivate in full.
    OutputWindowActive = false;
    // Closed while the videos were still being queued: the run never starts.
    if (batch_ && batch_->queuing()) batch_->abandon();
}

void TOutPut_form::reject() {
    // Every way of closing (the close button, Escape, stop, the finish step) asks first.
    if (!FormCloseQuery()) return;
    // Runs before the base class closes the dialog, so the settings are kept and a waiting queue
    // is given up by the time the caller learns of the close.
    FormClose();
    skin::SkinDialog::reject();
}
