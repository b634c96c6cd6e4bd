#include "FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rb {

bool FileExists(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo fi(path);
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
    const QStringList parts = p.split(QLatin1Char('/'));
    QString built = p.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    for (const QString& part : parts) {
        if (part.isEmpty()) continue;
        built += part + QLatin1Char('/');
        const QByteArray native = QFile::encodeName(built);
        struct stat st {};
        if (::stat(native.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) continue;
            return ENOTDIR;
        }
        if (::mkdir(native.constData(), 0777) != 0 && errno != EEXIST) return errno == 0 ? -1 : errno;
    }
    return 0;
}

QString ReadTextFile(const QString& path) {
    if (!FileExists(path)) return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString all = QString::fromUtf8(f.readAll());
    // Lines end at CR LF, a lone CR or a lone LF; each is put back with CR LF.
    QString out;
    out.reserve(all.size() + 16);
    QString line;
    bool pending = false;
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
    if (pending) {
        out += line;
        out += QLatin1String("\r\n");
    }
    if (out.size() >= 3) out.chop(2);
    return out;
}

bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    if (f.write(bytes) != bytes.size()) {
        if (error) *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

bool WriteTextFile(const QString& text, const QString& path, QString* error) {
    return WriteFileAtomic(path, (text + QLatin1String("\r\n")).toUtf8(), error);
}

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
    const int whence = method == SeekMethod::Begin ? SEEK_SET : method == SeekMethod::Current ? SEEK_CUR : SEEK_END;
    const off_t pos = ::lseek(rec.handle, static_cast<off_t>(distance), whence);
    return pos < 0 ? -1 : static_cast<qint64>(pos);
}

qint64 ReadFileHandle(const FileHandleRecord& rec, char* buffer, qint64 count) {
    if (rec.handle < 0) return 0;
    qint64 done = 0;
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
