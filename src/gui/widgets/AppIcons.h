#pragma once
#include <QIcon>
#include <QString>

namespace rb::gui {
// The program's icons by resource name ("AAA", "GEARS", "REPLACE2", ...), looked up without
// regard to case. They are drawn by the program, so no image files ship with it.
QIcon AppIcon(const QString& name);
} // namespace rb::gui
