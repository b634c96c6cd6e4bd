#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace rb;

TEST(Cli, VersionAndUsage) {
    test::TempHome home;
    QString out, err;
    EXPECT_EQ(test::RunProgram(RB_CLI, {"--version"}, &out, &err), 0);
    EXPECT_TRUE(out.startsWith("Reelbatch 1.0")) << out.toStdString();
    EXPECT_EQ(test::RunProgram(RB_CLI, {}, &out, &err), 2);
    EXPECT_TRUE(err.contains("Usage")) << err.toStdString();
    EXPECT_EQ(test::RunProgram(RB_CLI, {"no-such-command"}, &out, &err), 2);
}

TEST(Cli, ListsTheShippedScenarios) {
    test::TempHome home;
    QString out;
    ASSERT_EQ(test::RunProgram(RB_CLI, {"scenarios"}, &out), 0);
    const QStringList names = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.first(), "A General");
    EXPECT_TRUE(names.contains("Audio MP3 - MPEG-1 Audio Layer 3"));
}
