#include "ItemsListFile.h"

#include "core/files/FileHelpers.h"

#include <QByteArrayView>
#include <QFile>

#include <cstring>
#include <sys/stat.h>

namespace rb {

namespace {

const QByteArray ItemMark = QByteArrayLiteral("<ITEM>");
const QByteArray ItemEnd = QByteArrayLiteral("</ITEM>");

struct FileTag {
    QByteArray name;  // "Item Name"
    QByteArray open;  // "<Item Name>"
    QByteArray close; // "</Item Name>"
    int column;
};

// The tags in file order.
const std::array<FileTag, ItemColumnCount>& FileTags() {
    static const std::array<FileTag, ItemColumnCount> tags = [] {
        std::array<FileTag, ItemColumnCount> t;
        for (int i = 0; i < ItemColumnCount; ++i) {
            const int column = FileFieldOrder()[i];
            const QByteArray name = ItemColumns()[column - 1].fileTag.toLatin1();
            t[i] = {name, '<' + name + '>', "</" + name + '>', column};
        }
        return t;
    }();
    return tags;
}

bool IsValidUtf8(const char* s, qsizetype n) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    qsizetype i = 0;
    while (i < n) {
        // Plain ASCII runs are checked eight bytes at a time.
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

// The file-order index of a tag name, -1 for any other name. `expected` is tried first, as
// the fields of a well-formed record come in file order.
int TagIndex(const char* name, qsizetype len, int expected) {
    const auto& tags = FileTags();
    auto same = [&](int i) {
        return tags[i].name.size() == len && std::memcmp(tags[i].name.constData(), name, size_t(len)) == 0;
    };
    if (expected >= 0 && expected < ItemColumnCount && same(expected)) return expected;
    for (int i = 0; i < ItemColumnCount; ++i)
        if (same(i)) return i;
    return -1;
}

QString IconNumber(const QString& v) {
    bool ok = false;
    const double d = v.trimmed().toDouble(&ok);
    if (!ok || !(d > -2147483648.0 && d < 2147483647.0)) return {};
    return QString::number(qRound64(d));
}

} // namespace

QByteArray ItemsListBytes(const std::vector<ItemRecord>& items) {
    const auto& tags = FileTags();
    QString text;
    qsizetype guess = 2;
    for (const ItemRecord& r : items) {
        guess += 13 + 460;
        for (const FileTag& t : tags)
            guess += r.at(t.column).size();
    }
    text.reserve(guess);
    for (const ItemRecord& r : items) {
        text += QLatin1String(ItemMark);
        for (const FileTag& t : tags) {
            text += QLatin1String(t.open);
            text += r.at(t.column);
            text += QLatin1String(t.close);
        }
        text += QLatin1String(ItemEnd);
    }
    text += QLatin1String("\r\n");
    return text.toUtf8();
}

bool WriteItemsListFile(const QString& path, const std::vector<ItemRecord>& items, QString* error) {
    return WriteFileAtomic(path, ItemsListBytes(items), error);
}

bool SourceFileExists(const QString& path) {
    // A NUL would cut the path short on its way to the system.
    if (path.isEmpty() || path.contains(QChar(0))) return false;
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

ItemsListContent ParseItemsList(const QByteArray& bytes, const SourceCheck& sourceExists) {
    ItemsListContent result;
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    const bool utf8 = IsValidUtf8(p, n);
    auto decode = [&](qsizetype from, qsizetype to) {
        return NormaliseLineEnds(utf8 ? QString::fromUtf8(p + from, to - from)
                                      : FromWindows1252(p + from, to - from));
    };
    const auto& tags = FileTags();

    Slot found[ItemColumnCount];
    auto reset = [&] {
        for (Slot& s : found)
            s = {-1, -1};
    };
    auto finishPiece = [&](qsizetype from, qsizetype to) {
        if (to - from <= 4) return;
        auto field = [&](int fileIndex) {
            const Slot& s = found[fileIndex];
            return s.openEnd >= 0 && s.closeStart >= 0 ? decode(s.openEnd, s.closeStart) : QString();
        };
        ItemRecord r;
        r.Source = field(6);
        if (!sourceExists || !sourceExists(r.Source)) {
            ++result.dropped;
            return;
        }
        for (int i = 0; i < ItemColumnCount; ++i)
            if (i != 6) r.at(tags[i].column) = field(i);
        r.Inc = r.Inc == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
        r.Type = IconNumber(r.Type);
        SetProgress(r, r.Progress, false);
        result.items.push_back(std::move(r));
    };

    reset();
    qsizetype pieceStart = 0;
    qsizetype pos = 0;
    int expected = 0;
    while (pos < n) {
        const void* hit = std::memchr(p + pos, '<', size_t(n - pos));
        if (!hit) break;
        const qsizetype i = static_cast<const char*>(hit) - p;
        // A tag name runs to the next ">"; another "<" first means this one opens no tag.
        qsizetype j = i + 1;
        const qsizetype limit = qMin(n, i + 2 + 16);
        while (j < limit && p[j] != '>' && p[j] != '<')
            ++j;
        if (j < limit && p[j] == '>') {
            const char* name = p + i + 1;
            const qsizetype len = j - i - 1;
            if (len == 4 && std::memcmp(name, "ITEM", 4) == 0) {
                finishPiece(pieceStart, i);
                ++result.highestPieceIndex;
                pieceStart = j + 1;
                reset();
                expected = 0;
                pos = j + 1;
                continue;
            }
            const bool closing = len > 0 && name[0] == '/';
            const int t = closing ? TagIndex(name + 1, len - 1, expected - 1) : TagIndex(name, len, expected);
            if (t >= 0) {
                Slot& s = found[t];
                if (!closing) {
                    if (s.openEnd < 0) s.openEnd = j + 1;
                    expected = t + 1;
                } else if (s.openEnd >= 0 && s.closeStart < 0) {
                    s.closeStart = i;
                }
                pos = j + 1;
                continue;
            }
        }
        pos = i + 1;
    }
    finishPiece(pieceStart, n);
    return result;
}

ItemsListContent ReadItemsListFile(const QString& path, const SourceCheck& sourceExists) {
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return {};
    return ParseItemsList(f.readAll(), sourceExists);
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
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return 0;
    return int(f.readAll().count(ItemMark));
}

} // namespace rb
