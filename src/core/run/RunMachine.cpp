#include "RunMachine.h"

#include "core/convert/OutputNaming.h"
#include "core/files/FileHelpers.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/text/TextHelpers.h"
#include "media/convert/ConvertErrors.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <utility>

namespace rb::run {

namespace {
bool g_runError = false;

// Anything under the name but a folder: hidden files and dangling links count too.
bool NameTaken(const QString& path) {
    const QFileInfo fi(path);
    return (fi.exists() || fi.isSymLink()) && !fi.isDir();
}

// What an error message says beyond its first line: the file and the system's reason
// ("No space left on device"); the whole text when it is a single line.
QString ErrorDetails(const QString& message) {
    QStringList lines = message.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (message.contains(QLatin1Char('\r'))) lines.removeFirst();
    return lines.join(QStringLiteral("\r\n"));
}

QString noTimeLeft() {
    return QStringLiteral("Time Left: ") + SecondsAsTimeString(0);
}

const QString kOpenError = QStringLiteral("Error opening the source file.");
} // namespace

QString VerbLabel(const QString& verb, const QString& name) {
    return verb + (name.size() > 50 ? name.left(50) + QStringLiteral("...") : name);
}

// A job step's reports, sent from its worker as events of its run.
class RunMachine::Report : public JobReport {
public:
    Report(job::Run& run, RunMachine* machine) : m_run(run), m_machine(machine) {}
    void Progress(int percent, int unit, const QString& label) override {
        m_run.Send([m = m_machine, percent, unit, label] { m->onJobProgress(percent, unit, label); });
    }
    void Error(int code, const QString& text) override {
        m_run.Send([m = m_machine, code, text] { m->onJobError(code, text); });
    }
    void Log(const QString& text) override {
        m_run.Send([m = m_machine, text] { m->onJobLog(text); });
    }
    void Status(const QString& text) override {
        m_run.Send([m = m_machine, text] { m->onJobStatus(text); });
    }

private:
    job::Run& m_run;
    RunMachine* m_machine;
};

bool RunMachine::RunErrorFlag() {
    return g_runError;
}
void RunMachine::SetRunErrorFlag(bool on) {
    g_runError = on;
}

QString RunMachine::LogLine(const QString& text) {
    const QDateTime now = QDateTime::currentDateTime();
    return QLocale().toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           now.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(':') + text;
}

QString RunMachine::RunCaption(const QString& overallText) {
    return QLatin1Char('(') + overallText + QStringLiteral(") ") + AppTitle();
}

QString RunMachine::LastErrorFile() {
    return DataDir() + QStringLiteral("last_error.txt");
}

int RunMachine::TimeLeft(int elapsed, int processed, int sourceSeconds) {
    if (processed == 0) return 0;
    const int left = RoundHalfEven(double(elapsed) / processed * (sourceSeconds - processed));
    return left < 0 ? 0 : left;
}

RunMachine::RunMachine(ConvertPort& control, QObject* parent) : QObject(parent), m_control(control) {
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &RunMachine::tick);
}

RunMachine::~RunMachine() = default;

void RunMachine::AddToLog(const QString& text) {
    emit logLine(LogLine(text));
}

int RunMachine::count() const {
    return m_stage.count > 0 ? m_stage.count : int(m_stage.steps.size());
}

QString RunMachine::overallText(int value) const {
    const int n = qMax(1, count());
    return QString::number(RoundHalfEven(double(value) / n)) + QStringLiteral(" %");
}

void RunMachine::drow(const QString& text, bool percent) {
    if (!m_items || m_step < 1 || m_step > int(m_stage.steps.size())) return;
    const auto* s = std::get_if<ConvertStep>(&step());
    if (s && s->row > 0) m_items->DrowProgress(s->row, text, percent);
}

void RunMachine::later(std::function<void()> next) {
    // Between steps the run moves on from the event loop, not from inside the call that
    // ended the step; a step of a run that is over by then is dropped.
    QMetaObject::invokeMethod(
        this,
        [this, run = m_run, next = std::move(next)] {
            if (m_running && run == m_run) next();
        },
        Qt::QueuedConnection);
}

