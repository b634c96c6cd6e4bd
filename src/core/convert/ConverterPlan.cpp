#include "ConverterPlan.h"

#include "ConvertPort.h"
#include "OutputNaming.h"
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
