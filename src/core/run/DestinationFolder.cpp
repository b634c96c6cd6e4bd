#include "DestinationFolder.h"

#include "core/files/FileHelpers.h"
#include "core/settings/Prompt.h"
#include "files/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

namespace rb::run {

bool PrepareDestinationFolder(const QString& folder) {
    if (!FolderExists(folder)) {
        // A file holding the name cannot become a folder: no question, only the answer.
        const QFileInfo named(folder.chopped(folder.endsWith(QLatin1Char('/')) ? 1 : 0));
        const bool fileInTheWay =
            !folder.isEmpty() && (named.exists() || named.isSymLink()) && !named.isDir();
        if (!fileInTheWay) {
            const QString q = QStringLiteral("The folder ") + folder +
                              QStringLiteral(" not exist.\r\nWould you like to create it?");
            if (Ask(q, PromptButtons::YesNo) != PromptAnswer::Yes) return false;
        }
        if (fileInTheWay || folder.isEmpty() || MakeFolder(folder) != 0 || !FolderExists(folder)) {
            MsgBox(QStringLiteral("The path: ") + folder + QStringLiteral(" cannot be created."));
            return false;
        }
    }
    // Temporary files of conversions whose programs were killed never get finished.
    base::AtomicFile::RemoveStale(QFile::encodeName(folder).toStdString());
    return true;
}

} // namespace rb::run
