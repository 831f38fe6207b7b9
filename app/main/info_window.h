// "Video Info" (TINFO_form): the facts of the highlighted video, read afresh from the file
// each time the window opens. The texts are made by plain functions so tests read them
// without the window.
#pragma once

#include <QDateTime>
#include <QLineEdit>
#include <QString>

#include "core/app_state.h"
#include "ffpack/decoder.h"
#include "ui/skin/skin.h"

// The twelve texts the window shows.
struct VideoInfoTexts {
    QString fileName, duration, bitRate, fileSize, fileDate;
    QString videoCodec, resolution, frameRate;
    QString audioCodec, audioBitRate, sampleRate, channels;
};

// The text after `label` up to the next comma or carriage return, scanning at most 256
// characters; empty when the label does not occur.
QString InfoField(const QString& info, const QString& label);
// A number with at most `decimals` decimals, no trailing zeros and no leading zero before
// the point ("29.97", "25", ".5"); zero gives an empty text.
QString FormatHashDecimals(double value, int decimals);
// Up to 15 significant digits, no trailing zeros.
QString FormatGeneral(double value);
// "yyyy-MM-dd, HH:mm:ss" in local time.
QString FormatFileDate(const QDateTime& time);

VideoInfoTexts MakeVideoInfoTexts(const QString& info, const ffpack::VideoStreamFacts& video,
                                  const ffpack::AudioStreamFacts& audio, const QDateTime& created);

// When the file was made: its birth time where the file system keeps one, else the last
// change.
QDateTime FileCreationTime(const QString& path);

class TINFO_form : public skin::SkinDialog {
    Q_OBJECT
  public:
    TINFO_form(AppState& state, QWidget* parent = nullptr);

    // Opens the highlighted video and fills the fields; false (and the file closed) when
    // it no longer opens.
    bool LoadCurrent();
    void Fill(const VideoInfoTexts& texts);

    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* edit5 = nullptr;
    QLineEdit* edit6 = nullptr;
    QLineEdit* edit7 = nullptr;
    QLineEdit* edit8 = nullptr;
    QLineEdit* edit9 = nullptr;
    QLineEdit* edit10 = nullptr;
    QLineEdit* edit11 = nullptr;
    QLineEdit* edit12 = nullptr;
    QLineEdit* edit13 = nullptr;
    skin::ImageButton* ok_BUTTON = nullptr;

    int exec() override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

  private:
    AppState& State;
};
