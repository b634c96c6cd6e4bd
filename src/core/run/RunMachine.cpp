#include "RunMachine.h"

#include "core/convert/OutputNaming.h"
#include "core/files/FileHelpers.h"
#include "core/scenarios/FormatTable.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/text/TextHelpers.h"
#include "media/convert/ConvertErrors.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QThread>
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
    void Wrote(const QString& path) override {
        m_run.Send([m = m_machine, path] { m->onJobWrote(path); });
    }

private:
    job::Run& m_run;
    RunMachine* m_machine;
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

int RunMachine::TimeLeft(int elapsed, int processed, int sourceSeconds) {
    if (processed == 0) return 0;
    const int left = RoundHalfEven(double(elapsed) / processed * (sourceSeconds - processed));
    return left < 0 ? 0 : left;
}

RunMachine::RunMachine(ConvertPort& control, QObject* parent) : QObject(parent), m_control(control) {
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &RunMachine::tick);
    auto first = std::make_unique<Lane>();
    first->port = &m_control;
    m_lanes.push_back(std::move(first));
    m_portMaker = [this](RunMachine& run, int lane) { return m_control.MakeLane(run, lane); };
}

RunMachine::~RunMachine() = default;

int RunMachine::ItemsAtOnceFor(int setting, const std::optional<ControlSettings>& control) {
    if (setting > 0) return setting;
    // Without settings to tell, a picture is assumed.
    if (!control) return 1;
    const OutputFormatEntry* format = OutputFormatAt(control->OutputFormat);
    const VideoCodecEntry* codec = VideoCodecAt(control->VideoCodec);
    const bool soundOnly = (format && format->audioOnly) || (codec && codec->choice == CodecChoice::Empty);
    return soundOnly ? qMax(1, QThread::idealThreadCount()) : 1;
}

void RunMachine::AddToLog(const QString& text) {
    emit logLine(LogLine(text));
}

void RunMachine::laneLog(const Lane& lane, const QString& text) {
    if (m_width <= 1 || lane.step <= m_logStep)
        AddToLog(text);
    else
        m_heldLog[lane.step] << LogLine(text);
}

void RunMachine::stepLogged(int step) {
    if (m_width <= 1) return;
    m_loggedSteps.push_back(step);
    for (;;) {
        const auto it = std::find(m_loggedSteps.begin(), m_loggedSteps.end(), m_logStep);
        if (it == m_loggedSteps.end()) return;
        m_loggedSteps.erase(it);
        ++m_logStep;
        for (const QString& line : m_heldLog[m_logStep])
            emit logLine(line);
        m_heldLog.erase(m_logStep);
    }
}

void RunMachine::releaseHeldLog() {
    for (const auto& [step, lines] : m_heldLog)
        for (const QString& line : lines)
            emit logLine(line);
    m_heldLog.clear();
    m_loggedSteps.clear();
}

int RunMachine::count() const {
    return m_stage.count > 0 ? m_stage.count : int(m_stage.steps.size());
}

QString RunMachine::overallText(int value) const {
    const int n = qMax(1, count());
    return QString::number(RoundHalfEven(double(value) / n)) + QStringLiteral(" %");
}

int RunMachine::overallValue() const {
    int busy = 0, running = 0;
    for (int i = 0; i < m_width; ++i) {
        if (m_lanes[size_t(i)]->step == 0) continue;
        ++busy;
        running += m_lanes[size_t(i)]->percent;
    }
    const int handed = m_nextStep - 1;
    // Past the last step the bar is full, whatever count the stage announced.
    if (busy == 0 && handed >= int(m_stage.steps.size())) return 100 * count();
    return qMax(0, (handed - busy) * 100 + running);
}

void RunMachine::emitOverall() {
    const int value = overallValue();
    emit overallBar(value, 100 * count(), overallText(value));
}

bool RunMachine::leads(const Lane& lane) const {
    if (m_width <= 1) return true;
    for (int i = 0; i < m_width; ++i) {
        const int other = m_lanes[size_t(i)]->step;
        if (other != 0 && other < lane.step) return false;
    }
    return true;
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
    m_width = 1;
    m_nextStep = 1;
    for (auto& lane : m_lanes) {
        lane->step = 0;
        lane->phase = Phase::Between;
        lane->replaceNext = false;
        lane->processed = 0;
    }
    m_itemsAtOnce = m_itemsAtOnceSet >= 0 ? m_itemsAtOnceSet : qMax(0, g_Options.General.lItemsAtOnce);
    m_lastControl.reset();
    m_afterQuestion.clear();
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
    m_width = 1;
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
    // Bridges continue each other's timeline: each begins where the one before it ended.
    const bool chained = m_lastControl && m_lastControl->Bridge;
    m_width = 1;
    if (m_stageConverts && !chained)
        m_width = qMin(ItemsAtOnceFor(m_itemsAtOnce, m_lastControl), qMax(1, int(m_stage.steps.size())));
    for (int i = 1; i < m_width; ++i) {
        if (size_t(i) >= m_lanes.size()) {
            auto lane = std::make_unique<Lane>();
            lane->own = m_portMaker ? m_portMaker(*this, i) : nullptr;
            lane->port = lane->own.get();
            if (!lane->port) { // no control for it: the stage goes with the lanes it has
                m_width = i;
                break;
            }
            m_lanes.push_back(std::move(lane));
        }
        if (m_lastControl) m_lanes[size_t(i)]->port->ApplySettings(*m_lastControl);
    }
    m_nextStep = 1;
    m_logStep = 1;
    m_heldLog.clear();
    m_loggedSteps.clear();
    emit totalLabel(QStringLiteral("Total (1/") + QString::number(count()) + QLatin1Char(')'));
    emit currentBar(0, QStringLiteral("0 %"));
    if (m_width > 1) {
        // The time left is the whole stage's: its clock runs from here to its end.
        m_elapsed = 1;
        m_timer.start();
    }
    dispatch();
}

