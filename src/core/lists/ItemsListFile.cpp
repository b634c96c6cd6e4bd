#include "ItemsListFile.h"

#include "core/files/FileHelpers.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace rb {

namespace {

const QByteArray ItemMark = QByteArrayLiteral("<ITEM>");
const QByteArray ItemEnd = QByteArrayLiteral("</ITEM>");

// Up to 16 bytes compared as two machine words.
struct Pattern {
    quint64 word[2] = {0, 0};
    quint64 mask[2] = {0, 0};
    qsizetype size = 0;

    explicit Pattern(const QByteArray& b = {}) : size(b.size()) {
        char w[16] = {}, m[16] = {};
        for (qsizetype i = 0; i < size && i < 16; ++i)
            w[i] = b[i], m[i] = char(0xff);
        std::memcpy(word, w, 16);
        std::memcpy(mask, m, 16);
    }
    // True when the text at p[i] starts with the pattern.
    bool at(const char* p, qsizetype i, qsizetype n) const {
        if (i + 16 <= n) {
            quint64 a, b;
            std::memcpy(&a, p + i, 8);
            std::memcpy(&b, p + i + 8, 8);
            return (((a ^ word[0]) & mask[0]) | ((b ^ word[1]) & mask[1])) == 0;
        }
        if (i + size > n) return false;
        const char* w = reinterpret_cast<const char*>(word);
        return std::memcmp(p + i, w, size_t(size)) == 0;
    }
};

struct FileTag {
    QByteArray name;  // "Item Name"
    QByteArray open;  // "<Item Name>"
    QByteArray close; // "</Item Name>"
    int column;
    QString ItemRecord::*field;
    Pattern openAt, closeAt;
};

// The tags in file order.
const std::array<FileTag, ItemColumnCount>& FileTags() {
    static const std::array<FileTag, ItemColumnCount> tags = [] {
        std::array<FileTag, ItemColumnCount> t;
        for (int i = 0; i < ItemColumnCount; ++i) {
            const int column = FileFieldOrder()[i];
            const QByteArray name = ItemColumns()[column - 1].fileTag.toLatin1();
            const QByteArray open = '<' + name + '>', close = "</" + name + '>';
            t[i] = {name,          open,          close, column, ItemColumns()[column - 1].field,
                    Pattern(open), Pattern(close)};
        }
        return t;
    }();
    return tags;
}

bool IsValidUtf8(const char* s, qsizetype n) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    qsizetype i = 0;
    while (i < n) {
        // Plain ASCII runs are checked many bytes at a time.
#ifdef __SSE2__
        if (i + 64 <= n) {
            const auto* q = reinterpret_cast<const __m128i*>(p + i);
            const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(q), _mm_loadu_si128(q + 1)),
                                             _mm_or_si128(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3)));
            if (_mm_movemask_epi8(any) == 0) {
                i += 64;
                continue;
            }
        }
#endif
        if (i + 8 <= n) {
            quint64 w;
            std::memcpy(&w, p + i, 8);
            if ((w & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        quint32 cp;
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3, cp = c & 0x07;
        else
            return false;
        if (i + extra >= n) return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = p[i + k];
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

QString FromWindows1252(const char* s, qsizetype n) {
    static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString out(n, Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        d[i] = QChar(c >= 0x80 && c < 0xA0 ? high[c - 0x80] : char16_t(c));
    }
    return out;
}

// Line ends inside a value come back as CR LF, as when the file is read line by line.
QString NormaliseLineEnds(const QString& v) {
    if (!v.contains(QLatin1Char('\r')) && !v.contains(QLatin1Char('\n'))) return v;
    QString out;
    out.reserve(v.size() + 8);
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < v.size() && v[i + 1] == QLatin1Char('\n')) ++i;
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

struct Slot {
    qsizetype openEnd;
    qsizetype closeStart;
};

// The file-order index of a tag name, -1 for any other name.
int TagIndex(const std::array<FileTag, ItemColumnCount>& tags, const char* name, qsizetype len) {
    for (int i = 0; i < ItemColumnCount; ++i)
        if (tags[i].name.size() == len && std::memcmp(tags[i].name.constData(), name, size_t(len)) == 0)
            return i;
    return -1;
}

// The position of the next "<" from `from`, or n. Values are short, so sixteen bytes are
// looked at in one step rather than calling into the library for every value.
inline qsizetype NextLessThan(const char* p, qsizetype from, qsizetype n) {
    qsizetype i = from;
#ifdef __SSE2__
    const __m128i lt = _mm_set1_epi8('<');
    while (i + 16 <= n) {
        const int hits =
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), lt));
        if (hits) return i + __builtin_ctz(unsigned(hits));
        i += 16;
    }
#endif
    while (i < n && p[i] != '<')
        ++i;
    return i;
}

