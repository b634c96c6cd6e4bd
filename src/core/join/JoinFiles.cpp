#include "JoinFiles.h"

#include "core/files/FileHelpers.h"

#include <QFile>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rb::join {

int JoinPercent(qint64 position, qint64 size) {
    if (size <= 0) return 100;
    // Whole bytes over whole bytes: exact in long double for any file size a disk holds.
    const long double v = static_cast<long double>(position) * 100.0L / static_cast<long double>(size);
    return static_cast<int>(std::nearbyint(static_cast<double>(v))); // the default mode rounds halves to even
}

namespace {

QString reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isRegular(const FileHandleRecord& rec) {
    struct stat st {};
    return rec.handle >= 0 && ::fstat(rec.handle, &st) == 0 && S_ISREG(st.st_mode);
}

// Only a file the join made is taken away; a device or a pipe named as the destination stays.
void removeTorn(FileHandleRecord& rec, const QString& path) {
    const bool regular = isRegular(rec);
    CloseFileHandle(rec);
    if (regular) QFile::remove(path);
}

// Puts the joined bytes on the disk and closes the file: 0, or the errno of the sync or the
// close that failed (a disk that filled up or went away after the writes were taken). A
// device or a pipe that cannot be synced is no failure.
int syncAndClose(FileHandleRecord& rec) {
    int error = 0;
    if (::fsync(rec.handle) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    if (::close(rec.handle) != 0 && error == 0 && errno != EINTR) error = errno;
    rec.handle = -1;
    rec.path.clear();
    return error;
}

// About a mebibyte of whole chunks: few enough system calls that the join runs at the disk's
// pace, small enough that an abort is heard at once.
constexpr qint64 kBlockBytes = qint64(1) << 20;

struct Moved {
    enum Failure { None, Read, Write } failed = None;
    int error = 0; // errno of the failure, 0 for a source that ended early
};

// Moves blocks of bytes from one file's position to another's: inside the kernel
// (copy_file_range) while the two files allow it, else read into one buffer and written out.
// The buffer is made the first time it is needed and kept, so the memory stays flat.
class BlockMover {
public:
    explicit BlockMover(qint64 chunk) : m_block(qMax<qint64>(1, kBlockBytes / chunk) * chunk) {}
    qint64 blockSize() const { return m_block; }

    Moved Move(int in, int out, qint64 count) {
        qint64 done = 0;
        while (m_kernel && done < count) {
            const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(count - done), 0);
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // Not between these two files (other file systems, a device, an old kernel), or a
            // failure the plain calls below can tell as a read or a write: the rest goes that
            // way, with the file positions where the kernel left them.
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                          errno == EBADF || errno == EPERM || errno == ETXTBSY))
                m_kernel = false;
            break;
        }
        if (done == count) return {};
        if (m_buffer.empty()) m_buffer.resize(size_t(m_block));
        while (done < count) {
            const qint64 want = qMin<qint64>(count - done, qint64(m_buffer.size()));
            errno = 0;
            const qint64 got = ReadFileHandle(FileHandleRecord{in, {}}, m_buffer.data(), want);
            if (got != want) return {Moved::Read, got < 0 ? errno : 0};
            if (WriteFileHandle(FileHandleRecord{out, {}}, m_buffer.data(), want) != want)
                return {Moved::Write, errno};
            done += want;
        }
        return {};
    }

private:
    const qint64 m_block;
    bool m_kernel = true;
    std::vector<char> m_buffer;
};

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
    BlockMover mover(bufferSize);
    for (int i = 0; i < files.size(); ++i) {
        const QString& path = files[i];
        Handle src;
        src.rec = OpenFileHandle(path, FileAccess::Read, FileCreation::OpenExisting);
        if (src.rec.handle < 0) {
            sink.Error(kCannotOpenSource, QStringLiteral("Cannot open source file:-1"));
            removeTorn(dest.rec, destination);
            result.code = kCannotOpenSource;
            return result;
        }
        const qint64 size = FileHandleSize(src.rec);
        qint64 position = 0;
        while (position < size && !abort.load(std::memory_order_relaxed)) {
            // A block of whole chunks is moved at once; its chunks are then told one by one.
            const qint64 block = qMin(mover.blockSize(), size - position);
            const Moved m = mover.Move(src.rec.handle, dest.rec.handle, block);
            if (m.failed == Moved::Read) {
                // The file shrank or its disk failed: what follows would not be the file.
                sink.Error(
                    kCannotRead,
                    QStringLiteral("Cannot read source file: ") + path +
                        (m.error ? QStringLiteral(" (") + reason(m.error) + QLatin1Char(')') : QString()));
                removeTorn(dest.rec, destination);
                result.code = kCannotRead;
                return result;
            }
            if (m.failed == Moved::Write) {
                sink.Error(kCannotWrite, QStringLiteral("Cannot write to destination file: ") + destination +
                                             QStringLiteral(" (") + reason(m.error) + QLatin1Char(')'));
                removeTorn(dest.rec, destination);
                result.code = kCannotWrite;
                return result;
            }
            const qint64 blockEnd = position + block;
            while (position < blockEnd) {
                position += qMin(bufferSize, blockEnd - position);
                sink.Progress(path, i + 1, JoinPercent(position, size), position);
                if (position < blockEnd && abort.load(std::memory_order_relaxed)) {
                    // Heard within the block: the destination ends with the last chunk told.
                    const qint64 told = ::lseek(dest.rec.handle, 0, SEEK_CUR) - (blockEnd - position);
                    if (isRegular(dest.rec) && ::ftruncate(dest.rec.handle, told) == 0)
                        ::lseek(dest.rec.handle, told, SEEK_SET);
                    break;
                }
            }
        }
    }
    const bool regular = isRegular(dest.rec);
    if (const int error = syncAndClose(dest.rec)) {
        sink.Error(kCannotWrite, QStringLiteral("Cannot write to destination file: ") + destination +
                                     QStringLiteral(" (") + reason(error) + QLatin1Char(')'));
        if (regular) QFile::remove(destination);
        result.code = kCannotWrite;
        return result;
    }
    result.aborted = abort.load();
    return result;
}

} // namespace rb::join
