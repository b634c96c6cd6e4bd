#include "RunMachine.h"

#include "ConversionError.h"
#include "StageProgress.h"
#include "core/files/FileHelpers.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/text/TextHelpers.h"
#include "media/convert/ConvertErrors.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <utility>

namespace rb::run {

namespace {
// Anything under the name but a folder: hidden files and dangling links count too.
bool NameTaken(const QString& path) {
    const QFileInfo fi(path);
    return (fi.exists() || fi.isSymLink()) && !fi.isDir();
}

// The files the stage's steps read, by their real paths.
QSet<QString> SourceFiles(const std::vector<RunStep>& steps) {
    QSet<QString> files;
    for (const RunStep& step : steps)
        if (const auto* c = std::get_if<ConvertStep>(&step))
            if (const QString real = QFileInfo(c->source).canonicalFilePath(); !real.isEmpty())
                files.insert(real);
    return files;
}

QString noTimeLeft() {
    return TimeLeftClock::Label(0);
}

const QString kOpenError = QStringLiteral("Error opening the source file.");

// The reader's own reason, when it gave one, as one line of the log ("Reason: line 4: unknown
// function Levels").
QString reasonLine(const QString& why) {
    QString line = why.trimmed();
    line.replace(QStringLiteral("\r\n"), QStringLiteral("; "))
        .replace(QLatin1Char('\n'), QStringLiteral("; "));
    return QStringLiteral("Reason: ") + line;
}

// The message box and the error details: the message, then the reason.
QString openErrorText(const QString& why) {
    return why.isEmpty() ? kOpenError : kOpenError + QStringLiteral("\r\n\r\n") + why.trimmed();
}
} // namespace

QString VerbLabel(const QString& verb, const QString& name) {
    return verb + (name.size() > 50 ? name.left(50) + QStringLiteral("...") : name);
}

// A job step's events, each to its handler.
class RunMachine::JobEvents : public JobStepWork::Events {
public:
    explicit JobEvents(RunMachine& machine) : m(machine) {}
    void Progress(int percent, int unit, const QString& label) override {
        m.onJobProgress(percent, unit, label);
    }
    void Error(int code, const QString& text) override { m.onJobError(code, text); }
    void Log(const QString& text) override { m.onJobLog(text); }
    void Status(const QString& text) override { m.onJobStatus(text); }
    void Wrote(const QString& path) override { m.onJobWrote(path); }
    void Done(bool ok) override { m.onJobDone(ok); }

private:
    RunMachine& m;
};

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

RunMachine::RunMachine(ConvertPort& control, QObject* parent)
    : QObject(parent), m_control(control), m_lanes(control),
      m_questions([this](std::function<void()> next) { later(std::move(next)); }),
      m_log([this](const QString& line) { emit logLine(line); }), m_clock(this, [this] { tick(); }),
      m_jobEvents(std::make_unique<JobEvents>(*this)), m_job(this, *m_jobEvents) {
    m_portMaker = [this](RunMachine& run, int lane) { return m_control.MakeLane(run, lane); };
}

RunMachine::~RunMachine() = default;

void RunMachine::AddToLog(const QString& text) {
    emit logLine(LogLine(text));
}

void RunMachine::laneLog(const Lane& lane, const QString& text) {
    m_log.add(lane.step, LogLine(text));
}

int RunMachine::count() const {
    return m_stage.count > 0 ? m_stage.count : int(m_stage.steps.size());
}

int RunMachine::overallValue() const {
    return StageProgress::Value(m_nextStep - 1, m_lanes.busy(), m_lanes.percents(), int(m_stage.steps.size()),
                                count());
}

void RunMachine::emitOverall() {
    const int value = overallValue();
    emit overallBar(value, 100 * count(), StageProgress::Text(value, count()));
}

void RunMachine::drow(const Lane& lane, const QString& text, bool percent) {
    if (!m_items || lane.step < 1 || lane.step > int(m_stage.steps.size())) return;
    const auto* s = std::get_if<ConvertStep>(&stepOf(lane));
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
    m_lanes.narrow();
    m_nextStep = 1;
    m_lanes.reset();
    m_itemsAtOnce = m_itemsAtOnceSet >= 0 ? m_itemsAtOnceSet : qMax(0, g_Options.General.lItemsAtOnce);
    m_lastControl.reset();
    m_questions.dropWaiting();
    m_errorBoxShown = false;
    m_runError = false;
    m_failures.clear();
    m_written.clear();
    m_stageOutputs.clear();
    m_converted = m_failed = m_skipped = 0;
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
    m_stageOutputs.clear();
    m_stageSources.reset();
    m_lanes.narrow();
    m_log.begin(false);
    m_nextStep = 1;
    if (!m_stage.refusal.isEmpty()) {
        refuse(m_stage.refusal);
        return;
    }
    if (m_stage.control) {
        m_control.ApplySettings(*m_stage.control);
        m_lastControl = m_stage.control;
    }
    if (!m_stage.openSource.isEmpty()) {
        // The stage's steps follow from the source's length: they are known once it is open.
        m_phase = Phase::OpeningStage;
        m_control.OpenSourceAsync(m_stage.openSource);
        return;
    }
    stageReady();
}

void RunMachine::stageReady() {
    m_phase = Phase::Between;
    // A stage of conversions logs " - Done." at its end; one that joins or burns does not.
    m_stageConverts = std::none_of(m_stage.steps.begin(), m_stage.steps.end(),
                                   [](const RunStep& s) { return std::holds_alternative<JobStep>(s); });
    // Bridges are made one after another: each is only a line naming its item.
    const bool bridging = m_lastControl && m_lastControl->Bridge;
    int width = 1;
    if (m_stageConverts && !bridging)
        width = qMin(ItemsAtOnceFor(m_itemsAtOnce, m_lastControl), qMax(1, int(m_stage.steps.size())));
    m_lanes.widen(width, m_lastControl, [this](int lane) {
        return m_portMaker ? m_portMaker(*this, lane) : std::unique_ptr<ConvertPort>();
    });
    m_nextStep = 1;
    m_log.begin(m_lanes.width() > 1);
    emit totalLabel(QStringLiteral("Total (1/") + QString::number(count()) + QLatin1Char(')'));
    emit currentBar(0, QStringLiteral("0 %"));
    if (m_lanes.width() > 1) {
        // The time left is the whole stage's: its clock runs from here to its end.
        m_clock.start();
    }
    dispatch();
}

void RunMachine::dispatch() {
    emitOverall();
    const int steps = int(m_stage.steps.size());
    if (m_nextStep > steps || m_abort) {
        if (m_lanes.busy() == 0) endStage();
        return;
    }
    for (int i = 0; i < m_lanes.width() && m_nextStep <= steps && !m_abort && m_running; ++i) {
        Lane& lane = m_lanes.at(i);
        if (lane.step != 0) continue;
        lane.step = m_nextStep++;
        if (std::holds_alternative<ConvertStep>(stepOf(lane)))
            startConvert(lane);
        else
            startJob(lane);
    }
}

void RunMachine::nextStep(Lane& lane) {
    const int finished = lane.step;
    lane.step = 0;
    lane.percent = 0;
    lane.phase = RunLanes::Phase::Between;
    m_log.stepOver(finished);
    dispatch();
}

void RunMachine::takeStageOutputs() {
    for (const auto& [step, paths] : m_stageOutputs)
        m_written << paths;
    m_stageOutputs.clear();
}

void RunMachine::endStage() {
    m_clock.stop();
    m_log.flush();
    takeStageOutputs();
    emit timeLeftLabel(noTimeLeft());
    if (!m_abort && !m_stage.note.isEmpty()) AddToLog(m_stage.note);
    if (m_stageConverts && !m_abort && !m_runError) AddToLog(QStringLiteral(" - Done."));
    beginNextStage();
}

void RunMachine::startConvert(Lane& lane) {
    if (m_questions.asking()) { // one question at a time: this step waits for the answer to the open one
        m_questions.afterAnswer([this, &lane] { startConvert(lane); });
        return;
    }
    const ConvertStep& s = convertStep(lane);
    lane.phase = RunLanes::Phase::Between;
    lane.failed = false;
    lane.failedCode = 0;
    lane.percent = 0;
    lane.label = QStringLiteral("Preparing...");
    emit totalLabel(QStringLiteral("Total (") + QString::number(lane.step) + QLatin1Char('/') +
                    QString::number(count()) + QLatin1Char(')'));
    if (m_lanes.leads(lane)) {
        emit currentLabel(lane.label);
        drow(lane, lane.label, false);
        emit currentBar(0, QStringLiteral("0 %"));
    } else {
        drow(lane, lane.label, false);
    }

    // Only a Yes lets the output replace a file; otherwise it goes in place only while the
    // name is still free when it is finished (another program may be writing it meanwhile).
    bool replace = std::exchange(lane.replaceNext, false);
    // A file the run reads is never replaced by what it writes, whatever the overwrite answer
    // (the same file under any name counts). The stage's sources are looked up once, when an
    // output's name is first found taken.
    const QFileInfo out(s.output);
    if (out.exists() && !m_stageSources) m_stageSources = SourceFiles(m_stage.steps);
    if (out.exists() && m_stageSources->contains(out.canonicalFilePath())) {
        const QString t = QStringLiteral("The output would replace a file this run reads: ") + s.output;
        laneLog(lane, t);
        markError(&lane);
        ++m_failed;
        drow(lane, QStringLiteral("Conversion Error"), false);
        later([this, &lane] { nextStep(lane); });
        return;
    }
    if (!replace && NameTaken(s.output)) {
        const PromptAnswer a = askOverwrite(s.output);
        if (a == PromptAnswer::No) {
            ++m_skipped;
            moveOnLater(lane);
            return;
        }
        if (a != PromptAnswer::Yes) {
            m_abort = true;
            m_lanes.stopAll();
            moveOnLater(lane);
            return;
        }
        replace = true;
    }
    lane.port->SetDestinationFile(s.output);
    lane.port->SetReplaceExisting(replace);
    laneLog(lane, QStringLiteral(" - Opening ") + (s.name.isEmpty() ? GetFileName(s.source) : s.name));
    // An abort from the question's own event loop, or from whoever heard the log line.
    if (m_abort) {
        doneHandling(lane, true);
        return;
    }
    // The stage opened its source on the first control; another lane opens it for itself.
    if (s.sourceOpen && lane.port == &m_control) {
        convertOpened(lane);
        return;
    }
    lane.phase = RunLanes::Phase::Opening;
    lane.port->OpenSourceAsync(s.source);
}

void RunMachine::laneOpened(int index, int code) {
    Lane* found = m_running ? m_lanes.find(index) : nullptr;
    if (!found) return;
    if (index == 0 && m_phase == Phase::OpeningStage) {
        m_phase = Phase::Between;
        if (m_abort) {
            finish(RunEnd::Aborted);
            return;
        }
        if (code != 0) {
            // The stage has nothing to work on: the run ends here.
            const QString why = m_control.OpenError();
            MsgBox(openErrorText(why));
            AddToLog(kOpenError);
            if (!why.isEmpty()) AddToLog(reasonLine(why));
            WriteTextFile(openErrorText(why), LastErrorFile());
            markError();
            finish(RunEnd::Failed);
            return;
        }
        if (m_stage.partsOf) {
            Stage parts = m_stage.partsOf(m_control.ExactDuration());
            m_stage.steps = std::move(parts.steps);
            m_stageSources.reset();
            m_stage.count = parts.count;
            if (!parts.refusal.isEmpty()) {
                refuse(parts.refusal);
                return;
            }
        }
        stageReady();
        return;
    }
    Lane& lane = *found;
    if (lane.phase != RunLanes::Phase::Opening) return;
    lane.phase = RunLanes::Phase::Between;
    if (m_abort) {
        // The abort stopped the opening: the step ends as aborted, and so does the run.
        doneHandling(lane, true);
        return;
    }
    if (code != 0) {
        // The run goes on with the next step: no conversion starts, so no done event would.
        const QString why = lane.port->OpenError();
        MsgBox(openErrorText(why));
        laneLog(lane, kOpenError);
        if (!why.isEmpty()) laneLog(lane, reasonLine(why));
        WriteTextFile(openErrorText(why), LastErrorFile());
        markError(&lane);
        ++m_failed;
        drow(lane, kOpenError, false);
        later([this, &lane] { nextStep(lane); });
        return;
    }
    convertOpened(lane);
}

void RunMachine::convertOpened(Lane& lane) {
    const ConvertStep& s = convertStep(lane);
    lane.sourceSeconds = lane.port->DurationSeconds();
    lane.port->SetSourceFile(s.source);
    lane.label =
        s.label.isEmpty() ? VerbLabel(QStringLiteral("Converting - "), GetFileName(s.source)) : s.label;
    if (m_lanes.leads(lane)) emit currentLabel(lane.label);
    if (!s.note.isEmpty()) laneLog(lane, s.note);
    lane.port->SetRange(s.startSeconds, s.lengthSeconds, s.sizeLimitMB);
    lane.port->SetKeyFrameCuts(s.keyFrameCuts);
    lane.port->SetTags(s.title, s.author, s.comment);
    lane.port->Prepare();
    laneLog(lane, s.startLog);
    if (m_abort) {
        doneHandling(lane, true);
        return;
    }
    if (m_lanes.width() <= 1) m_clock.start();
    lane.phase = RunLanes::Phase::Converting;
    lane.port->Start();
}

void RunMachine::moveOnLater(Lane& lane) {
    // An answer at the overwrite question runs the done handling as if the step had ended.
    // Nothing was converted, so there is no output to look for.
    later([this, &lane] { doneHandling(lane, true); });
}

void RunMachine::laneProgress(int index, int percent, int seconds, double fps) {
    Lane* found = m_running ? m_lanes.find(index) : nullptr;
    if (!found) return;
    Lane& lane = *found;
    if (lane.phase != RunLanes::Phase::Converting || percent == 0) return;
    lane.processed = seconds;
    lane.percent = percent;
    if (m_lanes.leads(lane)) {
        emit fpsLabel(QStringLiteral("FPS:") + QString::number(fps));
        emit currentBar(percent, QString::number(percent) + QStringLiteral(" %"));
    }
    drow(lane, QString::number(percent), true);
    const int value = overallValue();
    const QString text = StageProgress::Text(value, count());
    emit overallBar(value, 100 * count(), text);
    emit captionChanged(RunCaption(text));
}

void RunMachine::tick() {
    const int elapsed = m_clock.tick();
    int left = 0;
    if (m_lanes.width() > 1) {
        left = TimeLeftClock::Left(elapsed, overallValue(), 100 * count());
    } else {
        const Lane& lane = m_lanes.first();
        left = TimeLeftClock::Left(elapsed, lane.processed, lane.sourceSeconds);
    }
    emit timeLeftLabel(TimeLeftClock::Label(left));
}

void RunMachine::laneError(int index, int code, const QString& message) {
    Lane* found = m_running ? m_lanes.find(index) : nullptr;
    if (!found) return;
    Lane& lane = *found;
    if (lane.phase != RunLanes::Phase::Converting) return;
    const ConversionError error(code, message);
    if (error.ignored()) return;
    if (error.warning()) { // the log tells it, the item still converts
        laneLog(lane, error.warningLine());
        return;
    }
    if (m_lanes.width() <= 1) m_clock.stop();
    lane.failed = true;
    lane.failedCode = code;
    markError();
    drow(lane, error.rowText(), false);
    emit currentLabel(error.label());
    laneLog(lane, error.logLine());
    WriteTextFile(message, LastErrorFile());
    if (!m_errorBoxShown) {
        m_errorBoxShown = true;
        MsgBox(error.boxText());
    }
}

void RunMachine::laneDone(int index) {
    Lane* found = m_running ? m_lanes.find(index) : nullptr;
    if (!found) return;
    Lane& lane = *found;
    if (lane.phase != RunLanes::Phase::Converting) return;
    lane.phase = RunLanes::Phase::Between;
    doneHandling(lane);
}

void RunMachine::doneHandling(Lane& lane, bool skipped) {
    const ConvertStep& s = convertStep(lane);
    if (!skipped && !m_abort && lane.port->DestinationTaken()) {
        if (m_questions.asking()) { // one question at a time
            m_questions.afterAnswer([this, &lane] { doneHandling(lane); });
            return;
        }
        // A file took the name while the step was converted: the overwrite question, late.
        if (m_lanes.width() <= 1) m_clock.stop();
        const PromptAnswer a = askOverwrite(s.output);
        if (a == PromptAnswer::Yes) {
            lane.replaceNext = true; // converted again, this time onto the file
            lane.percent = 0;
            emitOverall();
            startConvert(lane);
            return;
        }
        skipped = true;
        if (a == PromptAnswer::No) {
            ++m_skipped;
        } else {
            m_abort = true;
            m_lanes.stopAll();
        }
    }
    if (m_lanes.width() <= 1) emit timeLeftLabel(noTimeLeft());
    drow(lane, m_abort ? QStringLiteral("Aborted.") : QStringLiteral("Done."), false);
    if (m_lanes.width() <= 1) m_clock.stop();
    // An aborted step produced nothing by the user's wish, which is no failure.
    if (!skipped && !m_abort) {
        if (s.checkOutput && lane.port->DestinationFile().isEmpty()) {
            ++m_failed;
            emit errorLinkVisible(true);
            markError(&lane);
            // A file that could not be written was logged with the system's reason; the codec
            // advice would send the user the wrong way.
            if (lane.failedCode != media::kDestinationFailed) {
                const QString t = QStringLiteral(
                    "Cannot convert to selected format. Change the codec/rate/resolution etc..");
                emit currentLabel(t);
                laneLog(lane, t);
            }
        } else if (lane.failed) {
            ++m_failed;
            markError(&lane);
        } else {
            ++m_converted;
            if (!s.workingFile) m_stageOutputs[lane.step] << s.output;
        }
    }
    if (!m_abort && !m_runError) laneLog(lane, QStringLiteral(" - Success."));
    nextStep(lane);
}

void RunMachine::startJob(Lane& lane) {
    const JobStep& s = std::get<JobStep>(stepOf(lane));
    m_jobFailed = false;
    emit currentLabel(s.label);
    if (!s.total.isEmpty()) emit totalLabel(s.total);
    if (!s.startLog.isEmpty()) AddToLog(s.startLog);
    emit currentBar(0, QStringLiteral("0 %"));
    if (m_abort) { // aborted by whoever heard the lines above
        nextStep(lane);
        return;
    }
    m_phase = Phase::Working;
    m_jobAbortable = s.abortable;
    if (!s.abortable) emit abortEnabled(false);
    m_job.start(s.work);
}

void RunMachine::onJobProgress(int percent, int unit, const QString& label) {
    if (m_phase != Phase::Working || percent == 0) return;
    emit currentBar(percent, QString::number(percent) + QStringLiteral(" %"));
    if (!label.isEmpty()) emit currentLabel(label);
    if (unit < 1) return;
    const int value = StageProgress::UnitValue(unit, percent);
    const QString text = StageProgress::Text(value, count());
    emit overallBar(value, 100 * count(), text);
    emit captionChanged(RunCaption(text));
}

void RunMachine::onJobError(int code, const QString& text) {
    if (m_phase != Phase::Working) return;
    m_jobFailed = true;
    m_clock.stop();
    markError();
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

void RunMachine::onJobWrote(const QString& path) {
    if (m_phase == Phase::Working) m_stageOutputs[m_lanes.first().step] << path;
}

void RunMachine::onJobDone(bool ok) {
    if (m_phase != Phase::Working) return;
    m_phase = Phase::Between;
    if (!m_jobAbortable) emit abortEnabled(true);
    m_jobAbortable = true;
    if (!m_abort && (m_jobFailed || !ok)) {
        // The next stages would work on what this one did not make: the run ends here.
        markError();
        finish(RunEnd::Failed);
        return;
    }
    if (!m_abort) emit currentBar(100, QStringLiteral("100 %"));
    nextStep(m_lanes.first());
}

void RunMachine::refuse(const QString& message) {
    MsgBox(message);
    finish(RunEnd::Failed);
}

void RunMachine::markError(const Lane* lane) {
    m_runError = true;
    if (lane) m_failures.push_back({convertStep(*lane).source, convertStep(*lane).output});
}

void RunMachine::finish(RunEnd end) {
    m_clock.stop();
    m_log.flush();
    takeStageOutputs();
    emit timeLeftLabel(noTimeLeft());
    m_end = end;
    m_running = false;
    m_phase = Phase::Idle;
    m_lanes.freeAll();
    m_questions.runEnded();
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
    if (!m_running || !m_jobAbortable || m_questions.abortOpen()) return false;
    // The run goes on while the question shows; finish takes it back.
    if (!m_questions.askAbort()) return false;
    AbortNow();
    return true;
}

void RunMachine::AbortNow() {
    if (!m_running || m_abort || !m_jobAbortable) return;
    m_abort = true;
    AddToLog(QStringLiteral("Aborted"));
    emit exitEnabled(true);
    m_clock.stop();
    emit captionChanged(AppTitle());
    switch (m_phase) {
    case Phase::OpeningStage:
        m_control.Abort();
        break;
    case Phase::Working:
        m_job.abort(); // its done event follows, from the work or without it
        break;
    default:
        // Between steps (an overwrite question answered, a source that failed to open) the
        // queued step finds the flag and finishes.
        m_lanes.stopAll();
        break;
    }
}

} // namespace rb::run
