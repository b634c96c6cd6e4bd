#include "ListLock.h"

#include "core/text/TextHelpers.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace rb {

ListLock::ListLock(const QString& listPath) {
    QString folder = GetParentFolder(listPath);
    if (folder.isEmpty()) folder = QStringLiteral(".");
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = QString::fromLocal8Bit(::strerror(errno));
        return;
    }
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        m_error = QString::fromLocal8Bit(::strerror(errno));
        ::close(m_fd);
        m_fd = -1;
        return;
    }
}

ListLock::~ListLock() {
    // Closing the folder lets the lock go.
    if (m_fd >= 0) ::close(m_fd);
}

// Found by the hash table through the record's namespace.
static size_t qHash(const ItemRecord& r, size_t seed = 0) {
    return qHashMulti(seed, r.Source, r.ItemName, r.Range, r.Progress, r.COL_PERCENT);
}

namespace {

// How many times each record stands in the rows.
QHash<ItemRecord, int> Counts(const std::vector<ItemRecord>& rows) {
    QHash<ItemRecord, int> counts;
    counts.reserve(qsizetype(rows.size()));
    for (const ItemRecord& r : rows)
        ++counts[r];
    return counts;
}
} // namespace

std::vector<ItemRecord> MergeListChanges(const std::vector<ItemRecord>& base,
                                         const std::vector<ItemRecord>& mine,
                                         const std::vector<ItemRecord>& theirs) {
    if (mine == base) return theirs;
    if (theirs == base) return mine;
    QHash<ItemRecord, int> inBase = Counts(base);
    QHash<ItemRecord, int> inTheirs = Counts(theirs);
    std::vector<ItemRecord> out;
    out.reserve(mine.size() + theirs.size());
    // A row of mine that was there before, unchanged, and that the other process no longer
    // has, was removed (or changed) there.
    for (const ItemRecord& r : mine) {
        auto b = inBase.find(r);
        if (b != inBase.end() && *b > 0) {
            --*b;
            auto t = inTheirs.find(r);
            if (t == inTheirs.end() || *t == 0) continue;
            --*t;
        }
        out.push_back(r);
    }
    // What the other process has beyond the common start was added there.
    QHash<ItemRecord, int> before = Counts(base);
    for (const ItemRecord& r : theirs) {
        auto b = before.find(r);
        if (b != before.end() && *b > 0) {
            --*b;
            continue;
        }
        out.push_back(r);
    }
    return out;
}

} // namespace rb
