// The program ended from outside (a logout, `kill`, Ctrl-C in the terminal it was started
// from) ends as its Exit ends it: what Exit saves is saved, and the end is a clean one.
#include "core/settings/AppOptions.h"
#include "core/settings/Identity.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/UserSettings.h"
#include "gui/app/InstanceLink.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace rb;

namespace {
// The scenario the window saves at its exit, as stored (a fresh store holds none).
QVariant storedScenario() {
    RegistryRoutines general;
    general.KeyRoot = SettingsRoot();
    general.Subkey = QStringLiteral("General");
    return general.GetRegistryValue(QStringLiteral("MainScen"));
}
} // namespace

TEST(SessionEnd, EachStopSignalEndsTheProgramAsItsExitDoes) {
    const struct {
        int sig;
        const char* name;
        QStringList args;
    } cases[] = {{SIGTERM, "SIGTERM", {}}, {SIGHUP, "SIGHUP", {}}, {SIGINT, "SIGINT", {}},
                 {SIGTERM, "SIGTERM to a hidden start", {"-st"}}};
    for (const auto& [sig, name, args] : cases) {
        test::TempHome home;
        InitIdentity();
        QProcess app;
        app.start(QStringLiteral(RB_GUI_APP), args);
        ASSERT_TRUE(app.waitForStarted()) << name;
        // The window listens for later starts once it is up.
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(gui::InstanceSocketPath()) && t.elapsed() < 60000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(QFile::exists(gui::InstanceSocketPath())) << name;
        ASSERT_FALSE(storedScenario().isValid()) << name << ": a fresh store holds no scenario";

        ::kill(pid_t(app.processId()), sig);
        ASSERT_TRUE(app.waitForFinished(60000)) << name;
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << name;
        EXPECT_EQ(app.exitCode(), 0) << name << app.readAllStandardError().toStdString();
        EXPECT_EQ(storedScenario().toString(), "A General") << name << ": the exit step saved the scenario";
        // The size of a window on the screen (a hidden one keeps the size it had).
        if (args.isEmpty()) EXPECT_GT(LoadOptions().View.lMainWidth, 0) << name;
    }
}
