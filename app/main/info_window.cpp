// "Video Info": the facts of one video.
#include "main/info_window.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

#include "core/probe.h"
#include "ui/skin/artwork.h"

namespace {

// Ties a caption to the height of its row. The constructor places the nth edit at kFields[n].y and
// paintEvent draws the caption at the same y, so the table's order must match the edit array
// there. "Codec:" and "Bit Rate:" occur twice, so a row is known by its position and not by its
// text.
struct FieldPlace {
    const char* caption;
    int y;
};

// Captions carried by the background, beside the edit at the same height.
const FieldPlace kFields[] = {{"File Name:", 32},   {"Duration:", 62},     {"Bit Rate:", 92},
                              {"File Size:", 122},  {"File Date:", 153},   {"Codec:", 216},
                              {"Resolution:", 245}, {"Frame Rate:", 274},  {"Codec:", 334},
                              {"Bit Rate:", 364},   {"Sample Rate:", 394}, {"Channels:", 424}};

}  // namespace

// The first occurrence of the label wins. From "Duration: 00:01:05.20, start: 0" the label
// "Duration: " gives "00:01:05.20". The limit of 256 is counted from where the label begins, so
// the label itself uses up part of it.
QString InfoField(const QString& info, const QString& label) {
    const int at = info.indexOf(label);
    if (at < 0) return {};
    const int start = at + label.size();
    int end = start;
    const int limit = std::min<int>(info.size(), at + 256);
    while (end < limit && info[end] != QLatin1Char(',') && info[end] != QLatin1Char('\r')) ++end;
    return info.mid(start, end - start);
}

