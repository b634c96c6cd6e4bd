#include "ConverterPlan.h"

#include "ConvertPort.h"
#include "OutputNaming.h"
#include "core/lists/ItemRange.h"
#include "core/scenarios/ScenarioModel.h"
#include "core/text/TextHelpers.h"

namespace rb {

namespace {
QString key(const char* k) {
    return QString::fromLatin1(k);
}
} // namespace

void ReadScenarioInto(RunSettings& settings, const ScenarioModel& model) {
    settings.control = ControlSettingsFromScenario([&model](const QString& e) { return model.value(e); });
    settings.namePattern = model.value(QStringLiteral("Prefix"));
    settings.formatItem = model.value(QStringLiteral("ConvertTo"));
}

run::RunPlan ConverterPlan(RunItems& items, const RunSettings& settings) {
    run::Stage stage;
    stage.control = settings.control;
    const int n = items.ItemCount();
    for (int row = 1; row <= n; ++row) {
        run::ConvertStep s;
        s.row = row;
        s.source = items.Cell(row, key("COL_SOURCE"));
        const QString display = items.Cell(row, key("File"));
        s.output =
            ConverterOutputPath(settings.destFolder, settings.namePattern, row, display, settings.formatItem);
        const RangeToConvert range = ReadRangeCells([&](const QString& k) { return items.Cell(row, k); });
        s.startSeconds = range.start;
        s.lengthSeconds = range.length;
        s.sizeLimitMB = range.sizeMB;
        if (!range.unusableSize.isEmpty())
            s.note = QStringLiteral(" - The size limit '") + range.unusableSize +
                     QStringLiteral("' is not a number: the whole file is converted.");
        auto tag = [&](const char* k) {
            return ExpandItemPlaceholders(items.Cell(row, key(k)), row, display, settings.formatItem);
        };
        s.title = tag("COL_TAG_TITLE");
        s.author = tag("COL_TAG_AUTH");
        s.comment = tag("COL_TAG_COMMENT");
        stage.steps.push_back(std::move(s));
    }
    run::RunPlan plan;
    plan.items = &items;
    plan.stages.push_back(run::Fixed(std::move(stage)));
    return plan;
}

} // namespace rb
