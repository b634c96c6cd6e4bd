#include "PathHistory.h"

#include "AppPaths.h"
#include "Prompt.h"
#include "core/files/FileHelpers.h"
#include "core/text/TextHelpers.h"

#include <QDir>
#include <QStandardPaths>

namespace rb {

QString PathHistoryFile() { return DataDir() + QStringLiteral("PathHistory"); }

QStringList ReadPathHistory() {
    const QString file = PathHistoryFile();
    if (!FileExists(file)) {
        MakeFolder(DataDir());
        WriteFileAtomic(file, QByteArray());
    }
    const QString text = ReadTextFile(file);
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeAll(QString());
    return lines;
}

void PutOnTopOfPathHistory(const QString& text) {
    QStringList lines = ReadPathHistory();
    const qsizetype at = lines.indexOf(text);
    if (at >= 0) lines.removeAt(at);
    lines.prepend(text);
    while (lines.size() > kPathHistoryMax) lines.removeLast();
    WriteTextFile(lines.join(QStringLiteral("\r\n")), PathHistoryFile());
}

QString DefaultDestinationFolder() {
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    const QString folder = !videos.isEmpty() && FolderExists(videos) ? videos : QDir::homePath();
    return WithTrailingSlash(QDir::cleanPath(folder));
}

void SeedPathHistory() {
    if (ReadPathHistory().isEmpty()) PutOnTopOfPathHistory(DefaultDestinationFolder());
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
    PutOnTopOfPathHistory(path);
    return FolderCheck::Created;
}

} // namespace rb
