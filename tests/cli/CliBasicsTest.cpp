/*
 * Runs reelbatch-cli in child processes to check its top-level behaviour: the version line, usage
 * refusals with status 2, the help of each command, the meaning of "--" and the listing of the
 * shipped scenarios. Each test makes its own test::TempHome, which lives until the test ends.
 */
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace rb;

TEST(Cli, VersionAndUsage) {
    test::TempHome home;
    QString out, err;
    EXPECT_EQ(test::RunProgram(RB_CLI, {"--version"}, &out, &err), 0);
    EXPECT_TRUE(out.startsWith("Reelbatch 1.0")) << out.toStdString();
    // With no command at all, or with an unknown one, the program exits with 2; the usage text
    // goes to the error stream.
    EXPECT_EQ(test::RunProgram(RB_CLI, {}, &out, &err), 2);
    EXPECT_TRUE(err.contains("Usage")) << err.toStdString();
    EXPECT_EQ(test::RunProgram(RB_CLI, {"no-such-command"}, &out, &err), 2);
}

TEST(Cli, EachCommandHasItsHelp) {
    test::TempHome home;
    const struct {
        QStringList args;
        const char* starts;
    } cases[] = {
        {{"probe", "--help"}, "Usage: reelbatch-cli probe"},
        {{"convert", "--help"}, "Usage: reelbatch-cli convert --scenario NAME"},
        {{"convert", "--scenario", "A General", "-h"}, "Usage: reelbatch-cli convert --scenario NAME"},
        {{"list", "--help"}, "Usage: reelbatch-cli list add"},
        {{"list", "set", "--help"}, "Usage: reelbatch-cli list add"},
        {{"scenarios", "--help"}, "Usage: reelbatch-cli scenarios"},
        {{"record", "--help"}, "Usage: reelbatch-cli record"},
        {{"--help"}, "Usage: reelbatch-cli COMMAND"},
    };
    for (const auto& c : cases) {
        QString out, err;
        EXPECT_EQ(test::RunProgram(RB_CLI, c.args, &out, &err), 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(out.startsWith(c.starts)) << out.toStdString();
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    }
    // After "--" it is a file's name.
    QString out;
    EXPECT_EQ(test::RunProgram(RB_CLI, {"probe", "--", "--help"}, &out), 1);
    EXPECT_EQ(out, "File Name: --help\nFormat is not supported.\n");
}

TEST(Cli, ListsTheShippedScenarios) {
    test::TempHome home;
    QString out;
    ASSERT_EQ(test::RunProgram(RB_CLI, {"scenarios"}, &out), 0);
    // SkipEmptyParts drops the empty piece after the last newline, so each entry is one scenario
    // name.
    const QStringList names = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), "A General");
    EXPECT_TRUE(names.contains("Audio MP3 - MPEG-1 Audio Layer 3"));
}
