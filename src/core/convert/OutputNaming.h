#pragma once
// How every tool names the files it writes: the scenario's item patterns with their
// placeholders, the tag texts, the joiner's pattern, split parts and temporary files.
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace rb::base {
class WorkFolder;
}

namespace rb {

// "MP3 - MPEG-1 Audio Layer 3" -> "MP3": the format list entry up to its first " -".
QString ConvertExtension(const QString& formatItem);

// Replaces "[123]", "[file_name]", "[source_extension]" and "[convert_extension]", in that
// order, exactly and case-sensitively.
QString ExpandItemPlaceholders(const QString& text, int itemNumber, const QString& displayName,
                               const QString& formatItem);

// The converter's output path: the expanded pattern, lower-cased, behind the folder. Where
// an empty "[file_name]" would leave only the extension, the source's name takes its place.
QString ConverterOutputPath(const QString& destFolder, const QString& pattern, int itemNumber,
                            const QString& displayName, const QString& formatItem);

// A date for a file's name: the day, month and year as numbers in the order of the locale's
// short date, with "-" between them ("11-12-2023"), so a name holds no blank or "/" whatever
// the locale writes there (a month by name, dots, spaces).
QString NameDate(const QDate& date, const QLocale& locale = QLocale());

// The joiner's output path from its own pattern ("[source_extension]", "[dest_extension]",
// "[time]", "[date]"), lower-cased, behind the folder.
QString JoinerOutputPath(const QString& destFolder, const QString& pattern, const QString& formatItem,
                         const QDateTime& now);
inline const QString kDefaultJoinedFileName = QStringLiteral("Joined_File-[date]-[time].[dest_extension]");

// "1.AVI", "2.AVI", ... in the destination folder.
QString SplitPartPath(const QString& destFolder, int partNumber, const QString& formatItem);
// The bridge of the item in `row` (from 1) in a join's run folder: "<row>-<displayed name>.mpeg",
// the displayed name shortened where the whole would pass the file system's name limit. The row
// keeps apart the bridges of one file listed twice.
QString JoinerBridgePath(const base::WorkFolder& run, int row, const QString& displayName);
// The bridges appended, in the same folder: "TempJoinedFile.mpeg".
QString JoinedTempPath(const base::WorkFolder& run);
// The CD burner's track of the item in `row` (from 1), in its run's folder:
// "<row>-<displayed name>.wav", lower-cased, the name shortened where the whole would pass the
// file system's limit on a name. The row keeps apart the tracks of files of one name.
QString BurnerTrackPath(const base::WorkFolder& runFolder, int row, const QString& displayName);

// "<folder>/<name> (<k>).<extension>": the k-th file of one name ("song (2).mp3"; "notes (2)"
// without an extension).
QString NumberedName(const QString& path, int k);

// "The file: \r\n<path>\r\nis already exists, overwrite it?"
QString OverwriteQuestion(const QString& path);

} // namespace rb
