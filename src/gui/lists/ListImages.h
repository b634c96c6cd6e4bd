#pragma once
// The pictures of the items grid (image list imgGrid: 0 not marked, 1 marked, 2 video,
// 3 audio) and the few menu images the lists tree and its toolbar show (by their number
// in the menu image list).
#include <QIcon>

namespace rb::gui {

QIcon GridImage(int number);
QIcon ListsMenuImage(int number);

} // namespace rb::gui
