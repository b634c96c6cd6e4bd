#pragma once
// The pictures of the items grid (image list imgGrid: 0 not marked, 1 marked, 2 video,
// 3 audio) and the menu images of the menus, toolbars and lists tree, by their number in
// the menu image list: one picture per number.
#include <QIcon>

namespace rb::gui {

QIcon GridImage(int number);
QIcon ListsMenuImage(int number);

} // namespace rb::gui
