/*
 * Ties the scenario files that ship with the program to the recipes returned by ShippedScenarios.
 * One test compares each file in the source data folder with the bytes the writer makes for its
 * recipe, and requires the folder to hold exactly those files; an environment variable rewrites
 * them first. The other prepares the data folders in a temporary home, lists the installed
 * scenarios and selects each one through the editor model to check its list values and derived
 * numbers.
 */
#include "core/scenarios/ShippedScenarios.h"
#include "QStringPrinter.h"
#include "core/scenarios/ScenarioFile.h"
#include "core/scenarios/ScenarioModel.h"
#include "core/scenarios/ValueLists.h"
#include "core/scenarios/mdlScens.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace rb;

namespace {
// REELBATCH_TEST_SOURCE_DATA points into the source tree, so these are the checked-in files
// themselves.
const QString kShipped = QStringLiteral(REELBATCH_TEST_SOURCE_DATA) + "/Scens/";
}

// The files in data/Scens are the recipes written by the program's own writer. Set
// REELBATCH_WRITE_SHIPPED_SCENS=1 to write them again after changing a recipe.
TEST(ShippedScenarios, FilesAreTheRecipesBytes) {
    // The rewrite runs before the comparison, so a freshly written folder passes it.
    if (qEnvironmentVariableIntValue("REELBATCH_WRITE_SHIPPED_SCENS") == 1) {
        QDir().mkpath(kShipped);
        for (const ShippedScenario& s : ShippedScenarios())
            ASSERT_TRUE(WriteScenarioFile(kShipped + s.name + ".xml", s.values));
    }
    QStringList names;
    for (const ShippedScenario& s : ShippedScenarios()) {
        names << s.name + ".xml";
        QFile f(kShipped + s.name + ".xml");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << s.name.toStdString();
        EXPECT_EQ(f.readAll(), ScenarioFileBytes(s.values)) << s.name.toStdString();
    }
    // Sorting the names and listing with QDir::Name makes the order irrelevant, while any extra
    // file in the folder still fails the check.
    names.sort();
    EXPECT_EQ(QDir(kShipped).entryList(QDir::Files, QDir::Name), names);
}

TEST(ShippedScenarios, TheExpectedSetWithConsistentNumbers) {
    rb::test::TempHome home;
    ASSERT_TRUE(PrepareDataFolders());
    const QStringList listed = ListScens();
    ASSERT_FALSE(listed.isEmpty());
    // A General must come first, and each format in FormatTable must have a scenario under its
    // description.
    EXPECT_EQ(listed.first(), "A General");
    EXPECT_TRUE(listed.contains(DefaultFormat().description));
    for (const FormatEntry& e : FormatTable())
        EXPECT_TRUE(listed.contains(e.description)) << e.description.toStdString();
    EXPECT_TRUE(listed.contains("Joining Bridge"));

    for (const QString& name : listed) {
        ScenarioModel m;
        QString message;
        ASSERT_TRUE(SelectScen(m, name, &message)) << message.toStdString();
        // Every list value is an item, and the numbers are those the editor derives.
        for (const ScenarioField& f : ScenarioFields()) {
            if (f.kind == FieldKind::List) {
                EXPECT_TRUE(ValueListFor(f.element)->contains(GetScenValue(f.element, name))) << f.element;
            }
        }
        // Selecting runs the editor's preset rules, so the scenario counts as unchanged only if
        // its stored numbers equal what those rules derive.
        EXPECT_FALSE(IsScenChanged(m, name)) << name.toStdString();
    }

    // The general scenario takes the first ConvertTo and Prefix items and As Default for every
    // other list field.
    const Scenario general = GeneralScenario();
    EXPECT_EQ(general.ConvertTo, ConvertToList()[0]);
    EXPECT_EQ(general.Prefix, PrefixList()[0]);
    for (const ScenarioField& f : ScenarioFields()) {
        const QLatin1String e(f.element);
        if (f.kind == FieldKind::List && e != QLatin1String("ConvertTo") && e != QLatin1String("Prefix")) {
            EXPECT_EQ(general.*(f.member), "As Default") << f.element;
        }
    }

    ScenarioModel bridge;
    ASSERT_TRUE(LoadScen(bridge, "Joining Bridge"));
    EXPECT_EQ(bridge.value("ConvertTo"), "MPEG - Moving Picture Experts Group");
    ScenarioModel mp3;
    ASSERT_TRUE(LoadScen(mp3, "Audio MP3 - MPEG-1 Audio Layer 3"));
    // The MP3 scenario drops the video stream: its codec is Empty and the video controls are off.
    EXPECT_EQ(mp3.value("VideoCodec"), "Empty");
    EXPECT_FALSE(mp3.videoDetailsEnabled());
}
