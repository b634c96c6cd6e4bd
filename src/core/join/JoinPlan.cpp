#include "JoinPlan.h"

#include "JoinFiles.h"
#include "core/convert/ConvertPort.h"
#include "core/convert/OutputNaming.h"
#include "core/text/TextHelpers.h"

#include <QDateTime>

namespace rb {

namespace {
QString key(const char* k) {
    return QString::fromLatin1(k);
}

// The engine's reports as the run shows them: "Joining - <file name>" over the file's percent.
class ReportSink : public join::JoinSink {
public:
    explicit ReportSink(run::JobReport& report) : m_report(report) {}
    void Progress(const QString& file, int number, int percent, qint64) override {
        m_report.Progress(percent, number, QStringLiteral("Joining - ") + GetFileName(file));
    }
    void Error(int code, const QString& text) override {
        // The buffer warning is only a line in the log; the join goes on.
        if (code == join::kBufferNotSet)
            m_report.Log(text + QStringLiteral(" (") + QString::number(code) + QLatin1Char(')'));
        else
            m_report.Error(code, text);
    }

private:
    run::JobReport& m_report;
};
} // namespace

QString JoinWorkFolder(const QString& destFolder) {
    return WithTrailingSlash(destFolder) + QStringLiteral("tmp/");
}

QStringList JoinBridgeFiles(const RunItems& items, const base::WorkFolder& run) {
    QStringList out;
    for (int row = 1; row <= items.ItemCount(); ++row)
        out << JoinerBridgePath(run, row, items.Cell(row, key("File")));
    return out;
}

run::RunPlan JoinPlan(RunItems& items, const JoinSettings& settings, const base::WorkFolder& work) {
    const QString dest = WithTrailingSlash(settings.destFolder);
    const auto onStage = settings.onStage;

    // Bridging: the converter's per-item step into the run's folder, each item with its range
    // and tags.
    run::Stage bridging;
    bridging.control = settings.bridge;
    // A bridge names its item and range, to be appended to the others' and encoded once.
    bridging.control->Bridge = true;
    bridging.control->JoinAsOne = settings.asOne;
    const int n = items.ItemCount();
    for (int row = 1; row <= n; ++row) {
        run::ConvertStep s;
        s.source = items.Cell(row, key("COL_SOURCE"));
        const QString display = items.Cell(row, key("File"));
        s.output = JoinerBridgePath(work, row, display);
        s.label = run::VerbLabel(QStringLiteral("Bridging - "), GetFileName(s.source));
        s.startLog = QStringLiteral(" - Start bridging...");
        s.workingFile = true;
        if (items.Cell(row, key("COL_RANGE_ALL")) == QLatin1String("0")) {
            const QString start = items.Cell(row, key("COL_RANGE_START_TIME"));
            if (!start.isEmpty()) {
                s.startSeconds = RoundHalfEven(LeadingNumber(start));
                s.lengthSeconds = RoundHalfEven(LeadingNumber(items.Cell(row, key("COL_RANGE_LENGTH_TIME"))));
            }
            const QString mb = items.Cell(row, key("COL_RANGE_MB"));
            if (!mb.isEmpty()) s.sizeLimitMB = RoundHalfEven(LeadingNumber(mb));
        }
        auto tag = [&](const char* k) {
            return ExpandItemPlaceholders(items.Cell(row, key(k)), row, display, settings.bridgeFormatItem);
        };
        s.title = tag("COL_TAG_TITLE");
        s.author = tag("COL_TAG_AUTH");
        s.comment = tag("COL_TAG_COMMENT");
        bridging.steps.push_back(std::move(s));
    }

    // Joining: one job step whose overall bar counts a hundred for each bridge file.
    const QStringList bridges = JoinBridgeFiles(items, work);
    run::Stage joining;
    joining.count = n;
    run::JobStep j;
    j.label = QStringLiteral("Joining...");
    j.startLog = QStringLiteral(" - Start joining...");
    const QString joined = JoinedTempPath(work);
    const qint64 buffer = settings.bufferSize;
    j.work = [bridges, joined, buffer](run::JobReport& report, const std::atomic<bool>& abort) {
        ReportSink sink(report);
        const join::JoinResult r = join::JoinFileList(bridges, joined, buffer, sink, abort);
        return r.code == join::kJoinOk;
    };
    joining.steps.push_back(std::move(j));

    // Converting: the joined file once, named when the stage begins (its time is then).
    run::ConvertStep last;
    last.source = joined;
    last.name = joined;
    last.label = QStringLiteral("Finishing - This may take some time, please wait... ");
    const QString display1 = n > 0 ? items.Cell(1, key("File")) : QString();
    auto tag1 = [&](const char* k) {
        return n > 0 ? ExpandItemPlaceholders(items.Cell(1, key(k)), 1, display1, settings.destFormatItem)
                     : QString();
    };
    last.title = tag1("COL_TAG_TITLE");
    last.author = tag1("COL_TAG_AUTH");
    last.comment = tag1("COL_TAG_COMMENT");
    const ControlSettings destControl = settings.destination;
    const QString pattern = settings.namePattern, format = settings.destFormatItem;

    run::RunPlan plan;
    plan.items = &items;
    plan.stages.push_back([bridging, onStage] {
        if (onStage) onStage(JoinStage::Bridging);
        return bridging;
    });
    plan.stages.push_back([joining, onStage] {
        if (onStage) onStage(JoinStage::Joining);
        return joining;
    });
    plan.stages.push_back([last, destControl, dest, pattern, format, onStage] {
        if (onStage) onStage(JoinStage::Converting);
        run::Stage converting;
        converting.control = destControl;
        // The appended bridges name the items, decoded in turn and encoded once.
        converting.control->JoinedSource = true;
        run::ConvertStep s = last;
        s.output = JoinerOutputPath(dest, pattern, format, QDateTime::currentDateTime());
        converting.steps.push_back(std::move(s));
        return converting;
    });
    return plan;
}

} // namespace rb
