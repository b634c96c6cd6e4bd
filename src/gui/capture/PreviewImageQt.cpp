/*
 * Wraps a PreviewImage's pixels in a QImage without copying them.
 */
#include "PreviewImageQt.h"

namespace rb::gui {

QImage ToQImage(std::shared_ptr<const media::PreviewImage> picture) {
    if (!picture || picture->width <= 0 || picture->height <= 0) return {};
    // A heap copy of the shared pointer holds a reference; QImage's cleanup callback deletes it
    // when the image data is released.
    auto* keep = new std::shared_ptr<const media::PreviewImage>(picture);
    return QImage(
        picture->pixels.data(), picture->width, picture->height, picture->stride, QImage::Format_RGB32,
        [](void* p) { delete static_cast<std::shared_ptr<const media::PreviewImage>*>(p); }, keep);
}

} // namespace rb::gui
