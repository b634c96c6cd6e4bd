/*
 * Puts QString paths onto POSIX calls. Text is read whole, with its line ends made CR LF.
 * ReadTextFile turns any failure into "", while LoadTextFile tells a missing file from an
 * unreadable one. Every write goes through WriteFileAtomic, on which CopyFileAtomic, WriteTextFile
 * and SaveTextFile build. The raw handle functions share a FileHandleRecord, whose handle is -1
 * while nothing is open.
 */
#include "FileHelpers.h"

#include "files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rb {

bool FileExists(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo fi(path);
    // A file Qt counts as hidden (on Unix, a name starting with a dot) is reported as missing.
    return fi.exists() && fi.isFile() && !fi.isHidden();
}

bool FolderExists(const QString& path) {
    if (path.isEmpty()) return false;
    return QFileInfo(path).isDir();
}

int MakeFolder(const QString& path) {
    QString p = path;
    if (p.endsWith(QLatin1Char('/'))) p.chop(1);
    if (p.isEmpty()) return 0;
    // The path is made one prefix at a time: "/a/b/" becomes "/a/b", whose parts "", "a" and "b"
    // build "/", then "/a/", then "/a/b/". Empty parts are skipped, so doubled slashes do no harm.
    // An empty path or "/" returns 0 at once.
    const QStringList parts = p.split(QLatin1Char('/'));
    QString built = p.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    for (const QString& part : parts) {
        if (part.isEmpty()) continue;
        built += part + QLatin1Char('/');
        const QByteArray native = QFile::encodeName(built);
        struct stat st {};
        if (::stat(native.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) continue;
            // A part that exists but is not a folder stops the walk.
            return ENOTDIR;
        }
        // EEXIST is accepted because the folder may have been made between the stat and the mkdir.
        // -1 stands in when errno was left 0.
        if (::mkdir(native.constData(), 0777) != 0 && errno != EEXIST) return errno == 0 ? -1 : errno;
    }
    return 0;
}

namespace {
// Lines end at CR LF, a lone CR or a lone LF; each is put back with CR LF, and the final
// line end goes again.
QString JoinLines(const QString& all) {
    QString out;
    out.reserve(all.size() + 16);
    QString line;
    bool pending = false;
    // "a\r\nb\n" becomes "a\r\nb\r\n", and the chop below leaves "a\r\nb". A lone CR is taken as a
    // line end; a CR followed by LF is one line end.
    for (int i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < all.size() && all[i + 1] == QLatin1Char('\n')) ++i;
            out += line;
            out += QLatin1String("\r\n");
            line.clear();
            pending = false;
        } else {
            line += c;
            pending = true;
        }
    }
    // pending marks a last line with no line end of its own; it still gets a CR LF, so that the
    // chop below treats it like any other.
    if (pending) {
        out += line;
        out += QLatin1String("\r\n");
    }
    // The final CR LF is removed only when something stands before it: "a" becomes "a\r\n", then
    // "a".
    if (out.size() >= 3) out.chop(2);
    return out;
}
} // namespace

QString ReadTextFile(const QString& path) {
    // Every failure gives "", the same as an empty file; LoadTextFile is the reader that tells the
    // two apart.
    if (!FileExists(path)) return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return JoinLines(QString::fromUtf8(f.readAll()));
}

ReadResult<QString> LoadTextFile(const QString& path) {
    // A NUL would end the C string passed to open early, so such a path is reported as missing.
    if (path.isEmpty() || path.contains(QChar(0))) return ReadResult<QString>::Missing();
    // Opening does not wait: a pipe named like the file would hold the reader forever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Only a file that does not exist counts as Missing; any other failure, such as EACCES, is
        // Unreadable, with the system's text.
        if (errno == ENOENT) return ReadResult<QString>::Missing();
        return ReadResult<QString>::Unreadable(QString::fromLocal8Bit(::strerror(errno)));
    }
    struct stat st {};
    int err = 0;
    QByteArray bytes;
    if (::fstat(fd, &st) != 0) {
        err = errno;
    } else if (!S_ISREG(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    } else {
        char buf[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // An interrupted read is retried. A read of 0 bytes ends the file, and a real error
            // stops the loop with its errno kept for after the close.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                err = errno;
                break;
            }
            if (n == 0) break;
            bytes.append(buf, n);
        }
    }
    ::close(fd);
    if (err != 0) return ReadResult<QString>::Unreadable(QString::fromLocal8Bit(::strerror(err)));
    return JoinLines(QString::fromUtf8(bytes));
}

namespace {

QString SystemReason(int err) {
    return QString::fromLocal8Bit(::strerror(err));
}

} // namespace

bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error) {
    auto fail = [error](int err) {
        if (error) *error = SystemReason(err);
        return false;
    };
    if (path.isEmpty()) return fail(ENOENT);
    // A link keeps pointing where it did: the file it names is the one replaced.
    QString target = path;
    const QFileInfo info(path);
    // QFileInfo::isFile follows the link, and canonicalFilePath resolves the whole chain to the
    // real file. A link whose target is missing is replaced itself.
    if (info.isSymLink() && info.isFile()) target = info.canonicalFilePath();
    const QByteArray native = QFile::encodeName(target);
    struct stat old {};
    // The old file's mode is kept so the replacement can take the same permission bits; a folder
    // is refused before any temporary file is made.
    const bool hadOld = ::stat(native.constData(), &old) == 0;
    if (hadOld && S_ISDIR(old.st_mode)) return fail(EISDIR);

    base::AtomicFile file;
    if (const base::FileStatus made = file.Create(native.toStdString(), base::AtomicFile::Existing::Replace);
        !made.Ok())
        return fail(made.code);
    if (const base::FileStatus wrote = file.Write(bytes.constData(), std::size_t(bytes.size())); !wrote.Ok())
        return fail(wrote.code);
    // The permissions are set on the temporary file before Commit, so the file already has them
    // when it takes the old one's place.
    if (hadOld && ::fchmod(file.Fd(), old.st_mode & 07777) != 0) return fail(errno);
    // Every step is checked: a byte that is not on disk fails the write, and the old file
    // stays as it was.
    if (const base::FileStatus placed = file.Commit(); !placed.Ok()) return fail(placed.code);
    return true;
}

bool CopyFileAtomic(const QString& from, const QString& to, QString* error) {
    QFile f(from);
    if (!QFileInfo(from).isFile() || !f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    // The whole source is held in memory, then written in one atomic replace.
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error) *error = f.errorString();
        return false;
    }
    return WriteFileAtomic(to, bytes, error);
}

bool WriteTextFile(const QString& text, const QString& path, QString* error) {
    // The added CR LF is the one ReadTextFile drops, so reading "a" back after writing it gives
    // "a".
    return WriteFileAtomic(path, (text + QLatin1String("\r\n")).toUtf8(), error);
}

SaveResult SaveTextFile(const QString& text, const QString& path) {
    QString why;
    if (!WriteTextFile(text, path, &why)) return SaveResult::Failed(why);
    return {};
}

// CreateAlways adds create and truncate, with mode 0666 less the umask. OpenExisting fails on a
// missing file. A failure returns a handle of -1 and an empty path.
FileHandleRecord OpenFileHandle(const QString& path, FileAccess access, FileCreation creation) {
    FileHandleRecord rec;
    int flags = access == FileAccess::Read ? O_RDONLY : O_WRONLY;
    if (creation == FileCreation::CreateAlways) flags |= O_CREAT | O_TRUNC;
    flags |= O_CLOEXEC;
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
    if (fd < 0) return rec;
    rec.handle = fd;
    rec.path = path;
    return rec;
}

void CloseFileHandle(FileHandleRecord& rec) {
    // The handle is set to -1 afterwards, so a second call closes nothing.
    if (rec.handle >= 0) ::close(rec.handle);
    rec.handle = -1;
    rec.path.clear();
}

qint64 FileHandleSize(const FileHandleRecord& rec) {
    if (rec.handle < 0) return -1;
    struct stat st {};
    if (::fstat(rec.handle, &st) != 0) return -1;
    return st.st_size;
}

qint64 SeekFileHandle(const FileHandleRecord& rec, qint64 distance, SeekMethod method) {
    if (rec.handle < 0) return -1;
    const int whence = method == SeekMethod::Begin     ? SEEK_SET
                       : method == SeekMethod::Current ? SEEK_CUR
                                                       : SEEK_END;
    // Returns the new offset from the file's start, or -1.
    const off_t pos = ::lseek(rec.handle, static_cast<off_t>(distance), whence);
    return pos < 0 ? -1 : static_cast<qint64>(pos);
}

qint64 ReadFileHandle(const FileHandleRecord& rec, char* buffer, qint64 count) {
    if (rec.handle < 0) return 0;
    qint64 done = 0;
    // Reads until count bytes arrive or the file ends, so a short total means the end was reached.
    // An error returns -1, without the count of bytes already read.
    while (done < count) {
        const ssize_t n = ::read(rec.handle, buffer + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += n;
    }
    return done;
}

qint64 WriteFileHandle(const FileHandleRecord& rec, const char* buffer, qint64 count) {
    if (rec.handle < 0) return 0;
    qint64 done = 0;
    // Keeps writing until every byte is taken, retrying interrupted calls; an error returns -1.
    while (done < count) {
        const ssize_t n = ::write(rec.handle, buffer + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        done += n;
    }
    return done;
}

} // namespace rb