bool RunMachine::Start(RunPlan plan) {
    if (m_running) return false;
    ++m_run;
    m_items = plan.items;
    m_stages = std::move(plan.stages);
    m_nextStage = 0;
    m_stage = Stage{};
    m_step = 0;
    m_errorBoxShown = false;
    SetRunErrorFlag(false);
    m_converted = m_failed = m_skipped = 0;
    m_replaceNext = false;
    m_processed = 0;
    m_end = RunEnd::Completed;
    m_abort = false;
    m_running = true;
    emit runningChanged(true);
    emit exitEnabled(false);
    emit errorLinkVisible(false);
    beginNextStage();
    return true;
}

void RunMachine::beginNextStage() {
    if (m_abort || m_nextStage >= m_stages.size()) {
        finish(m_abort ? RunEnd::Aborted : RunEnd::Completed);
        return;
    }
    m_phase = Phase::Between;
    m_stage = m_stages[m_nextStage++]();
    m_step = 0;
    if (!m_stage.refusal.isEmpty()) {
        refuse(m_stage.refusal);
        return;
    }
    if (m_stage.control) m_control.ApplySettings(*m_stage.control);
    if (!m_stage.openSource.isEmpty()) {
        // The stage's steps follow from the source's length: they are known once it is open.
        m_phase = Phase::OpeningStage;
        m_control.OpenSourceAsync(m_stage.openSource);
        return;
    }
    stageReady();
}

void RunMachine::stageReady() {
    // A stage of conversions logs " - Done." at its end; one that joins or burns does not.
    m_stageConverts = std::none_of(m_stage.steps.begin(), m_stage.steps.end(),
                                   [](const RunStep& s) { return std::holds_alternative<JobStep>(s); });
    m_step = 0;
    emit totalLabel(QStringLiteral("Total (1/") + QString::number(count()) + QLatin1Char(')'));
    emit currentBar(0, QStringLiteral("0 %"));
    nextStep();
}

void RunMachine::nextStep(bool advance) {
    if (advance) ++m_step;
    const int steps = int(m_stage.steps.size());
    // Past the last step the bar is full, whatever count the stage announced.
    const int value = m_step > steps ? 100 * count() : qMax(0, m_step * 100 - 100);
    emit overallBar(value, 100 * count(), overallText(value));
    if (m_step > steps || m_abort) {
        endStage();
        return;
    }
    if (const auto* c = std::get_if<ConvertStep>(&step()))
        startConvert(*c);
    else
        startJob(std::get<JobStep>(step()));
}

void RunMachine::endStage() {
    m_timer.stop();
    emit timeLeftLabel(noTimeLeft());
    if (!m_abort && !m_stage.note.isEmpty()) AddToLog(m_stage.note);
    if (m_stageConverts && !m_abort && !RunErrorFlag()) AddToLog(QStringLiteral(" - Done."));
    beginNextStage();
}

void RunMachine::startConvert(const ConvertStep& s) {
    m_phase = Phase::Between;
    m_stepFailed = false;
    emit totalLabel(QStringLiteral("Total (") + QString::number(m_step) + QLatin1Char('/') +
                    QString::number(count()) + QLatin1Char(')'));
    emit currentLabel(QStringLiteral("Preparing..."));
    drow(QStringLiteral("Preparing..."), false);
    emit currentBar(0, QStringLiteral("0 %"));

    // Only a Yes lets the output replace a file; otherwise it goes in place only while the
    // name is still free when it is finished (another program may be writing it meanwhile).
    bool replace = std::exchange(m_replaceNext, false);
    if (!replace && NameTaken(s.output)) {
        const PromptAnswer a = askOverwrite(s.output);
        if (a == PromptAnswer::No) {
            ++m_skipped;
            moveOnLater();
            return;
        }
        if (a != PromptAnswer::Yes) {
            m_abort = true;
            moveOnLater();
            return;
        }
        replace = true;
    }
    m_control.SetDestinationFile(s.output);
    m_control.SetReplaceExisting(replace);
    AddToLog(QStringLiteral(" - Opening ") + (s.name.isEmpty() ? GetFileName(s.source) : s.name));
    // An abort from the question's own event loop, or from whoever heard the log line.
    if (m_abort) {
        doneHandling(true);
        return;
    }
    if (s.sourceOpen) {
        convertOpened(s);
        return;
    }
    m_phase = Phase::Opening;
    m_control.OpenSourceAsync(s.source);
}