// With two decimals, 25 goes "25.00", "25." and then "25"; 0.5 goes "0.50", "0.5" and then ".5";
// -0.5 ends as "-.5".
QString FormatHashDecimals(double value, int decimals) {
    QString s = QString::number(value, 'f', decimals);
    // Zeros are trimmed only behind a point. Without this test a whole number printed with no
    // decimals, such as "100", would shrink to "1".
    if (s.contains('.')) {
        while (s.endsWith('0')) s.chop(1);
        if (s.endsWith('.')) s.chop(1);
    }
    if (s.startsWith(QStringLiteral("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QStringLiteral("-0.")))
        s.remove(1, 1);
    // Zero has lost its point by now ("0.00" became "0"), so it passed the two prefix tests above
    // untouched and is caught here.
    if (s == QStringLiteral("0") || s == QStringLiteral("-0")) return {};
    return s;
}

QString FormatGeneral(double value) { return QString::number(value, 'g', 15); }

QString FormatFileDate(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd, HH:mm:ss"));
}

QDateTime FileCreationTime(const QString& path) {
    const QFileInfo info(path);
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.lastModified();
}

// Combines two sources: texts cut from the decoder's information text by label, and numbers from
// the stream facts. Where both know a value, as with the bit rate, the number replaces the text if
// it lies in range.
VideoInfoTexts MakeVideoInfoTexts(const QString& info, const ffpack::VideoStreamFacts& video,
                                  const ffpack::AudioStreamFacts& audio, const QDateTime& created) {
    VideoInfoTexts t;
    t.fileName = QFileInfo(InfoField(info, QStringLiteral("File Name: "))).fileName();
    t.duration = InfoField(info, QStringLiteral("Duration: "));
    // Written as every other bit rate of the program is: "kbps", not FFmpeg's "kb/s".
    t.bitRate = InfoField(info, QStringLiteral("bitrate: "));
    // Replaces only the last four characters, the "kb/s" itself, so "1205 kb/s" becomes "1205
    // kbps". Another unit or an empty field stays as it is.
    if (t.bitRate.endsWith(QStringLiteral(" kb/s")))
        t.bitRate.replace(t.bitRate.size() - 4, 4, "kbps");
    // The video stream's own rate takes the place of the one just read when it lies strictly
    // between 1000 and 5000000: 1500000 shows as "1500 kbps". Outside that range the text's value
    // stands.
    if (video.bitRate > 1000 && video.bitRate < 5000000)
        t.bitRate = QString::number(video.bitRate / 1000) + QStringLiteral(" kbps");
    t.fileSize = InfoField(info, QStringLiteral("File Size: "));
    if (created.isValid()) t.fileDate = FormatFileDate(created);
    t.videoCodec = CodecOf(info, QStringLiteral("Video: "));
    t.resolution = QString::number(video.width) + QStringLiteral(" X ") +
                   QString::number(video.height) + QStringLiteral(" pixels");
    if (video.turn != 0)
        t.resolution +=
            QStringLiteral(", turned upright by ") + QString::number(video.turn) + QChar(0x00B0);
    if (!video.dynamicRange.isEmpty()) t.resolution += QStringLiteral(", ") + video.dynamicRange;
    // The rate is a fraction: 30000 / 1001 gives 29.97 after rounding to two decimals. A zero
    // denominator counts as 0 instead of dividing by it.
    const double fps =
        video.frameRateDen != 0 ? double(video.frameRateNum) / video.frameRateDen : 0;
    t.frameRate = FormatHashDecimals(fps, 2) + QStringLiteral(" fps");
    t.audioCodec = CodecOf(info, QStringLiteral("Audio: "));
    // Both values must be negative for the video to count as silent. When only one is, the code
    // below runs and unlessNone blanks that one field.
    if (audio.channels < 0 && audio.sampleRate < 0) {
        // A silent video: each field says so rather than standing empty.
        t.audioCodec = QStringLiteral("None (no sound track)");
        t.audioBitRate = t.sampleRate = t.channels = QStringLiteral("None");
        return t;
    }
    // A minus sign in the finished text means the number was negative, that is, not known: "-1 Hz"
    // becomes an empty text.
    const auto unlessNone = [](const QString& s) { return s.contains('-') ? QString() : s; };
    // Opus and other codecs whose streams state no rate of their own.
    t.audioBitRate = audio.bitRate > 0
                         ? FormatGeneral(double(audio.bitRate) / 1000.0) + QStringLiteral(" kbps")
                         : QStringLiteral("Not stated in the file");
    t.sampleRate = unlessNone(QString::number(audio.sampleRate) + QStringLiteral(" Hz"));
    t.channels = unlessNone(QString::number(audio.channels));
    return t;
}

// Builds one read-only edit for each row of kFields and stores it in the matching member. The
// array of member addresses and kFields must have equal length and the same order, since one index
// serves both.
TINFO_form::TINFO_form(AppState& state, QWidget* parent)
    : skin::SkinDialog(QStringLiteral("Video Info"), 444, 510, parent), State(state) {
    QFont arial(QStringLiteral("Arial"));
    arial.setStyleHint(QFont::SansSerif);
    arial.setPixelSize(14);
    QLineEdit** edits[] = {&Edit1, &Edit2, &Edit3,  &edit5,  &edit6,  &edit7,
                           &edit8, &edit9, &edit10, &edit11, &edit12, &edit13};
    for (size_t i = 0; i < std::size(edits); ++i) {
        auto* e = new QLineEdit(this);
        e->setGeometry(92, kFields[i].y, 333, 18);
        e->setReadOnly(true);
        e->setFont(arial);
        e->setFrame(false);
        e->setStyleSheet(QStringLiteral(
            "QLineEdit { color: black; background: #eef0f3; border: 1px solid #5a626e;"
            " border-radius: 2px; padding: 0 3px; }"));
        *edits[i] = e;
    }
    ok_BUTTON = new skin::ImageButton(skin::Glyph::None, QStringLiteral("OK"), this, true);
    ok_BUTTON->setGeometry(351, 481, 67, 22);
    connect(ok_BUTTON, &QAbstractButton::clicked, this, &QDialog::accept);
}

// The base class paints first, because the captions and separator lines lie on top of its
// background.
void TINFO_form::paintEvent(QPaintEvent* event) {
    SkinDialog::paintEvent(event);
    QPainter p(this);
    for (const FieldPlace& f : kFields)
        skin::PaintCaption(p, QRect(8, f.y, 80, 18), QString::fromLatin1(f.caption), 12,
                           Qt::AlignRight | Qt::AlignVCenter);
    skin::PaintCaption(p, QRect(12, 186, 200, 20), QStringLiteral("VIDEO"), 13);
    skin::PaintCaption(p, QRect(12, 304, 200, 20), QStringLiteral("AUDIO"), 13);
    p.fillRect(QRect(12, 207, 413, 1), QColor(0x3a, 0x41, 0x4c));
    p.fillRect(QRect(12, 325, 413, 1), QColor(0x3a, 0x41, 0x4c));
    p.fillRect(QRect(0, 470, 444, 1), QColor(0x3a, 0x41, 0x4c));
}

void TINFO_form::keyPressEvent(QKeyEvent* event) {
    // OK is the window's only button: Return presses it, wherever the focus is.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ok_BUTTON->click();
        return;
    }
    SkinDialog::keyPressEvent(event);
}

// The cursor goes back to the start so that a text longer than its edit shows its beginning and
// not its end.
void TINFO_form::Fill(const VideoInfoTexts& t) {
    const std::pair<QLineEdit*, QString> pairs[] = {
        {Edit1, t.fileName},      {Edit2, t.duration},    {Edit3, t.bitRate},
        {edit5, t.fileSize},      {edit6, t.fileDate},    {edit7, t.videoCodec},
        {edit8, t.resolution},    {edit9, t.frameRate},   {edit10, t.audioCodec},
        {edit11, t.audioBitRate}, {edit12, t.sampleRate}, {edit13, t.channels}};
    for (const auto& [edit, text] : pairs) {
        edit->setText(text);
        edit->setCursorPosition(0);
    }
}

// On success the decoder is left with the file open, and done() closes it when the window ends. A
// bad index returns before the decoder is touched.
bool TINFO_form::LoadCurrent() {
    if (!State.FFDecoder || State.CurrentIndex < 0 ||
        State.CurrentIndex >= int(State.VideoList.size()))
        return false;
    ffpack::Decoder& decoder = *State.FFDecoder;
    const QString path = State.VideoList[size_t(State.CurrentIndex)]->SourcePath;
    if (!decoder.openFile(path)) {
        decoder.closeFile();
        return false;
    }
    Fill(MakeVideoInfoTexts(decoder.informationText(), decoder.videoStreamFacts(),
                            decoder.audioStreamFacts(), FileCreationTime(path)));
    return true;
}

int TINFO_form::exec() {
    // A file that no longer opens closes the window without a word.
    if (!LoadCurrent()) return QDialog::Rejected;
    return SkinDialog::exec();
}

// QDialog's accept and reject both come through here, so OK and closing the window alike release
// the file LoadCurrent opened.
void TINFO_form::done(int result) {
    if (State.FFDecoder) State.FFDecoder->closeFile();
    SkinDialog::done(result);
}
