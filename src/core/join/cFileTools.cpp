#include "cFileTools.h"

namespace rb {

namespace {

// Sends the engine's reports as events of the job's run.
class RunSink : public join::JoinSink {
public:
    RunSink(job::Run& run, cFileTools* owner, bool copy) : m_run(run), m_owner(owner), m_copy(copy) {}
    void Progress(const QString& file, int number, int percent, qint64 position) override {
        if (m_copy)
            m_run.Send([o = m_owner, file, percent, position] {
                emit o->ProgressFileCopy(file, percent, position);
            });
        else
            m_run.Send([o = m_owner, file, number, percent, position] {
                emit o->ProgressFileJoin(file, number, percent, position);
            });
    }
    void Error(int code, const QString& text) override {
        m_run.Send([o = m_owner, code, text] { emit o->Error(code, text); });
    }

private:
    job::Run& m_run;
    cFileTools* m_owner;
    bool m_copy;
};

} // namespace

cFileTools::cFileTools(QObject* parent) : QObject(parent) {}

cFileTools::~cFileTools() = default;

void cFileTools::Abort() {
    if (m_job.running()) m_abortRequested = true;
    m_job.abort();
}

int cFileTools::JoinFiles() {
    return start(m_files, m_destination, false);
}

int cFileTools::CopyFile(const QString& sSource, const QString& sDestination) {
    return start(QStringList{sSource}, sDestination, true);
}

int cFileTools::start(const QStringList& files, const QString& destination, bool copy) {
    if (m_job.running()) return join::kNoDestination;
    // The two failures that need no file are told at once, as the call returns.
    if (destination.isEmpty() || files.isEmpty()) {
        m_result = destination.isEmpty() ? join::kNoDestination : join::kNothingToJoin;
        emit Error(m_result, m_result == join::kNoDestination
                                 ? QStringLiteral("Destination file is not deaclered")
                                 : QStringLiteral("Nothing to join"));
        emit Finished(m_result);
        return m_result;
    }
    m_result = 0;
    m_abortRequested = false;
    const qint64 bufferSize = m_bufferSize;
    job::Work w;
    w.body = [this, files, destination, bufferSize, copy](job::Run& run) -> job::Event {
        RunSink sink(run, this, copy);
        const join::JoinResult r = join::JoinFileList(files, destination, bufferSize, sink, run.AbortFlag());
        return [this, r] {
            m_result = r.code;
            if (r.code == join::kJoinOk) {
                if (r.aborted) emit Aborted();
                emit Done();
            }
            emit Finished(r.code);
        };
    };
    w.unfinished = [this] {
        // The worker did not end within the grace after an abort and was let go, or it threw:
        // either way the destination is not known to be whole, so this is no success.
        m_result = join::kNoDestination;
        if (m_abortRequested) emit Aborted();
        emit Error(m_result,
                   m_abortRequested
                       ? QStringLiteral("The join did not stop in time; its destination is not whole")
                       : QStringLiteral("The join ended unexpectedly"));
        emit Finished(m_result);
    };
    if (!m_job.start(std::move(w))) return join::kNoDestination;
    return 0;
}

} // namespace rb