void RunMachine::onSourceOpened(int code) {
    if (!m_running) return;
    if (m_phase == Phase::OpeningStage) {
        m_phase = Phase::Between;
        if (m_abort) {
            finish(RunEnd::Aborted);
            return;
        }
        if (code != 0) {
            // The stage has nothing to work on: the run ends here.
            MsgBox(kOpenError);
            AddToLog(kOpenError);
            SetRunErrorFlag(true);
            finish(RunEnd::Failed);
            return;
        }
        m_sourceSeconds = m_control.DurationSeconds();
        if (m_stage.partsOf) {
            Stage parts = m_stage.partsOf(m_sourceSeconds);
            m_stage.steps = std::move(parts.steps);
            m_stage.count = parts.count;
            if (!parts.refusal.isEmpty()) {
                refuse(parts.refusal);
                return;
            }
        }
        stageReady();
        return;
    }
    if (m_phase != Phase::Opening) return;
    m_phase = Phase::Between;
    if (m_abort) {
        // The abort stopped the opening: the step ends as aborted, and so does the run.
        doneHandling(true);
        return;
    }
    if (code != 0) {
        // The run goes on with the next step: no conversion starts, so no done event would.
        MsgBox(kOpenError);
        AddToLog(kOpenError);
        SetRunErrorFlag(true);
        ++m_failed;
        drow(kOpenError, false);
        later([this] { nextStep(); });
        return;
    }
    convertOpened(std::get<ConvertStep>(step()));
}

void RunMachine::convertOpened(const ConvertStep& s) {
    m_sourceSeconds = m_control.DurationSeconds();
    m_control.SetSourceFile(s.source);
    emit currentLabel(s.label.isEmpty() ? VerbLabel(QStringLiteral("Converting - "), GetFileName(s.source))
                                        : s.label);
    if (!s.note.isEmpty()) AddToLog(s.note);
    m_control.SetRange(s.startSeconds, s.lengthSeconds, s.sizeLimitMB);
    m_control.SetKeyFrameCuts(s.keyFrameCuts);
    m_control.SetTags(s.title, s.author, s.comment);
    m_control.Prepare();
    AddToLog(s.startLog);
    if (m_abort) {
        doneHandling(true);
        return;
    }
    m_timer.start();
    m_elapsed = 1;
    m_phase = Phase::Converting;
    m_control.Start();
}

PromptAnswer RunMachine::askOverwrite(const QString& path) {
    return m_overwrite ? m_overwrite(path) : Ask(OverwriteQuestion(path), PromptButtons::YesNoCancel);
}

void RunMachine::moveOnLater() {
    // An answer at the overwrite question runs the done handling as if the step had ended.
    // Nothing was converted, so there is no output to look for.
    later([this] { doneHandling(true); });
}

void RunMachine::onProgress(int percent, int seconds, double fps) {
    if (!m_running || m_phase != Phase::Converting || percent == 0) return;
    m_processed = seconds;
    emit fpsLabel(QStringLiteral("FPS:") + QString::number(fps));
    emit currentBar(percent, QString::number(percent) + QStringLiteral(" %"));
    drow(QString::number(percent), true);
    const int value = m_step * 100 + percent - 100;
    const QString text = overallText(value);
    emit overallBar(value, 100 * count(), text);
    emit captionChanged(RunCaption(text));
}

void RunMachine::tick() {
    ++m_elapsed;
    emit timeLeftLabel(QStringLiteral("Time Left: ") +
                       SecondsAsTimeString(TimeLeft(m_elapsed, m_processed, m_sourceSeconds)));
}

