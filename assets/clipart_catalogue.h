// The clip-art catalogue: the pictures of each category, in file order. Each entry draws one
// picture (or one animation's frames) when called, so the generator can make them one by one.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <vector>

#include "gif_writer.h"

namespace clipart {

using Picture = std::function<QImage()>;
using Animation = std::function<std::vector<gif::Frame>()>;

std::vector<Picture> ProtectionPictures();
std::vector<Picture> BusinessPictures();
std::vector<Picture> FeaturePictures();
std::vector<Picture> LovePictures();
std::vector<Picture> FestivalPictures();
std::vector<Picture> IconPictures();
std::vector<Picture> LifePictures();
std::vector<Picture> CutePictures();
std::vector<Picture> DigitalPictures();
std::vector<Animation> AnimatedPictures();

}  // namespace clipart