QString IconNumber(const QString& v) {
    bool ok = false;
    const double d = v.trimmed().toDouble(&ok);
    if (!ok || !(d > -2147483648.0 && d < 2147483647.0)) return {};
    return QString::number(qRound64(d));
}

} // namespace

namespace {
// Appends a value as UTF-8; `out` has room for 3 bytes per UTF-16 unit.
char* PutUtf8(char* out, const QString& v) {
    const char16_t* s = reinterpret_cast<const char16_t*>(v.constData());
    const qsizetype n = v.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
                *out++ = char(0xF0 | (c >> 18));
                *out++ = char(0x80 | ((c >> 12) & 0x3F));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
                continue;
            }
            c = 0xFFFD; // a lone half of a pair
        }
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

char* Put(char* out, const QByteArray& b) {
    std::memcpy(out, b.constData(), size_t(b.size()));
    return out + b.size();
}
} // namespace

QByteArray ItemsListBytes(const std::vector<ItemRecord>& items) {
    const auto& tags = FileTags();
    qsizetype tagBytes = ItemMark.size() + ItemEnd.size();
    for (const FileTag& t : tags)
        tagBytes += t.open.size() + t.close.size();
    qsizetype room = 2 + qsizetype(items.size()) * tagBytes;
    for (const ItemRecord& r : items)
        for (const FileTag& t : tags)
            room += 3 * (r.*(t.field)).size();
    QByteArray bytes(room, Qt::Uninitialized);
    char* out = bytes.data();
    for (const ItemRecord& r : items) {
        out = Put(out, ItemMark);
        for (const FileTag& t : tags) {
            out = Put(out, t.open);
            out = PutUtf8(out, r.*(t.field));
            out = Put(out, t.close);
        }
        out = Put(out, ItemEnd);
    }
    *out++ = '\r';
    *out++ = '\n';
    bytes.truncate(out - bytes.constData());
    return bytes;
}

SaveResult WriteItemsListFile(const QString& path, const std::vector<ItemRecord>& items) {
    QString why;
    if (!WriteFileAtomic(path, ItemsListBytes(items), &why)) return SaveResult::Failed(why);
    return {};
}