void RunMachine::onError(int code, const QString& message) {
    if (!m_running || m_phase != Phase::Converting) return;
    if (code == 6 || message.contains(QLatin1String("Audio encoding failed"))) return;
    if (code == media::kSourceEndedEarly) { // a warning: the log tells it, the item still converts
        AddToLog(message.section(QLatin1Char('\r'), 0, 0));
        return;
    }
    m_timer.stop();
    m_stepFailed = true;
    SetRunErrorFlag(true);
    drow(QStringLiteral("Conversion Error (") + QString::number(code) + QLatin1Char(')'), false);
    emit currentLabel(message + QStringLiteral(" (") + QString::number(code) + QLatin1Char(')'));
    const int cr = message.indexOf(QLatin1Char('\r'));
    QString first = cr < 0 ? QString() : message.left(cr);
    first.remove(QLatin1String("Error"));
    // The rest of the message says which file and why (a full disk is no codec's fault).
    const QString details = ErrorDetails(message);
    const QString logDetails =
        details.isEmpty()
            ? QString()
            : QStringLiteral(": ") + QString(details).replace(QStringLiteral("\r\n"), QStringLiteral("; "));
    AddToLog(first + QStringLiteral(" (") + QString::number(code) + QLatin1Char(')') + logDetails);
    WriteTextFile(message, LastErrorFile());
    if (!m_errorBoxShown) {
        m_errorBoxShown = true;
        MsgBox(QStringLiteral("Erorr:") + first + QStringLiteral(" (") + QString::number(code) +
               QStringLiteral(")\r\n\r\n") +
               (details.isEmpty() ? QString() : details + QStringLiteral("\r\n\r\n")) +
               QStringLiteral("Format is not supported!\r\n\r\nTry to set a different Codec, FPS, Rate or "
                              "the format himself.") +
               QString(17, QLatin1Char(' ')));
    }
}

void RunMachine::onDone() {
    if (!m_running || m_phase != Phase::Converting) return;
    m_phase = Phase::Between;
    doneHandling();
}

void RunMachine::doneHandling(bool skipped) {
    const ConvertStep& s = std::get<ConvertStep>(step());
    if (!skipped && !m_abort && m_control.DestinationTaken()) {
        // A file took the name while the step was converted: the overwrite question, late.
        m_timer.stop();
        const PromptAnswer a = askOverwrite(s.output);
        if (a == PromptAnswer::Yes) {
            m_replaceNext = true; // converted again, this time onto the file
            nextStep(false);
            return;
        }
        skipped = true;
        if (a == PromptAnswer::No)
            ++m_skipped;
        else
            m_abort = true;
    }
    emit timeLeftLabel(noTimeLeft());
    drow(m_abort ? QStringLiteral("Aborted.") : QStringLiteral("Done."), false);
    m_timer.stop();
    // An aborted step produced nothing by the user's wish, which is no failure.
    if (!skipped && !m_abort) {
        if (s.checkOutput && m_control.DestinationFile().isEmpty()) {
            ++m_failed;
            emit errorLinkVisible(true);
            SetRunErrorFlag(true);
            const QString t =
                QStringLiteral("Cannot convert to selected format. Change the codec/rate/resolution etc..");
            emit currentLabel(t);
            AddToLog(t);
        } else if (m_stepFailed) {
            ++m_failed;
        } else {
            ++m_converted;
        }
    }
    if (!m_abort && !RunErrorFlag()) AddToLog(QStringLiteral(" - Success."));
    nextStep();
}

void RunMachine::startJob(const JobStep& s) {
    m_jobFailed = false;
    emit currentLabel(s.label);
    if (!s.total.isEmpty()) emit totalLabel(s.total);
    if (!s.startLog.isEmpty()) AddToLog(s.startLog);
    emit currentBar(0, QStringLiteral("0 %"));
    if (m_abort) { // aborted by whoever heard the lines above
        nextStep();
        return;
    }
    m_phase = Phase::Working;
    m_jobAbortable = s.abortable;
    if (!s.abortable) emit abortEnabled(false);
    job::Work w;
    w.body = [this, work = s.work](job::Run& run) -> job::Event {
        Report report(run, this);
        const bool ok = work ? work(report, run.AbortFlag()) : true;
        return [this, ok] { onJobDone(ok); };
    };
    // The worker threw, or was let go when it did not end after an abort.
    w.unfinished = [this] { onJobDone(false); };
    if (!m_job.start(std::move(w))) onJobDone(false);
}

