#include "SplitPlan.h"

#include "core/convert/ConvertPort.h"
#include "core/convert/OutputNaming.h"
#include "core/scenarios/ScenarioModel.h"
#include "core/text/TextHelpers.h"

#include <cmath>
#include <limits>

namespace rb {

namespace {
QString key(const char* k) {
    return QString::fromLatin1(k);
}

// The number of a number box: digits only, no sign, nothing else; -1 when it is none.
qint64 BoxNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return -1;
    for (const QChar c : t)
        if (!c.isDigit()) return -1;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // A number too long for the type is larger than any source.
    return ok ? n : std::numeric_limits<qint64>::max();
}
} // namespace

void ReadScenarioInto(SplitSettings& settings, const ScenarioModel& model) {
    settings.control = ControlSettingsFromScenario([&model](const QString& e) { return model.value(e); });
    settings.formatItem = model.value(QStringLiteral("ConvertTo"));
    settings.videoCopied = model.value(QStringLiteral("VideoCodec")) == QLatin1String("Same Video Codec");
}

SplitSource SplitSourceOf(const RunItems& items, int row) {
    SplitSource s;
    s.row = row;
    s.path = items.Cell(row, key("COL_SOURCE"));
    s.displayName = items.Cell(row, key("File"));
    s.title = items.Cell(row, key("COL_TAG_TITLE"));
    s.author = items.Cell(row, key("COL_TAG_AUTH"));
    s.comment = items.Cell(row, key("COL_TAG_COMMENT"));
    return s;
}

QString SplitTooSmallMessage() {
    return QStringLiteral("Source file length is to small.") + QString(7, QLatin1Char(' '));
}

std::vector<SplitPart> LayOutSplit(SplitMode mode, const QString& number, double totalSeconds) {
    const qint64 n = BoxNumber(number);
    std::vector<SplitPart> parts;
    // Not a number (NaN), no length, or none that fits the seconds counted here.
    if (!(totalSeconds > 0) || totalSeconds > 1e12) return parts;
    const qint64 whole = std::llround(totalSeconds);
    if (n < 1 || whole < 1) return parts;
    if (mode == SplitMode::ByParts) {
        // About a second a part at least.
        if (n > whole) return parts;
        // Each cut at the same expression as the part before it ends: no gap, nothing twice.
        auto cut = [&](qint64 i) { return i == n ? totalSeconds : double(i) * totalSeconds / double(n); };
        for (qint64 i = 0; i < n; ++i)
            parts.push_back({cut(i), cut(i + 1) - cut(i)});
        return parts;
    }
    // A part as long as the source or longer would be the source again.
    if (whole <= n) return parts;
    for (qint64 start = 0; start < whole; start += n)
        parts.push_back({double(start), double(n)});
    parts.back().length = totalSeconds - parts.back().start;
    return parts;
}

run::RunPlan SplitPlan(const SplitSource& source, const SplitSettings& settings) {
    run::Stage stage;
    stage.control = settings.control;
    stage.openSource = source.path;
    if (settings.videoCopied)
        stage.note = QStringLiteral(
            " - The picture was copied as it is, so each part begins at the key frame at or before its "
            "start second and the part before it ends there: a part may begin up to one key-frame "
            "interval earlier than its second.");
    const QString fileName = GetFileName(source.path);
    stage.partsOf = [source, settings, fileName](double sourceSeconds) {
        run::Stage parts;
        const std::vector<SplitPart> layout = LayOutSplit(settings.mode, settings.number, sourceSeconds);
        if (layout.empty()) {
            parts.refusal = SplitTooSmallMessage();
            return parts;
        }
        auto tag = [&](const QString& text) {
            return ExpandItemPlaceholders(text, source.row, source.displayName, settings.formatItem);
        };
        const QString title = tag(source.title), author = tag(source.author), comment = tag(source.comment);
        const int n = int(layout.size());
        for (int i = 0; i < n; ++i) {
            run::ConvertStep s;
            s.source = source.path;
            s.output = SplitPartPath(settings.destFolder, i + 1, settings.formatItem);
            s.label = run::VerbLabel(QStringLiteral("Splitting - "), fileName);
            s.sourceOpen = true;
            s.startSeconds = layout[size_t(i)].start;
            // The last part takes the rest (length 0), up to the source's last frame.
            s.lengthSeconds = i + 1 < n ? layout[size_t(i)].length : 0;
            s.keyFrameCuts = true;
            s.title = title;
            s.author = author;
            s.comment = comment;
            parts.steps.push_back(std::move(s));
        }
        parts.count = n;
        return parts;
    };
    run::RunPlan plan;
    plan.stages.push_back(run::Fixed(std::move(stage)));
    return plan;
}

} // namespace rb