bool SourceFileExists(const QString& path) {
    // A NUL would cut the path short on its way to the system.
    if (path.isEmpty() || path.contains(QChar(0))) return false;
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {
// The path may point into the list's text, so it is copied to get its terminating NUL.
bool NativeFileExists(const QByteArray& path) {
    struct stat st {};
    return !path.isEmpty() && !path.contains('\0') &&
           ::stat(std::string(path.constData(), size_t(path.size())).c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

// The existence check on paths in the file system's own encoding.
std::vector<bool> NativeFilesExist(const std::vector<QByteArray>& paths) {
    std::vector<bool> exists(paths.size(), false);
    // Items of a list mostly come from a few folders. A folder with many of them is listed
    // once instead of asking for every file on its own.
    std::unordered_map<std::string_view, std::vector<size_t>> byFolder;
    std::string_view lastFolder;
    std::vector<size_t>* lastGroup = nullptr;
    for (size_t i = 0; i < paths.size(); ++i) {
        const QByteArray& path = paths[i];
        const qsizetype slash = path.lastIndexOf('/');
        if (slash < 0 || path.contains('\0')) {
            exists[i] = NativeFileExists(path);
            continue;
        }
        const std::string_view folder(path.constData(), size_t(slash + 1));
        if (!lastGroup || folder != lastFolder) {
            lastFolder = folder;
            lastGroup = &byFolder[folder];
        }
        lastGroup->push_back(i);
    }
    for (const auto& [folder, group] : byFolder) {
        DIR* d = group.size() >= 16 ? ::opendir(std::string(folder).c_str()) : nullptr;
        if (!d) {
            for (size_t i : group)
                exists[i] = NativeFileExists(paths[i]);
            continue;
        }
        // The group's file names go into an open-addressed table (items of the same file
        // chained); each entry of the listing is looked up in it as it comes.
        const size_t m = group.size();
        size_t capacity = 16;
        while (capacity < 2 * m)
            capacity <<= 1;
        const size_t mask = capacity - 1;
        std::vector<int> table(capacity, -1), same(m, -1);
        auto nameOf = [&](size_t k) {
            const QByteArray& path = paths[group[k]];
            return std::string_view(path.constData() + folder.size(), size_t(path.size()) - folder.size());
        };
        const std::hash<std::string_view> hash;
        for (size_t k = 0; k < m; ++k) {
            const std::string_view name = nameOf(k);
            size_t h = hash(name) & mask;
            while (table[h] >= 0 && nameOf(size_t(table[h])) != name)
                h = (h + 1) & mask;
            if (table[h] >= 0)
                same[k] = std::exchange(same[size_t(table[h])], int(k));
            else
                table[h] = int(k);
        }
        while (const dirent* e = ::readdir(d)) {
            if (e->d_type != DT_REG && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) continue;
            const std::string_view name(e->d_name);
            size_t h = hash(name) & mask;
            while (table[h] >= 0 && nameOf(size_t(table[h])) != name)
                h = (h + 1) & mask;
            // A link, or a file system that does not tell the kind, is asked about the target.
            for (int k = table[h]; k >= 0; k = same[size_t(k)]) {
                const size_t i = group[size_t(k)];
                exists[i] = e->d_type == DT_REG || NativeFileExists(paths[i]);
            }
        }
        ::closedir(d);
    }
    return exists;
}
} // namespace

std::vector<bool> SourceFilesExist(const std::vector<QString>& paths) {
    std::vector<QByteArray> native;
    native.reserve(paths.size());
    for (const QString& p : paths)
        native.push_back(p.contains(QChar(0)) ? QByteArray() : QFile::encodeName(p));
    return NativeFilesExist(native);
}

ItemsListContent ParseItemsList(const QByteArray& bytes, const SourceCheck& sourceExists) {
    ItemsListContent result;
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    const bool utf8 = IsValidUtf8(p, n);
    const auto& tags = FileTags();
    static const QString Zero = QStringLiteral("0"), One = QStringLiteral("1");
    static const std::array<QString, 10> Digits = [] {
        std::array<QString, 10> d;
        for (int i = 0; i < 10; ++i)
            d[i] = QString::number(i);
        return d;
    }();
    static const Pattern ItemAt(ItemMark);
    enum { IncAt = 0, TypeAt = 1, SourceAt = 6, PercentAt = 24 };

    // Neighbouring items often share values (codec, rates, range): the text of the field
    // before is reused when the bytes are the same, so they share one string.
    QByteArrayView lastBytes[ItemColumnCount];
    QString lastValue[ItemColumnCount];
    auto decode = [&](int t, QByteArrayView b) -> QString {
        if (b.isEmpty()) return {};
        if (b == lastBytes[t]) return lastValue[t];
        QString v = utf8 ? QString::fromUtf8(b) : FromWindows1252(b.data(), b.size());
        if (std::memchr(b.data(), '\r', size_t(b.size())) || std::memchr(b.data(), '\n', size_t(b.size())))
            v = NormaliseLineEnds(v);
        lastBytes[t] = b;
        lastValue[t] = v;
        return v;
    };

    Slot found[ItemColumnCount];
    auto field = [&](int t) {
        const Slot& s = found[t];
        return s.openEnd >= 0 && s.closeStart >= 0 ? QByteArrayView(p + s.openEnd, s.closeStart - s.openEnd)
                                                   : QByteArrayView();
    };
    // The source paths as the file system wants them, for the check at the end.
    std::vector<QByteArray> nativeSources;
    auto finishPiece = [&](qsizetype from, qsizetype to) {
        if (to - from <= 4) return;
        ItemRecord& r = result.items.emplace_back();
        for (int t = 0; t < ItemColumnCount; ++t) {
            if (t == IncAt || t == TypeAt || t == PercentAt) continue;
            const QByteArrayView b = field(t);
            if (!b.isEmpty()) r.*(tags[t].field) = decode(t, b);
        }
        r.Inc = field(IncAt) == "1" ? One : Zero;
        const QByteArrayView type = field(TypeAt);
        if (type.size() == 1 && type[0] >= '0' && type[0] <= '9')
            r.Type = Digits[type[0] - '0'];
        else if (!type.isEmpty())
            r.Type = IconNumber(decode(TypeAt, type));
        // Loaded items start idle: the stored fraction is not used.
        r.COL_PERCENT = Zero;
        if (!sourceExists) {
            const QByteArrayView src = field(SourceAt);
            const bool asIs = utf8 && !src.contains('\r') && !src.contains('\n');
            nativeSources.push_back(
                asIs ? QByteArray::fromRawData(src.data(), src.size())
                     : (r.Source.contains(QChar(0)) ? QByteArray() : QFile::encodeName(r.Source)));
        }
    };
    // What a "<" at i starts. The tags of a well-formed record come in file order, so the
    // closing tag of the field just opened and the opening tag of the next field are tried
    // before the name is read out.
    int expected = 0, open = -1;
    auto opening = [&](int t, qsizetype end) {
        if (found[t].openEnd < 0) found[t].openEnd = end;
        expected = t + 1;
        open = t;
    };
    auto closing = [&](int t, qsizetype start) {
        Slot& s = found[t];
        if (s.openEnd >= 0 && s.closeStart < 0) s.closeStart = start;
        open = -1;
    };
    auto reset = [&] {
        for (Slot& s : found)
            s = {-1, -1};
        expected = 0;
        open = -1;
    };

    result.items.reserve(size_t(n / 400 + 1));
    reset();
    qsizetype pieceStart = 0;
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype i = NextLessThan(p, pos, n);
        if (i >= n) break;
        if (open >= 0 && tags[open].closeAt.at(p, i, n)) {
            const int t = open;
            closing(t, i);
            pos = i + tags[t].close.size();
            continue;
        }
        if (expected < ItemColumnCount && tags[expected].openAt.at(p, i, n)) {
            const int t = expected;
            pos = i + tags[t].open.size();
            opening(t, pos);
            continue;
        }
        if (ItemAt.at(p, i, n)) {
            finishPiece(pieceStart, i);
            ++result.highestPieceIndex;
            pieceStart = i + ItemMark.size();
            reset();
            pos = pieceStart;
            continue;
        }
        // Any other "<": its name runs to the next ">"; another "<" first means no tag.
        qsizetype j = i + 1;
        const qsizetype limit = qMin(n, i + 2 + 16);
        while (j < limit && p[j] != '>' && p[j] != '<')
            ++j;
        if (j < limit && p[j] == '>') {
            const char* name = p + i + 1;
            const qsizetype len = j - i - 1;
            const bool isClose = len > 0 && name[0] == '/';
            const int t = isClose ? TagIndex(tags, name + 1, len - 1) : TagIndex(tags, name, len);
            if (t >= 0) {
                if (isClose)
                    closing(t, i);
                else
                    opening(t, j + 1);
                pos = j + 1;
                continue;
            }
        }
        pos = i + 1;
    }
    finishPiece(pieceStart, n);

    // Items whose source file is gone are left out.
    std::vector<bool> keep;
    if (sourceExists) {
        keep.reserve(result.items.size());
        for (const ItemRecord& r : result.items)
            keep.push_back(sourceExists(r.Source));
    } else {
        keep = NativeFilesExist(nativeSources);
    }
    size_t out = 0;
    for (size_t i = 0; i < result.items.size(); ++i) {
        if (!keep[i]) continue;
        if (out != i) result.items[out] = std::move(result.items[i]);
        ++out;
    }
    result.dropped = int(result.items.size() - out);
    result.items.resize(out);
    return result;
}

namespace {

QString SystemReason(int err) {
    return QString::fromLocal8Bit(::strerror(err));
}

ListFileStamp StampOf(const struct stat& st) {
    ListFileStamp s;
    s.exists = true;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

// An open list file. Only ordinary files are read: a pipe or device named like a list would
// never end. The open itself does not wait on a pipe.
class ListFileReader {
public:
    explicit ListFileReader(const QString& path) {
        if (path.isEmpty() || path.contains(QChar(0))) {
            m_missing = true;
            return;
        }
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                m_missing = true;
            else
                m_error = SystemReason(errno);
            return;
        }
        struct stat st {};
        if (::fstat(m_fd, &st) != 0) {
            m_error = SystemReason(errno);
        } else if (!S_ISREG(st.st_mode)) {
            m_error = S_ISDIR(st.st_mode) ? SystemReason(EISDIR) : QStringLiteral("Not an ordinary file");
        } else {
            m_stamp = StampOf(st);
        }
    }
    ~ListFileReader() {
        if (m_fd >= 0) ::close(m_fd);
    }
    ListFileReader(const ListFileReader&) = delete;
    ListFileReader& operator=(const ListFileReader&) = delete;

    bool missing() const { return m_missing; }
    const QString& error() const { return m_error; }
    bool usable() const { return !m_missing && m_error.isEmpty(); }
    const ListFileStamp& stamp() const { return m_stamp; }

    // The next piece of at most `room` bytes into `to`; 0 at the end, -1 on a failure.
    qint64 read(char* to, qint64 room) {
        for (;;) {
            const ssize_t n = ::read(m_fd, to, size_t(room));
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            m_error = SystemReason(errno);
            return -1;
        }
    }

    // The whole file, up to MaxListFileBytes.
    bool readAll(QByteArray& bytes) {
        if (m_stamp.size > MaxListFileBytes) {
            m_error = TooLargeReason(m_stamp.size);
            return false;
        }
        bytes.resize(qsizetype(m_stamp.size) + 1);
        qsizetype have = 0;
        for (;;) {
            if (have == bytes.size()) {
                // The file grew while it was read.
                if (have > MaxListFileBytes) {
                    m_error = TooLargeReason(have);
                    return false;
                }
                bytes.resize(qMin<qsizetype>(have * 2 + 4096, MaxListFileBytes + 1));
            }
            const qint64 n = read(bytes.data() + have, bytes.size() - have);
            if (n < 0) return false;
            if (n == 0) break;
            have += qsizetype(n);
        }
        bytes.truncate(have);
        return true;
    }

    static QString TooLargeReason(qint64 size) {
        return QStringLiteral("File too large for an items list (%1 MB; a list file holds at most %2 MB)")
            .arg(size / (1024 * 1024))
            .arg(MaxListFileBytes / (1024 * 1024));
    }

private:
    int m_fd = -1;
    bool m_missing = false;
    QString m_error;
    ListFileStamp m_stamp;
};

// True when the text is empty or its first record mark stands at the start (after a byte
// order mark and blanks): the program writes nothing else into a list file.
bool LooksLikeItemsList(const QByteArray& bytes) {
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return i == bytes.size() || QByteArrayView(bytes).sliced(i).startsWith(ItemMark);
}

} // namespace

ListFileStamp StampOfListFile(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return StampOf(st);
}

bool KeepEverySource(const QString&) {
    return true;
}

ItemsListContent ReadItemsListFile(const QString& path, const SourceCheck& sourceExists) {
    ItemsListContent c;
    ListFileReader f(path);
    c.missing = f.missing();
    c.stamp = f.stamp();
    if (!f.usable()) {
        c.error = f.error();
        return c;
    }
    // Running out of memory on a big list is a list that cannot be read, not the end of the
    // program.
    try {
        QByteArray bytes;
        if (!f.readAll(bytes)) {
            c.error = f.error();
            return c;
        }
        c.isList = LooksLikeItemsList(bytes);
        ItemsListContent parsed = ParseItemsList(bytes, sourceExists);
        c.items = std::move(parsed.items);
        c.highestPieceIndex = parsed.highestPieceIndex;
        c.dropped = parsed.dropped;
    } catch (const std::bad_alloc&) {
        c = ItemsListContent{};
        c.stamp = f.stamp();
        c.error = SystemReason(ENOMEM);
    }
    return c;
}

QString ListMarkupIn(const QString& text) {
    // Every token of the markup begins with "<": text without one is passed at once.
    if (!text.contains(QLatin1Char('<'))) return {};
    static const QStringList tokens = [] {
        QStringList t{QString::fromLatin1(ItemMark), QString::fromLatin1(ItemEnd)};
        for (const FileTag& tag : FileTags())
            t << QString::fromLatin1(tag.open) << QString::fromLatin1(tag.close);
        return t;
    }();
    for (const QString& token : tokens)
        if (text.contains(token)) return token;
    return {};
}

QString ExtractTag(const QString& tag, const QString& text) {
    if (text.size() <= 4) return {};
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const qsizetype start = text.indexOf(open);
    if (start < 0) return {};
    const qsizetype from = start + open.size();
    const qsizetype end = text.indexOf(QLatin1String("</") + tag + QLatin1Char('>'), from);
    if (end < 0) return {};
    return text.mid(from, end - from);
}

int ListRecordCount(const QString& path) {
    ListFileReader f(path);
    if (!f.usable()) return 0;
    // A mark may lie across two pieces: the last bytes of one piece go before the next.
    const qsizetype keep = ItemMark.size() - 1;
    QByteArray buf(keep + 64 * 1024, Qt::Uninitialized);
    qsizetype carried = 0;
    int count = 0;
    // Nothing beyond the biggest list file is looked at.
    for (qint64 total = 0; total < MaxListFileBytes;) {
        const qint64 n = f.read(buf.data() + carried, buf.size() - carried);
        if (n <= 0) break;
        total += n;
        const QByteArrayView piece(buf.constData(), carried + qsizetype(n));
        for (qsizetype at = piece.indexOf(ItemMark); at >= 0;
             at = piece.indexOf(ItemMark, at + ItemMark.size()))
            ++count;
        carried = qMin(keep, piece.size());
        std::memmove(buf.data(), piece.data() + piece.size() - carried, size_t(carried));
    }
    return count;
}

} // namespace rb