void RunMachine::onJobProgress(int percent, int unit, const QString& label) {
    if (m_phase != Phase::Working || percent == 0) return;
    emit currentBar(percent, QString::number(percent) + QStringLiteral(" %"));
    if (!label.isEmpty()) emit currentLabel(label);
    if (unit < 1) return;
    const int value = unit * 100 + percent - 100;
    const QString text = overallText(value);
    emit overallBar(value, 100 * count(), text);
    emit captionChanged(RunCaption(text));
}

void RunMachine::onJobError(int code, const QString& text) {
    if (m_phase != Phase::Working) return;
    m_jobFailed = true;
    m_timer.stop();
    SetRunErrorFlag(true);
    const QString shown = text + QStringLiteral(" (") + QString::number(code) + QLatin1Char(')');
    emit currentLabel(shown);
    AddToLog(shown);
}

void RunMachine::onJobLog(const QString& text) {
    if (m_phase == Phase::Working) AddToLog(text);
}

void RunMachine::onJobStatus(const QString& text) {
    if (m_phase != Phase::Working) return;
    AddToLog(text);
    emit currentLabel(text);
}

void RunMachine::onJobDone(bool ok) {
    if (m_phase != Phase::Working) return;
    m_phase = Phase::Between;
    if (!m_jobAbortable) emit abortEnabled(true);
    m_jobAbortable = true;
    if (!m_abort && (m_jobFailed || !ok)) {
        // The next stages would work on what this one did not make: the run ends here.
        SetRunErrorFlag(true);
        finish(RunEnd::Failed);
        return;
    }
    if (!m_abort) emit currentBar(100, QStringLiteral("100 %"));
    nextStep();
}

void RunMachine::refuse(const QString& message) {
    MsgBox(message);
    finish(RunEnd::Failed);
}

void RunMachine::finish(RunEnd end) {
    m_timer.stop();
    emit timeLeftLabel(noTimeLeft());
    m_end = end;
    m_running = false;
    m_phase = Phase::Idle;
    // What the plan holds (the steps' work, whatever its stages captured) goes with the run.
    m_stages.clear();
    emit runningChanged(false);
    emit exitEnabled(true);
    // A failure leaves its own text in the current label.
    if (end != RunEnd::Failed)
        emit currentLabel(end == RunEnd::Aborted ? QStringLiteral("Aborted") : QStringLiteral("Ready"));
    emit captionChanged(AppTitle());
    emit finished(end != RunEnd::Completed);
}

bool RunMachine::Abort() {
    if (!m_running || !m_jobAbortable) return false;
    if (Ask(QStringLiteral("Abort operation?") + QString(33, QLatin1Char(' ')), PromptButtons::YesNo) !=
        PromptAnswer::Yes)
        return false;
    AbortNow();
    return true;
}

void RunMachine::AbortNow() {
    if (!m_running || m_abort || !m_jobAbortable) return;
    m_abort = true;
    AddToLog(QStringLiteral("Aborted"));
    emit exitEnabled(true);
    m_timer.stop();
    emit captionChanged(AppTitle());
    switch (m_phase) {
    case Phase::OpeningStage:
    case Phase::Opening:
    case Phase::Converting:
        // The opening gives its SourceOpened, the conversion its done event: both lead to the
        // finish step.
        m_control.Abort();
        break;
    case Phase::Working:
        m_job.abort(); // its done event follows, from the work or without it
        break;
    default:
        // Between steps (an overwrite question answered, a source that failed to open) the
        // queued step finds the flag and finishes.
        break;
    }
}

} // namespace rb::run
