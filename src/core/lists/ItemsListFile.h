#pragma once
// The items list file: every record on one line, "<ITEM>" followed by the 25 tagged fields
// and "</ITEM>", records back to back, the line ended by CR LF. Values are not escaped, so a
// value holding a tag cuts its record short when read back.
#include "ItemRecord.h"
#include "core/files/FileResult.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace rb {

// The whole file for these items: one line and CR LF; no items give a lone CR LF.
QByteArray ItemsListBytes(const std::vector<ItemRecord>& items);
// Replaces the file atomically. On failure the old file stays as it was.
SaveResult WriteItemsListFile(const QString& path, const std::vector<ItemRecord>& items);

// Decides whether a record's source file is still there; an empty check asks the file system.
using SourceCheck = std::function<bool(const QString& path)>;
// True when a regular file is at the path (the check used while loading a list).
bool SourceFileExists(const QString& path);
// The same for many paths at once, listing each folder that holds many of them only once.
std::vector<bool> SourceFilesExist(const std::vector<QString>& paths);

// The biggest list file read. A list of many thousands of items is a few MB; a file far
// beyond that is not a list a user made, and reading it whole would take the memory.
inline constexpr qint64 MaxListFileBytes = 256LL * 1024 * 1024;

// What identifies one version of a list file: every save puts a new file in place.
struct ListFileStamp {
    bool exists = false;
    quint64 device = 0, inode = 0;
    qint64 size = 0, modifiedNs = 0, changedNs = 0;
    bool operator==(const ListFileStamp&) const = default;
};
ListFileStamp StampOfListFile(const QString& path);

struct [[nodiscard]] ItemsListContent {
    std::vector<ItemRecord> items; // the records kept, first record first
    int highestPieceIndex = 0;     // pieces of the text split at "<ITEM>", less one
    int dropped = 0;               // records whose source file is gone
    bool missing = false;          // there is no file at the path: an empty list
    QString error;                 // why the file could not be read; empty when it was
    bool isList = true;            // the file is empty or begins with a record
    ListFileStamp stamp;           // the file as it was read
    bool readable() const { return error.isEmpty(); }
};

// Reads a list from its file text. The text is split at every "<ITEM>"; each piece longer than
// 4 characters whose source file exists becomes an item. Its mark is "1" only when the stored
// value is exactly "1", its type the stored number ("" when not a number), and it starts idle
// (stored percentages are not used). Text that is not UTF-8 is read as Windows-1252, the code
// page older list files were written in.
ItemsListContent ParseItemsList(const QByteArray& bytes, const SourceCheck& sourceExists = {});
// The same for a file. A missing file is an empty list. A file that cannot be read (not an
// ordinary file, refused, larger than MaxListFileBytes, more than the memory holds) gives no
// items and the reason in `error`: it must not be written over as if it were empty.
ItemsListContent ReadItemsListFile(const QString& path, const SourceCheck& sourceExists = {});
// A check that keeps every record, for a command that changes a list it did not load for
// the user to see: records whose source is away (an unmounted drive) stay in the file.
bool KeepEverySource(const QString& path);

// The first piece of the file's markup ("<ITEM>", "</ITEM>", a field's "<Source>" or
// "</Source>") that the text holds; empty when it holds none. A value holding one would cut its
// record short, so such a value must not be written.
QString ListMarkupIn(const QString& text);

// The text between the first "<tag>" and the first "</tag>" after it; empty when the text is 4
// characters or shorter or either tag is missing.
QString ExtractTag(const QString& tag, const QString& text);

// The number of records a list file holds ("<ITEM>" marks), whether or not their sources exist.
// The file is read a piece at a time, so its size does not matter.
int ListRecordCount(const QString& path);

} // namespace rb
