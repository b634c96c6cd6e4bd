#pragma once
// Whole-file text reading and writing, folder making and the raw file handle wrapper the
// joining engine uses. Files that hold the user's data are replaced atomically.
#include "FileResult.h"

#include <QByteArray>
#include <QString>

namespace rb {

// True when the path names an ordinary, visible file.
bool FileExists(const QString& path);
// True when the path names a folder.
bool FolderExists(const QString& path);
// Creates every missing folder along the path; 0 on success, else the errno of the first failure.
int MakeFolder(const QString& path);
// The whole file, lines joined by CR LF, without the final CR LF; "" when it cannot be read.
QString ReadTextFile(const QString& path);
// Replaces the file with the text and one CR LF. Returns false (and an error text) on failure;
// the quiet callers ignore the result. The old file stays whole when writing fails.
bool WriteTextFile(const QString& text, const QString& path, QString* error = nullptr);
// The same two for a file that holds the user's data, which must not be taken for empty when
// it cannot be read, nor lost unseen when it cannot be written. Only ordinary files are read.
ReadResult<QString> LoadTextFile(const QString& path);
SaveResult SaveTextFile(const QString& text, const QString& path);
// Replaces the file with exactly these bytes: a temporary file beside it, written, flushed to
// the disk, then renamed over the file. False, with the system's reason ("No space left on
// device"), when any byte did not reach the disk; the old file is then left untouched.
bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// Puts a copy of an ordinary file in place the same way: the copy is whole or not there.
bool CopyFileAtomic(const QString& from, const QString& to, QString* error = nullptr);

// Raw file handles (64-bit sizes and positions).
struct FileHandleRecord {
    int handle = -1;
    QString path;
};
enum class FileAccess { Read, Write };
enum class FileCreation { OpenExisting, CreateAlways };
enum class SeekMethod { Begin, Current, End };

FileHandleRecord OpenFileHandle(const QString& path, FileAccess access, FileCreation creation);
void CloseFileHandle(FileHandleRecord& rec);
qint64 FileHandleSize(const FileHandleRecord& rec);
qint64 SeekFileHandle(const FileHandleRecord& rec, qint64 distance, SeekMethod method);
qint64 ReadFileHandle(const FileHandleRecord& rec, char* buffer, qint64 count);
qint64 WriteFileHandle(const FileHandleRecord& rec, const char* buffer, qint64 count);

} // namespace rb
