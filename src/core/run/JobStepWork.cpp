#include "JobStepWork.h"

#include <utility>

namespace rb::run {

// The work's reports, sent from its worker as events of its run.
class JobStepWork::Relay : public JobReport {
public:
    Relay(job::Run& run, Events* to) : m_run(run), m_to(to) {}
    void Progress(int percent, int unit, const QString& label) override {
        m_run.Send([to = m_to, percent, unit, label] { to->Progress(percent, unit, label); });
    }
    void Error(int code, const QString& text) override {
        m_run.Send([to = m_to, code, text] { to->Error(code, text); });
    }
    void Log(const QString& text) override {
        m_run.Send([to = m_to, text] { to->Log(text); });
    }
    void Status(const QString& text) override {
        m_run.Send([to = m_to, text] { to->Status(text); });
    }
    void Wrote(const QString& path) override {
        m_run.Send([to = m_to, path] { to->Wrote(path); });
    }

private:
    job::Run& m_run;
    Events* m_to;
};

JobStepWork::JobStepWork(QObject* owner, Events& events) : m_events(events), m_job(owner) {}

void JobStepWork::start(Body work) {
    Events* to = &m_events;
    job::Work w;
    w.body = [to, work = std::move(work)](job::Run& run) -> job::Event {
        Relay report(run, to);
        const bool ok = work ? work(report, run.AbortFlag()) : true;
        return [to, ok] { to->Done(ok); };
    };
    // The worker threw, or was let go when it did not end after an abort.
    w.unfinished = [to] { to->Done(false); };
    if (!m_job.start(std::move(w))) m_events.Done(false);
}

void JobStepWork::abort() {
    m_job.abort();
}

} // namespace rb::run
