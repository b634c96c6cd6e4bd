#pragma once
// A decoded picture of the media layer as a QImage that shares its pixels (no copy); the
// image is valid while the picture is kept alive, which the returned image does itself.
#include "media/capture/PreviewImage.h"

#include <QImage>
#include <memory>

namespace rb::gui {

QImage ToQImage(std::shared_ptr<const media::PreviewImage> picture);

} // namespace rb::gui
