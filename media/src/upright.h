// Pictures as they are meant to be seen. Phones store their video as the sensor saw it and
// tell in the stream's display matrix how to turn it for showing. Like the FFmpeg tools,
// every picture is turned upright as soon as it is decoded, so the sizes the list shows, the
// thumbnail, the preview, the layers and the output all see the picture the user sees.
// Phones also record HDR by default (PQ or HLG): those pictures are tone-mapped to BT.709 SDR
// in the same step, so layers are drawn in their own colours on the picture that comes out.
#pragma once

#include <QString>

extern "C" {
#include <libavutil/rational.h>
}

struct AVStream;
struct AVFrame;
struct AVFilterGraph;
struct AVFilterContext;

namespace ffpack {

// The filters that turn a picture of `stream` upright ("transpose=clock", "hflip,vflip",
// ...), chosen from its display matrix as the FFmpeg tools choose them; empty when the
// stream shows as stored.
QString UprightFilters(const AVStream* stream);
// The degrees, clockwise, that turn the stream's pictures upright (0 for none; a phone's
// portrait video usually 90).
int UprightTurn(const AVStream* stream);

// Whether those filters make the picture's width its height.
bool UprightSwapsSize(const QString& filters);

// The filters that tone-map an HDR picture to BT.709 SDR: to linear light, a tone curve, back
// to BT.709 in 8-bit 4:2:0.
QString ToneMapFilters();

// Turns the decoded pictures of one stream upright, and tone-maps the HDR ones, through a
// small filter graph, built on the first picture and again whenever the picture's size,
// format or transfer changes.
class UprightTurner {
  public:
    UprightTurner() = default;
    ~UprightTurner();
    UprightTurner(const UprightTurner&) = delete;
    UprightTurner& operator=(const UprightTurner&) = delete;

    // Takes the filters for the next pictures (UprightFilters of their stream).
    void setFilters(const QString& filters);
    bool swapsSize() const { return UprightSwapsSize(filters_); }
    // Replaces the picture in `frame` by its upright (and SDR) version, keeping its time
    // stamps; false (with `frame` unchanged) when the filters fail.
    bool turn(AVFrame* frame);
    // Whether the last picture given was tone-mapped (or failed to be).
    bool toneMaps() const { return toneMap_; }

  private:
    bool configure(const AVFrame* frame);
    void release();

    QString filters_;
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    AVFrame* out_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int format_ = -1;
    bool toneMap_ = false;
    AVRational aspect_{0, 1};
};

}  // namespace ffpack
