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
