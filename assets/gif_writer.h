// A small animated GIF writer for the clip art: one palette shared by every frame (picked
// from the frames' colours by median cut), one transparent index for pixels that are less
// than half opaque, a delay per frame, whole frames restored to the background in between,
// and endless looping.
#pragma once

#include <QByteArray>
#include <QImage>
#include <vector>

namespace gif {

struct Frame {
    QImage image;      // any format; converted to ARGB32
    int delayCs = 10;  // hundredths of a second
};

// The GIF file holding `frames` (all of the first frame's size); empty when there are none
// or the sizes differ.
QByteArray Encode(const std::vector<Frame>& frames);

}  // namespace gif
