// The option reader gives every argument back as it was given, whatever it begins with, and
// the options in the order of the line.
#include "cli/CommandOptions.h"

#include <gtest/gtest.h>

using namespace rb::cli;
using Outcome = CommandOptions::Outcome;

namespace {

// Arguments that look like options, the "--" marker, an empty string and strings holding control
// characters, each to be given as a value or a file name.
const QStringList kOddNames = {QStringLiteral("-"),
                               QString(),
                               QStringLiteral("-x"),
                               QStringLiteral("-h"),
                               QStringLiteral("--a=b"),
                               QStringLiteral("--"),
                               QString(QChar(1)) + "a",
                               QString(QChar(2)) + "b",
                               QStringLiteral("--") + QChar(1),
                               QStringLiteral("--") + QChar(2),
                               QString(QChar(1)) + QChar(2)};

} // namespace

TEST(CommandOptions, ArgumentsComeBackAsGiven) {
    for (const auto doubleDash :
         {CommandOptions::DoubleDash::EndsOptions, CommandOptions::DoubleDash::NotAnOption}) {
        for (const QString& name : kOddNames) {
            SCOPED_TRACE(name.toStdString());
            CommandOptions options(doubleDash);
            options.addHelp();
            options.addTo();
            // Whatever the word is, even "--" or "-h", the word after --to is taken as its value
            // in both modes.
            ASSERT_EQ(options.parse({"--to", name}), Outcome::Read);
            EXPECT_EQ(options.value("to"), name);
            if (doubleDash == CommandOptions::DoubleDash::EndsOptions) {
                // In EndsOptions mode every word after "--" is a file, "--to" included; the same
                // options object is parsed a second time here.
                ASSERT_EQ(options.parse({"--", name, "--to"}), Outcome::Read);
                EXPECT_EQ(options.files(), QStringList({name, "--to"}));
            }
        }
    }
    // The file after "--" of a command whose options go on after it.
    for (const QString& name : kOddNames) {
        SCOPED_TRACE(name.toStdString());
        CommandOptions options(CommandOptions::DoubleDash::NextIsFile);
        options.addValue("seconds", "S");
        // NextIsFile makes only the one word after "--" a file; reading of options then resumes,
        // so --seconds still gets 2.
        ASSERT_EQ(options.parse({"--", name, "--seconds", "2"}), Outcome::Read);
        EXPECT_EQ(options.files(), QStringList{name});
        EXPECT_EQ(options.value("seconds"), "2");
    }
}

TEST(CommandOptions, OptionsInTheOrderOfTheLine) {
    CommandOptions options;
    options.addFlag("all");
    options.addValue("start", "T");
    options.addValue("until", "T");
    // Each value option takes the next word as it stands, so "-1" is the value of --start and the
    // final "--start" is the value of the second --until; "a", between options, is a file.
    ASSERT_EQ(options.parse({"--until", "2", "a", "--start", "-1", "--all", "--until", "--start"}),
              Outcome::Read);
    const QList<std::pair<QString, QString>> expected = {
        {"until", "2"}, {"start", "-1"}, {"all", ""}, {"until", "--start"}};
    // inOrder keeps repeated options and gives a flag an empty value, while value returns the last
    // one given.
    EXPECT_EQ(options.inOrder(), expected);
    EXPECT_EQ(options.value("until"), "--start");
    EXPECT_EQ(options.files(), QStringList{"a"});
}
