#pragma once
// Items lists are shared between processes: the window showing a list and any number of
// reelbatch-cli commands may change it at once. Every read-modify-write of a list file runs
// under a ListLock, and a process that kept a list in memory merges what another one wrote
// in the meantime instead of writing its old copy over it.
#include "ItemRecord.h"

#include <QString>

#include <vector>

namespace rb {

// An advisory lock (flock) for changing the lists of one folder, held for as long as it
// lives. The lock is taken on the folder that holds the list, not on the list file: a save
// puts a new file in place, and a lock on the old file would not keep out the next writer.
class ListLock {
public:
    // Waits until the lock is held, or fails (held() false, error() the reason).
    explicit ListLock(const QString& listPath);
    ~ListLock();
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

    bool held() const { return m_fd >= 0; }
    const QString& error() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};

// The rows to write when this process changed `base` into `mine` while another one changed
// it into `theirs` on disk. Records are matched by their whole content. Rows the other
// process added come last; rows it removed, and that this process left as they were, go;
// everything else stays as this process has it, in its order.
std::vector<ItemRecord> MergeListChanges(const std::vector<ItemRecord>& base,
                                         const std::vector<ItemRecord>& mine,
                                         const std::vector<ItemRecord>& theirs);

} // namespace rb
