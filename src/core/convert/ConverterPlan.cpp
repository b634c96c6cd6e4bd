/*
 * Builds the converter's run plan. ReadScenarioInto fills the run settings from a scenario.
 * ConverterPlan then gives each row, in order, an output path from the naming pattern and a step
 * from ItemStep, all in one stage that carries the control settings. The plan keeps a pointer to
 * the items, so they must outlive it.
 */
#include "ConverterPlan.h"

#include "ConvertPort.h"
#include "OutputNaming.h"
#include "core/lists/ItemRange.h"
#include "core/scenarios/ScenarioModel.h"
#include "core/text/TextHelpers.h"

#include <QSet>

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

run::ConvertStep ItemStep(const RunItems& items, int row, const QString& output, const QString& formatItem) {
    run::ConvertStep s;
    s.row = row;
    s.source = items.Cell(row, key("COL_SOURCE"));
    s.output = output;
    const QString display = items.Cell(row, key("File"));
    // The range cells are read from this same row, one column key at a time.
    const RangeToConvert range = ReadRangeCells([&](const QString& k) { return items.Cell(row, k); });
    s.startSeconds = range.start;
    s.lengthSeconds = range.length;
    s.sizeLimitMB = range.sizeMB;
    if (!range.unusableSize.isEmpty())
        s.note = QStringLiteral(" - The size limit '") + range.unusableSize +
                 QStringLiteral("' is not a number: the whole file is converted.");
    // Tag texts take the same placeholders as output names, expanded with this row's number,
    // displayed name and the destination format item.
    auto tag = [&](const char* k) {
        return ExpandItemPlaceholders(items.Cell(row, key(k)), row, display, formatItem);
    };
    s.title = tag("COL_TAG_TITLE");
    s.author = tag("COL_TAG_AUTH");
    s.comment = tag("COL_TAG_COMMENT");
    return s;
}

run::RunPlan ConverterPlan(RunItems& items, const RunSettings& settings) {
    run::Stage stage;
    stage.control = settings.control;
    const int n = items.ItemCount();
    // Two items whose names come out the same (one name in two folders, "Song.WAV" and
    // "song.wav") each get an output of their own: the later one is numbered, so that the run
    // never takes a file it made itself for a user's file to skip or replace.
    QSet<QString> taken;
    // Rows run from 1 to ItemCount inclusive, as RunItems counts them.
    for (int row = 1; row <= n; ++row) {
        const QString display = items.Cell(row, key("File"));
        const QString named =
            ConverterOutputPath(settings.destFolder, settings.namePattern, row, display, settings.formatItem);
        QString output = named;
        // ConverterOutputPath lower-cases the name, so "Song.WAV" and "song.wav" collide here. The
        // first keeps "song.mp3", the second becomes "song (2).mp3" and a third "song (3).mp3". A
        // later source named "song (2)" finds its name taken and gets "song (2) (2).mp3".
        for (int k = 2; taken.contains(output); ++k)
            output = NumberedName(named, k);
        taken.insert(output);
        run::ConvertStep s = ItemStep(items, row, output, settings.formatItem);
        // Only a row whose output was renumbered gets this note.
        if (output != named)
            s.note = QStringLiteral("An earlier item of this run is named ") + GetFileName(named) +
                     QStringLiteral(": this one is written as ") + GetFileName(output);
        stage.steps.push_back(std::move(s));
    }
    run::RunPlan plan;
    plan.items = &items;
    plan.stages.push_back(run::Fixed(std::move(stage)));
    return plan;
}

} // namespace rb
