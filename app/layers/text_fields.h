// Fields in the text of a text layer: names in braces ("{filename}", "{timecode}",
// "{created:%Y-%m-%d}", "{recipient.Email}") filled for the video being painted and, for
// the running ones, for the frame. "{{" and "}}" write a brace; a field nobody knows is drawn
// as written.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "layers/layer.h"
#include "layers/video_context.h"

// One piece of a line: text drawn as it is, or a field.
struct TextFieldPiece {
    enum Kind {
        Literal,
        FileName,   // name with extension
        Name,       // without
        Folder,     // the name of the folder the file is in
        Date,       // of the run; Format, else "%Y-%m-%d"
        Time,       // of the run; Format, else "%H:%M:%S"
        Created,    // of the source; Format, else "%Y-%m-%d %H:%M:%S"
        Timecode,   // start timecode plus the frame's time
        Frame,      // the frame's number, 0 first
        FrameTime,  // "{time:hms}": the frame's time, HH:MM:SS.mmm
        Duration,   // HH:MM:SS
        Width,
        Height,
        Fps,
        Copy,
        Recipient,  // Text holds the column
        Unknown,    // Text holds the field as written, braces included
    };
    Kind kind = Literal;
    QString text;  // Literal: the text; Date/Time/Created: the format; Recipient: the column
    // Whether the piece changes from frame to frame.
    bool perFrame() const { return kind == Timecode || kind == Frame || kind == FrameTime; }
};

// The fields as a text writes them, in the order a menu offers them ({recipient.COLUMN}
// aside: its columns are the recipients').
QStringList TextFieldNames();

// A line cut into pieces; literal text next to literal text is one piece.
std::vector<TextFieldPiece> ParseTextFields(const QString& line);
// Whether any line holds a brace, the only way a line can differ once filled.
bool MayHoldTextFields(const QStringList& lines);

// What a piece reads for `video` at `time` (microseconds from the video's start). `runTime`
// stands for video.RunTime when that is invalid. An unknown field, or a column the video's
// recipient row does not have, reads as written.
QString FillTextField(const TextFieldPiece& piece, const VideoContext& video, int64_t time,
                      const QDateTime& runTime);
// A whole line filled.
QString FillTextFields(const QString& line, const VideoContext& video, int64_t time);

// The fields of `layers`' text that `video` cannot fill, each once, as written.
QStringList UnknownTextFields(const TLayerList& layers, const VideoContext& video);
// "the text field {x} is not known and is drawn as written"
QString UnknownTextFieldNote(const QString& written);

// --- Timecode arithmetic ----------------------------------------------------------------

// Frames a second as counted in timecode: 30 for 29.97, 25 for an unknown rate.
int TimecodeBase(int rateNum, int rateDen);
// Whether the count drops frame numbers: 29.97 and 59.94 unless the source's own timecode
// is written without drop ("HH:MM:SS:FF").
bool TimecodeDrops(int rateNum, int rateDen, const QString& startTimecode);
// The number of the frame "HH:MM:SS:FF" names (";", "." or ":" before the frames); -1 when
// the text is no timecode.
int64_t TimecodeFrames(const QString& text, int base, bool drop);
// "HH:MM:SS:FF", or "HH:MM:SS;FF" when `drop`; hours past 23 start again at 0.
QString TimecodeText(int64_t frames, int base, bool drop);
// The frame shown at `time` microseconds counting from 0 at the video's rate (25 unknown).
int64_t FrameAtTime(int64_t time, int rateNum, int rateDen);

// --- Filling a layer's lines, kept while nothing changes ------------------------------------

// Owned by a text layer's render cache: the parsed lines and the last filling.
class TextFieldFiller {
  public:
    // One filled line as pieces, so that the drawing can tell the text that changes from
    // frame to frame from the text that stays.
    struct Segment {
        QString text;
        bool perFrame = false;
    };
    // The lines as drawn for `video` at `time`: `lines` themselves when they hold no field or
    // there is no video.
    const QStringList& Fill(const QStringList& lines,
                            const std::shared_ptr<const VideoContext>& video, int64_t time);
    // For the lines of the last Fill: their segments (empty for a line without a running
    // field, which is drawn as one piece).
    const std::vector<std::vector<Segment>>& Segments() const { return segments_; }
    // Whether a line of the last Fill holds a running field.
    bool Running() const {
        for (const auto& line : segments_) {
            if (!line.empty()) return true;
        }
        return false;
    }

  private:
    QStringList source_;
    std::vector<std::vector<TextFieldPiece>> parsed_;
    bool any_ = false;
    bool perFrame_ = false;
    std::shared_ptr<const VideoContext> video_;
    QDateTime runTime_;
    bool filled_ = false;
    int64_t frame_ = -1;
    QStringList lines_;
    std::vector<std::vector<Segment>> segments_;
};