void RunMachine::dispatch() {
    emitOverall();
    const int steps = int(m_stage.steps.size());
    bool busy = false;
    for (int i = 0; i < m_width; ++i)
        busy = busy || m_lanes[size_t(i)]->step != 0;
    if (m_nextStep > steps || m_abort) {
        if (!busy) endStage();
        return;
    }
    for (int i = 0; i < m_width && m_nextStep <= steps && !m_abort && m_running; ++i) {
        Lane& lane = *m_lanes[size_t(i)];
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
    lane.phase = Phase::Between;
    stepLogged(finished);
    dispatch();
}

void RunMachine::takeStageOutputs() {
    for (const auto& [step, paths] : m_stageOutputs)
        m_written << paths;
    m_stageOutputs.clear();
}

void RunMachine::endStage() {
    m_timer.stop();
    releaseHeldLog();
    takeStageOutputs();
    emit timeLeftLabel(noTimeLeft());
    if (!m_abort && !m_stage.note.isEmpty()) AddToLog(m_stage.note);
    if (m_stageConverts && !m_abort && !m_runError) AddToLog(QStringLiteral(" - Done."));
    beginNextStage();
}

void RunMachine::startConvert(Lane& lane) {
    if (m_asking) { // one question at a time: this step waits for the answer to the open one
        m_afterQuestion.push_back([this, &lane] { startConvert(lane); });
        return;
    }
    const ConvertStep& s = convertStep(lane);
    lane.phase = Phase::Between;
    lane.failed = false;
    lane.failedCode = 0;
    lane.percent = 0;
    lane.label = QStringLiteral("Preparing...");
    emit totalLabel(QStringLiteral("Total (") + QString::number(lane.step) + QLatin1Char('/') +
                    QString::number(count()) + QLatin1Char(')'));
    if (leads(lane)) {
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
            stopLanes();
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
    lane.phase = Phase::Opening;
    lane.port->OpenSourceAsync(s.source);
}

void RunMachine::laneOpened(int index, int code) {
    if (!m_running || index < 0 || size_t(index) >= m_lanes.size()) return;
    if (index == 0 && m_phase == Phase::OpeningStage) {
        m_phase = Phase::Between;
        if (m_abort) {
            finish(RunEnd::Aborted);
            return;
        }
        if (code != 0) {
            // The stage has nothing to work on: the run ends here.
            MsgBox(kOpenError);
            AddToLog(kOpenError);
            markError();
            finish(RunEnd::Failed);
            return;
        }
        if (m_stage.partsOf) {
            Stage parts = m_stage.partsOf(m_control.DurationSeconds());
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
    Lane& lane = *m_lanes[size_t(index)];
    if (lane.phase != Phase::Opening) return;
    lane.phase = Phase::Between;
    if (m_abort) {
        // The abort stopped the opening: the step ends as aborted, and so does the run.
        doneHandling(lane, true);
        return;
    }
    if (code != 0) {
        // The run goes on with the next step: no conversion starts, so no done event would.
        MsgBox(kOpenError);
        laneLog(lane, kOpenError);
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
    if (leads(lane)) emit currentLabel(lane.label);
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
    if (m_width <= 1) {
        m_timer.start();
        m_elapsed = 1;
    }
    lane.phase = Phase::Converting;
    lane.port->Start();
}

PromptAnswer RunMachine::askOverwrite(const QString& path) {
    m_asking = true;
    const PromptAnswer a =
        m_overwrite ? m_overwrite(path) : Ask(OverwriteQuestion(path), PromptButtons::YesNoCancel);
    m_asking = false;
    // What came up while the question was open goes on now, in the order it came.
    for (auto& waiting : std::exchange(m_afterQuestion, {}))
        later(std::move(waiting));
    return a;
}

void RunMachine::moveOnLater(Lane& lane) {
    // An answer at the overwrite question runs the done handling as if the step had ended.
    // Nothing was converted, so there is no output to look for.
    later([this, &lane] { doneHandling(lane, true); });
}

void RunMachine::laneProgress(int index, int percent, int seconds, double fps) {
    if (!m_running || index < 0 || size_t(index) >= m_lanes.size()) return;
    Lane& lane = *m_lanes[size_t(index)];
    if (lane.phase != Phase::Converting || percent == 0) return;
    lane.processed = seconds;
    lane.percent = percent;
    if (leads(lane)) {
        emit fpsLabel(QStringLiteral("FPS:") + QString::number(fps));
        emit currentBar(percent, QString::number(percent) + QStringLiteral(" %"));
    }
    drow(lane, QString::number(percent), true);
    const int value = overallValue();
    const QString text = overallText(value);
    emit overallBar(value, 100 * count(), text);
    emit captionChanged(RunCaption(text));
}

void RunMachine::tick() {
    ++m_elapsed;
    int left = 0;
    if (m_width > 1) {
        left = TimeLeft(m_elapsed, overallValue(), 100 * count());
    } else {
        const Lane& lane = *m_lanes.front();
        left = TimeLeft(m_elapsed, lane.processed, lane.sourceSeconds);
    }
    emit timeLeftLabel(QStringLiteral("Time Left: ") + SecondsAsTimeString(left));
}

void RunMachine::laneError(int index, int code, const QString& message) {
    if (!m_running || index < 0 || size_t(index) >= m_lanes.size()) return;
    Lane& lane = *m_lanes[size_t(index)];
    if (lane.phase != Phase::Converting) return;
    if (code == 6 || message.contains(QLatin1String("Audio encoding failed"))) return;
    if (code == media::kSourceEndedEarly) { // a warning: the log tells it, the item still converts
        laneLog(lane, message.section(QLatin1Char('\r'), 0, 0));
        return;
    }
    if (m_width <= 1) m_timer.stop();
    lane.failed = true;
    lane.failedCode = code;
    markError();
    drow(lane, QStringLiteral("Conversion Error (") + QString::number(code) + QLatin1Char(')'), false);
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
    laneLog(lane, first + QStringLiteral(" (") + QString::number(code) + QLatin1Char(')') + logDetails);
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

void RunMachine::laneDone(int index) {
    if (!m_running || index < 0 || size_t(index) >= m_lanes.size()) return;
    Lane& lane = *m_lanes[size_t(index)];
    if (lane.phase != Phase::Converting) return;
    lane.phase = Phase::Between;
    doneHandling(lane);
}

void RunMachine::doneHandling(Lane& lane, bool skipped) {
    const ConvertStep& s = convertStep(lane);
    if (!skipped && !m_abort && lane.port->DestinationTaken()) {
        if (m_asking) { // one question at a time
            m_afterQuestion.push_back([this, &lane] { doneHandling(lane); });
            return;
        }
        // A file took the name while the step was converted: the overwrite question, late.
        if (m_width <= 1) m_timer.stop();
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
            stopLanes();
        }
    }
    if (m_width <= 1) emit timeLeftLabel(noTimeLeft());
    drow(lane, m_abort ? QStringLiteral("Aborted.") : QStringLiteral("Done."), false);
    if (m_width <= 1) m_timer.stop();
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
    if (m_phase == Phase::Working) m_stageOutputs[m_lanes.front()->step] << path;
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
    nextStep(*m_lanes.front());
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
    m_timer.stop();
    releaseHeldLog();
    takeStageOutputs();
    emit timeLeftLabel(noTimeLeft());
    m_end = end;
    m_running = false;
    m_phase = Phase::Idle;
    for (auto& lane : m_lanes) {
        lane->step = 0;
        lane->phase = Phase::Between;
    }
    m_afterQuestion.clear();
    if (m_abortQuestion) m_abortQuestion->withdraw();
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
    if (!m_running || !m_jobAbortable || m_abortQuestion) return false;
    // The run goes on while the question shows; should it end meanwhile, the question is
    // taken back (finish), for there is nothing left that Yes could stop.
    PromptWithdrawal question;
    m_abortQuestion = &question;
    const PromptAnswer answer = Ask(QStringLiteral("Abort operation?") + QString(33, QLatin1Char(' ')),
                                    PromptButtons::YesNo, question);
    m_abortQuestion = nullptr;
    if (answer != PromptAnswer::Yes || question.withdrawn()) return false;
    AbortNow();
    return true;
}

void RunMachine::stopLanes() {
    // Each opening gives its SourceOpened, each conversion its done event: all lead to the
    // finish step.
    for (auto& lane : m_lanes)
        if (lane->phase == Phase::Opening || lane->phase == Phase::Converting) lane->port->Abort();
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
        m_control.Abort();
        break;
    case Phase::Working:
        m_job.abort(); // its done event follows, from the work or without it
        break;
    default:
        // Between steps (an overwrite question answered, a source that failed to open) the
        // queued step finds the flag and finishes.
        stopLanes();
        break;
    }
}

} // namespace rb::run
