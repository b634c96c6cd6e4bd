#pragma once
#include <QString>

namespace rb::gui {
class frmMain;
// The start-up procedure: identity, settings root, splash, options, main window. Returns the
// main window (shown, or hidden for "-st").
frmMain* RunStartup(const QString& commandLine);
} // namespace rb::gui
