// The watermark template: a layer stack and the effect settings as JSON, read and written by
// stampora-cli and usable by the windows for saving and loading a watermark.
//
//   {"layers": [{"kind": "text" | "image" | "shape", "Visible": true,
//                <settings by their record field names>,
//                "Keys": [{<the same fields>, "KeyTime": microseconds}, ...]}, ...],
//    "effects": {<the eleven EffectSettings by name>},
//    "design": {"Width": W, "Height": H, "ScaleWithVideo": true}}
//
// Text layers carry "Lines" (an array of strings), image layers "FileName" (relative to the
// template's folder) and "KeepLooping", shape layers "ShapeKind" and "Points" as [[x, y], ...]
// in frame pixels. Colours are TColor integers (0x00BBGGRR) or "#RRGGBB" strings. A missing
// field takes the value the editor's Add gives (positions: the middle of the Add range); a key
// starts as a copy of its layer's settings. The list order is the stack order: the first layer
// is index 0, painted last, on top.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "layers/design_frame.h"
#include "layers/effects.h"
#include "layers/layer.h"

// A value from outside (a template's text, a command's argument) as a message repeats it: at
// most a few hundred characters, so a huge one does not flood the message.
QString EchoedValue(const QString& text);

// Reads a template from JSON text. `baseDir` resolves relative picture paths. On failure
// returns false, leaves `layers` and `effects` unchanged and sets `error` to a message that
// names the offending field (for example "layers[1].Opacity: expected an integer").
// `design` gets the frame the design was made on (unknown for a template without one).
// Without `missingPictures` a picture file that is not there fails the read; with it, that
// image layer is kept with its file name and no picture (it draws nothing and is written
// back as it was read), and the list gets each such file once.
bool ReadWatermarkTemplate(const QByteArray& json, const QString& baseDir, TLayerList& layers,
                           EffectSettings& effects, QString* error, DesignFrame* design = nullptr,
                           QStringList* missingPictures = nullptr);
// Reads the template file at `path` (pictures relative to its folder).
bool LoadWatermarkTemplate(const QString& path, TLayerList& layers, EffectSettings& effects,
                           QString* error, DesignFrame* design = nullptr,
                           QStringList* missingPictures = nullptr);
// The largest side a design frame may name.
constexpr int kMaxDesignSide = 16384;

// How a picture file is named in a template in `baseDir`: relative to it when the file lies
// beside or below it, else the absolute path.
QString TemplatePictureName(const QString& file, const QString& baseDir);
// Writes the layers and effects as JSON; picture paths inside `baseDir` are written relative
// to it. A design of unknown frame writes no "design", as templates were before.
QByteArray WriteWatermarkTemplate(const TLayerList& layers, const EffectSettings& effects,
                                  const QString& baseDir, const DesignFrame& design = {});
// Writes the template file at `path` through a temporary file, so a failed write never leaves
// a damaged template behind.
bool SaveWatermarkTemplate(const QString& path, const TLayerList& layers,
                           const EffectSettings& effects, QString* error,
                           const DesignFrame& design = {});
