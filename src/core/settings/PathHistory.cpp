/*
 * Keeps the destination history as a CRLF-separated file in the data folder. Reads go through
 * ReadPathHistory, which creates a missing file empty, and each change rewrites the whole list
 * through PutOnTopOfPathHistory. SeedPathHistory and EnsureDestinationFolder both add entries
 * through it, so they share its newest-first order and 16-entry cap.
 */
#include "PathHistory.h"

#include "AppPaths.h"
#include "Prompt.h"
#include "core/files/FileHelpers.h"
#include "core/text/TextHelpers.h"

#include <QDir>
#include <QStandardPaths>

namespace rb {

QString PathHistoryFile() { return DataDir() + QStringLiteral("PathHistory"); }

ReadResult<QStringList> ReadPathHistory() {
    const QString file = PathHistoryFile();
    ReadResult<QString> text = LoadTextFile(file);
    if (text.missing()) {
        MakeFolder(DataDir());
        // The write's outcome is not checked; the empty list is returned either way.
        WriteFileAtomic(file, QByteArray()); // made empty, as the history starts
        return QStringList();
    }
    if (!text) return ReadResult<QStringList>::Unreadable(text.error());
    QStringList lines = text.value().split(QStringLiteral("\r\n"));
    // Dropping empty strings discards blank lines and the piece after a trailing CRLF.
    lines.removeAll(QString());
    return lines;
}

SaveResult PutOnTopOfPathHistory(const QString& text) {
    const ReadResult<QStringList> read = ReadPathHistory();
    if (!read)
        return SaveResult::Failed(QStringLiteral("it could not be read (") + read.error() + QLatin1Char(')'));
    QStringList lines = read.value();
    // The match is exact and case-sensitive, and only its first copy is removed; with 16 entries a
    // new folder makes 17 and the oldest is dropped.
    const qsizetype at = lines.indexOf(text);
    if (at >= 0) lines.removeAt(at);
    lines.prepend(text);
    while (lines.size() > kPathHistoryMax) lines.removeLast();
    return SaveTextFile(lines.join(QStringLiteral("\r\n")), PathHistoryFile());
}

QString PathHistoryNotSavedMessage(const SaveResult& r) {
    return QStringLiteral("The destination history could not be saved: ") + r.error();
}

QString DefaultDestinationFolder() {
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    const QString folder = !videos.isEmpty() && FolderExists(videos) ? videos : QDir::homePath();
    // cleanPath drops any trailing slash, so exactly one is added back.
    return WithTrailingSlash(QDir::cleanPath(folder));
}

void SeedPathHistory() {
    const ReadResult<QStringList> entries = ReadPathHistory();
    if (entries && entries.value().isEmpty()) (void)PutOnTopOfPathHistory(DefaultDestinationFolder());
}

FolderCheck EnsureDestinationFolder(QString& path) {
    path = WithTrailingSlash(path);
    if (FolderExists(path)) return FolderCheck::Exists;
    const QString question = QStringLiteral("The folder ") + path + QStringLiteral(" does not exist.") +
                             QString(44, QLatin1Char(' ')) + QStringLiteral("\r\n\r\nWould you like to create it?");
    if (Ask(question, PromptButtons::YesNo) != PromptAnswer::Yes) return FolderCheck::Declined;
    if (path.isEmpty() || MakeFolder(path) != 0) {
        MsgBox(QStringLiteral("The path: ") + path + QStringLiteral(" cannot be created."));
        return FolderCheck::Failed;
    }
    // Only a folder created here is added to the history; one that already existed is not.
    if (const SaveResult r = PutOnTopOfPathHistory(path); !r) MsgBox(PathHistoryNotSavedMessage(r));
    return FolderCheck::Created;
}

} // namespace rb
