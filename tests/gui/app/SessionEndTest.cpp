// The program ended from outside (a logout, `kill`, Ctrl-C in the terminal it was started
// from) ends as its Exit ends it: what Exit saves is saved, and the end is a clean one.
#include "core/settings/AppOptions.h"
#include "core/settings/Identity.h"
#include "gui/app/InstanceLink.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <utility>

using namespace rb;

TEST(SessionEnd, EachStopSignalEndsTheProgramAsItsExitDoes) {
    for (const auto& [sig, name] : {std::pair{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}}) {
        test::TempHome home;
        InitIdentity();
        QProcess app;
        app.start(QStringLiteral(RB_GUI_APP), {});
        ASSERT_TRUE(app.waitForStarted()) << name;
        // The window listens for later starts once it is up.
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(gui::InstanceSocketPath()) && t.elapsed() < 60000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(QFile::exists(gui::InstanceSocketPath())) << name;
        EXPECT_EQ(LoadOptions().View.lMainWidth, 0) << name << ": a fresh store holds no size";

        ::kill(pid_t(app.processId()), sig);
        ASSERT_TRUE(app.waitForFinished(60000)) << name;
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << name;
        EXPECT_EQ(app.exitCode(), 0) << name << app.readAllStandardError().toStdString();
        EXPECT_GT(LoadOptions().View.lMainWidth, 0) << name << ": the window's size was saved";
    }
}
