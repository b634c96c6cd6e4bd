// A start given files hands them to the window already running for the same data folder.
#include "gui/app/InstanceLink.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace rb;
using namespace rb::gui;

namespace {

// The client blocks while it waits for the window's answer: it runs beside the event loop.
bool HandFromAnotherThread(const QStringList& files) {
    std::future<bool> sent = std::async(std::launch::async, [files] { return HandToRunningInstance(files); });
    while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return sent.get();
}

// Waits (at most a minute, so a fault fails instead of hanging) until `done` holds.
template <typename F> bool WaitFor(F done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace

TEST(InstanceLink, TheWindowTakesTheAbsolutePathsOfALaterStart) {
    test::TempHome home;
    EXPECT_FALSE(HandToRunningInstance({"/media/a.mp4"})) << "no window listens yet";

    InstanceServer server;
    ASSERT_TRUE(server.listen());
    InstanceServer second;
    EXPECT_FALSE(second.listen()) << "one window per data folder";

    QSignalSpy got(&server, &InstanceServer::filesReceived);
    const QStringList files{"/media/a.mp4", "relative.mp4", "/media/line\nbreak and blanks .avi", "/m/ü.mkv"};
    EXPECT_TRUE(HandFromAnotherThread(files));
    ASSERT_TRUE(WaitFor([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0][0].toStringList(), (QStringList{"/media/a.mp4", "/media/line\nbreak and blanks .avi", "/m/ü.mkv"}));

    // Anything else on the socket is dropped without a word.
    QLocalSocket junk;
    junk.connectToServer(InstanceSocketPath());
    ASSERT_TRUE(junk.waitForConnected(5000));
    junk.write(QByteArray(64, 'x'));
    junk.flush();
    ASSERT_TRUE(WaitFor([&] { return junk.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(junk.readAll(), QByteArray());
    EXPECT_EQ(got.size(), 1);
}

TEST(InstanceLink, ASocketLeftByAWindowThatDiedIsTakenOver) {
    test::TempHome home;
    // What a killed window leaves: the socket's file, with nobody behind it.
    QFile stale(InstanceSocketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_FALSE(HandToRunningInstance({"/media/a.mp4"}));
    InstanceServer server;
    ASSERT_TRUE(server.listen());
    QSignalSpy got(&server, &InstanceServer::filesReceived);
    EXPECT_TRUE(HandFromAnotherThread({"/media/a.mp4"}));
    ASSERT_TRUE(WaitFor([&] { return got.size() == 1; }));
}

TEST(InstanceLink, ASecondStartWithAFileAddsItToTheRunningWindowAndEnds) {
    test::TempHome home;
    const QString clip = QDir(qEnvironmentVariable("REELBATCH_HOME")).filePath("clip one.mp4");
    ASSERT_TRUE(test::MakeClip(clip, 1));
    QProcess first;
    first.start(QStringLiteral(RB_GUI_APP), {});
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(WaitFor([] { return QFile::exists(InstanceSocketPath()); }));

    QString out, err;
    EXPECT_EQ(test::RunProgram(QStringLiteral(RB_GUI_APP), {clip}, &out, &err), 0) << err.toStdString();
    // The running window added the file to its list, which it keeps on disk.
    const auto listed = [&] {
        QDirIterator it(qEnvironmentVariable("REELBATCH_HOME"), {"*.flst"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(clip.toUtf8())) return true;
        }
        return false;
    };
    EXPECT_TRUE(WaitFor(listed));
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished();
}
