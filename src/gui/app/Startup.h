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
// The ends of the program that do not come through the window go through its exit step
// (frmMain::EndSession) while it lives: SIGTERM, SIGHUP and SIGINT, and the desktop session's
// end (its save request saves, its quit request ends). A second signal ends the program at
// once, removing the converter's unfinished files.
void FollowSessionEnd(frmMain* main);
} // namespace rb::gui
