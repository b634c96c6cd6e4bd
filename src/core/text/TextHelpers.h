#pragma once
// Small text functions shared by many windows: size and duration texts, the pieces of a
// file path and a check of folder names. Paths use "/" as their separator.
#include <QString>

namespace rb {

// "512 bytes", "1.50 MB": up to 999 of a unit, then the next one.
QString FormatSize(double bytes);
// "H:MM:SS" with as many hour digits as needed.
QString SecondsAsTimeString(qint64 seconds);
// Reverse of SecondsAsTimeString; 0 when the text is not a time.
int TimeTextToSeconds(const QString& text);
// The leading number of a text, the way list items, cells and typed percentages are read:
// "44.1 KHz" gives 44.1, "12abc" 12, "45.6%" 45.6, "abc" and a number too big for a double 0.
double LeadingNumber(const QString& text);

QString GetExtension(const QString& name);
QString StripExtensionAndDots(const QString& name);
QString GetFileName(const QString& path);
QString GetParentFolder(const QString& path);
bool IsValidFolderName(const QString& name);

// Key codes a number-only text box lets through: "-", the digits and Backspace.
bool IsNumbersOnlyKey(int keyCode);

// Joins a folder and a name with exactly one "/" between them.
QString JoinPath(const QString& folder, const QString& name);
// The folder text with a final "/" (the form kept in destination lists).
QString WithTrailingSlash(const QString& folder);

} // namespace rb
