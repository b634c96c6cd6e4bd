#pragma once
#include <QString>
#include <QStringList>

namespace rb {
// The command line as the program sees it: the arguments after the program, joined by blanks.
QString CommandLineText(const QStringList& arguments);
// Only the whole line "-st" starts the program hidden.
bool StartsHidden(const QString& commandLine);

// What the desktop program's command line asks for, beside "-st".
struct DesktopArguments {
    bool help = false;
    bool version = false;
    QStringList files;    // absolute paths of the files to add to the current list
    QStringList notFiles; // what was given as a file but is none (missing, a folder, empty)
    QStringList unknown;  // options the program does not know
};
// `arguments` as the program gets them, the program first. A desktop's file manager passes
// paths (or file: addresses); "--" ends the options. Relative paths are taken from `cwd`.
DesktopArguments ParseDesktopArguments(const QStringList& arguments, const QString& cwd);
// A write past the file size limit (ulimit -f) then fails with "File too large", as one on
// a full disk does, and is told and kept from harming the old file, where the system would
// otherwise end the program in the middle of it. Both programs call it first.
void IgnoreFileSizeLimitSignal();
// "reelbatch --help"
QString DesktopHelp();
// "Reelbatch 1.0 (1.0.4)", as both programs print it for --version.
QString VersionLine();
// "Are you sure you want to exit 'Reelbatch 1.0' ?"
QString ExitQuestion();
// Window sizes are kept in twips, 15 to a pixel.
inline int PixelsToTwips(int px) { return px * 15; }
inline int TwipsToPixels(int twips) { return (twips + 7) / 15; }
} // namespace rb
