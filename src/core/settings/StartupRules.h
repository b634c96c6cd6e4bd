#pragma once
#include <QString>
#include <QStringList>

namespace rb {
// The command line as the program sees it: the arguments after the program, joined by blanks.
QString CommandLineText(const QStringList& arguments);
// Only the whole line "-st" starts the program hidden.
bool StartsHidden(const QString& commandLine);
// "Are you sure you want to exit 'Reelbatch 1.0' ?"
QString ExitQuestion();
// Window sizes are kept in twips, 15 to a pixel.
inline int PixelsToTwips(int px) { return px * 15; }
inline int TwipsToPixels(int twips) { return (twips + 7) / 15; }
} // namespace rb
