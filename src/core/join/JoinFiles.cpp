#include "JoinFiles.h"

#include "core/files/FileHelpers.h"

#include <QFile>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace rb::join {

int JoinPercent(qint64 position, qint64 size) {
    if (size <= 0) return 100;
    // Whole bytes over whole bytes: exact in long double for any file size a disk holds.
    const long double v = static_cast<long double>(position) * 100.0L / static_cast<long double>(size);
    return static_cast<int>(std::nearbyint(static_cast<double>(v))); // the default mode rounds halves to even
}

namespace {

QString reason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Only a file the join made is taken away; a device or a pipe named as the destination stays.
void removeTorn(FileHandleRecord& rec, const QString& path) {
    struct stat st {};
    const bool regular = rec.handle >= 0 && ::fstat(rec.handle, &st) == 0 && S_ISREG(st.st_mode);
    CloseFileHandle(rec);
    if (regular) QFile::remove(path);
}

struct Handle {
    FileHandleRecord rec;
    ~Handle() { CloseFileHandle(rec); }
};

} // namespace

JoinResult JoinFileList(const QStringList& files, const QString& destination, qint64 bufferSize,
                        JoinSink& sink, const std::atomic<bool>& abort) {
    JoinResult result;
    if (destination.isEmpty()) {
        sink.Error(kNoDestination, QStringLiteral("Destination file is not deaclered"));
        result.code = kNoDestination;
        return result;
    }
    if (files.isEmpty()) {
        sink.Error(kNothingToJoin, QStringLiteral("Nothing to join"));
        result.code = kNothingToJoin;
        return result;
    }
    if (bufferSize <= 0) {
        sink.Error(kBufferNotSet, QStringLiteral("Buffer size has not set. Set to 8192"));
        bufferSize = kDefaultBufferSize;
    }
    Handle dest;
    dest.rec = OpenFileHandle(destination, FileAccess::Write, FileCreation::CreateAlways);
    if (dest.rec.handle < 0) {
        sink.Error(kCannotOpenDestination, QStringLiteral("Cannot open detination file:-1"));
        result.code = kCannotOpenDestination;
        return result;
    }
    // One buffer for the whole join: the memory it takes does not grow with the files.
    std::vector<char> buffer(static_cast<size_t>(bufferSize));
    for (int i = 0; i < files.size(); ++i) {
        const QString& path = files[i];
        Handle src;
        src.rec = OpenFileHandle(path, FileAccess::Read, FileCreation::OpenExisting);
        if (src.rec.handle < 0) {
            sink.Error(kCannotOpenSource, QStringLiteral("Cannot open source file:-1"));
            result.code = kCannotOpenSource;
            return result;
        }
        const qint64 size = FileHandleSize(src.rec);
        qint64 position = 0;
        while (position < size && !abort.load(std::memory_order_relaxed)) {
            const qint64 chunk = qMin(bufferSize, size - position);
            const qint64 got = ReadFileHandle(src.rec, buffer.data(), chunk);
            if (got != chunk) {
                // The file shrank or its disk failed: what follows would not be the file.
                sink.Error(kCannotRead,
                           QStringLiteral("Cannot read source file: ") + path +
                               (got < 0 ? QStringLiteral(" (") + reason() + QLatin1Char(')') : QString()));
                removeTorn(dest.rec, destination);
                result.code = kCannotRead;
                return result;
            }
            if (WriteFileHandle(dest.rec, buffer.data(), chunk) != chunk) {
                const QString why = reason();
                sink.Error(kCannotWrite, QStringLiteral("Cannot write to destination file: ") + destination +
                                             QStringLiteral(" (") + why + QLatin1Char(')'));
                removeTorn(dest.rec, destination);
                result.code = kCannotWrite;
                return result;
            }
            position += chunk;
            sink.Progress(path, i + 1, JoinPercent(position, size), position);
        }
    }
    CloseFileHandle(dest.rec);
    result.aborted = abort.load();
    return result;
}

} // namespace rb::join
