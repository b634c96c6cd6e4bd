#pragma once
#include <QString>
#include <QStringList>

namespace rb::gui {
class frmMain;
// The start-up procedure: identity, settings root, splash, options, main window. Returns the
// main window (shown, or hidden for "-st"). `files` (full paths, as a file manager passes them)
// are added to the current list through the adding routine once the window is up. The window
// then takes the files of later starts too (see InstanceLink).
frmMain* RunStartup(const QString& commandLine, const QStringList& files = {});
} // namespace rb::gui
