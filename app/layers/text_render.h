// Drawing of a text layer's lines into a frame; the layer has resolved its key frames first.
#pragma once

#include <QImage>
#include <QStringList>
#include <cstdint>
#include <vector>

class TTextLayer;
struct TMyTEXT_LAYER;

// Draws `layer` with its current Settings into `frame` (Format_RGB32). `final` is false in the
// editors' previews, where editing marks are drawn as well. Writes the paint outputs
// (Bounds, BlockWidth, BlockHeight, LineHeight) back into the layer's Settings.
void PaintTextLayer(TTextLayer& layer, QImage& frame, bool final);

// Sets up the fonts of the text layers (the font database, the font files, the shaping) so
// that the first frame does not wait for them. Reads the layers only; may run on a thread of
// its own while nothing paints them.
void WarmUpTextFonts(const std::vector<const TTextLayer*>& layers);

// What the layer keeps between paints: the outline engine and the pictures of the last paint,
// reused while nothing that shapes them changes. Owned by the layer, opaque elsewhere.
struct TextRenderCache;

// --- Arithmetic of the text block, exposed for tests ---------------------------------------

// Font size and line spacing in use for a frame of the given size (the auto-size ratios
// when `AutoSize`).
int TextFontSize(const TMyTEXT_LAYER& s, int frameWidth);
int TextLineSpacing(const TMyTEXT_LAYER& s, int frameHeight);

// The x offset of a line `width` pixels wide in a block `blockWidth` wide: 0 when left
// aligned; otherwise right or centred (centred wins when both are set).
int TextAlignOffset(const TMyTEXT_LAYER& s, int width, int blockWidth);

// How far a scrolling text has travelled after `elapsed` microseconds at speed `speed`
// (1..100, larger is slower): 1000 / speed pixels a second.
double TextScrollShift(int64_t elapsed, double speed);

// The size of the scroll strip for a block of `lines` lines of height `lineHeight`, widest
// line `blockWidth`.
struct TextStripSize {
    int Width = 0;
    int Height = 0;
};
TextStripSize TextScrollStrip(const TMyTEXT_LAYER& s, int lines, int lineHeight, int blockWidth,
                              int lineSpacing);

// The fade applied to one row (vertical strip) or column (horizontal strip) at `position`
// (0 at the near edge) of a strip `length` long: how much coverage is taken away (0..255).
int TextScrollFade(const TMyTEXT_LAYER& s, int position, int length);
