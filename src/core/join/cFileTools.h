#pragma once
// The file joining engine: appends a list of files, byte for byte and in list order, into one
// destination file, or copies one file, in chunks of a set size. The work runs on a worker
// thread of its own (the job contract); its events reach the owner's thread in order, and
// Abort is heard between chunks. After an abort, Aborted comes first and then Done; an error
// ends the work without Done. A worker stuck in the system after an abort (a source on a hung
// drive) is let go when the job's grace is over: Aborted, then an Error of -1 and no Done.
//
//     cFileTools tools;
//     tools.Init();
//     tools.FilesAdd(a); tools.FilesAdd(b);
//     tools.setBufferSize(0x6000);
//     tools.setDestinationFile(out);
//     tools.JoinFiles(); // 0 when started; the events follow
#include "JoinFiles.h"
#include "core/ownerthread/OwnerJob.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace rb {

class cFileTools : public QObject {
    Q_OBJECT
public:
    explicit cFileTools(QObject* parent = nullptr);
    ~cFileTools() override;

    void setDestinationFile(const QString& sVal) { m_destination = sVal; }
    void setBufferSize(qint64 lVal) { m_bufferSize = lVal; }
    // The join or copy under way stops at its next chunk boundary.
    void Abort();
    int FilesCounter() const { return int(m_files.size()); }
    void FilesAdd(const QString& sFileName) { m_files << sFileName; }
    // Empties the file list.
    void Init() { m_files.clear(); }

    // Starts joining the list into the destination file. Returns 0 when the work started, or
    // -1 (no destination) or -2 (nothing to join), raised as Error too. The other codes come
    // with the Error event as the work meets them, and from Result() once it ended.
    int JoinFiles();
    // Copies one file the same way; ProgressFileCopy in place of ProgressFileJoin.
    int CopyFile(const QString& sSource, const QString& sDestination);

    bool isRunning() const { return m_job.running(); }
    // What the last join or copy came to: 0, or its negative code.
    int Result() const { return m_result; }

signals:
    void ProgressFileJoin(const QString& sFile, int lFile, int lPercent, qint64 lPosition);
    void Done();
    void Aborted();
    void Error(int lErrNum, const QString& sErrDescription);
    void ProgressFileCopy(const QString& sFile, int lPercent, qint64 lPosition);
    // Once per start, after the last of the events above (also after an error): for whoever
    // waits for the work to end.
    void Finished(int code);

private:
    int start(const QStringList& files, const QString& destination, bool copy);

    QStringList m_files;
    QString m_destination;
    qint64 m_bufferSize = 0;
    int m_result = 0;
    bool m_abortRequested = false; // Abort was called during the current start
    ownerthread::OwnerJob m_job{this};
};

} // namespace rb
