#include "TestEnv.h"

#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/RegistryRoutines.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace rb::test {

TempHome::TempHome() {
    qputenv("REELBATCH_HOME", m_dir.path().toLocal8Bit());
    RegistryRoutines::SetStorePath(QString());
    SetShippedDataDir(QStringLiteral(REELBATCH_TEST_SOURCE_DATA));
}

TempHome::~TempHome() {
    qunsetenv("REELBATCH_HOME");
}

RegistryRoutines SettingsSection(const char* section) {
    RegistryRoutines r;
    r.KeyRoot = SettingsRoot();
    r.Subkey = QString::fromLatin1(section);
    return r;
}

namespace {

// Qt starts a program by cloning the calling thread with its memory shared until the exec. The
// thread sanitizer's own state of that thread is changed by the child in the meantime, and it
// sees none of the thread's locks afterwards, so a test thread that started a program and then
// takes part in a conversion gets races reported that are not there. Under the sanitizer a
// program is therefore started from a thread of its own that ends with it.
template <typename F> void OffThisThread(F&& f) {
#if defined(__SANITIZE_THREAD__)
    std::thread(std::forward<F>(f)).join();
#else
    f();
#endif
}

} // namespace

int RunProgramBytes(const QString& program, const QStringList& args, QByteArray* stdOut, QByteArray* stdErr,
                    int timeoutMs) {
    int rc = -1;
    OffThisThread([&] {
        QProcess p;
        p.start(program, args);
        if (!p.waitForStarted()) return;
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
            return;
        }
        if (stdOut) *stdOut = p.readAllStandardOutput();
        if (stdErr) *stdErr = p.readAllStandardError();
        if (p.exitStatus() == QProcess::NormalExit) rc = p.exitCode();
    });
    return rc;
}

int RunProgram(const QString& program, const QStringList& args, QString* stdOut, QString* stdErr,
               int timeoutMs) {
    QByteArray out, err;
    const int rc =
        RunProgramBytes(program, args, stdOut ? &out : nullptr, stdErr ? &err : nullptr, timeoutMs);
    if (stdOut) *stdOut = QString::fromUtf8(out);
    if (stdErr) *stdErr = QString::fromUtf8(err);
    return rc;
}

bool RunFfmpeg(const QStringList& args, const QString& path) {
    QStringList a{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    a << args;
    // Media made only from generated sources comes out the same every time: it is made once
    // per build tree and copied from there, since every test process would otherwise make it
    // anew. Anything that reads a file of the test's own is made as asked.
    const QString cache = QStringLiteral(RB_TEST_FIXTURE_CACHE);
    const bool generatedOnly =
        !cache.isEmpty() &&
        std::none_of(args.begin(), args.end(), [](const QString& x) { return x.startsWith('/'); });
    if (!generatedOnly) return RunProgram(QStringLiteral("ffmpeg"), a << path) == 0;
    const QString suffix = QFileInfo(path).suffix();
    const QByteArray key =
        QCryptographicHash::hash((args.join(QChar(0)) + QChar(0) + suffix).toUtf8(), QCryptographicHash::Sha1)
            .toHex();
    const QString cached = cache + QLatin1Char('/') + QString::fromLatin1(key) + QLatin1Char('.') + suffix;
    if (!QFileInfo::exists(cached)) {
        QDir().mkpath(cache);
        // Several test processes may make the same file at once: each writes its own, the
        // rename puts one in place whole.
        const QString part =
            cached + QStringLiteral(".%1.part.").arg(QCoreApplication::applicationPid()) + suffix;
        if (RunProgram(QStringLiteral("ffmpeg"), a + QStringList{part}) != 0) {
            QFile::remove(part);
            return false;
        }
        if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(cached).constData()) != 0) {
            QFile::remove(part);
            return false;
        }
    }
    QFile::remove(path);
    return QFile::copy(cached, path);
}

bool MakeClip(const QString& path, double seconds, bool video, bool audio, const QStringList& extraArgs) {
    QStringList a;
    const QString dur = QString::number(seconds);
    if (video)
        a << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
          << QStringLiteral("testsrc=size=320x240:rate=25:duration=") + dur;
    if (audio)
        a << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
          << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=") + dur;
    a << extraArgs;
    return RunFfmpeg(a, path);
}

QString Probe(const QString& path, const QString& entries, const QString& streamSelector) {
    QStringList a{QStringLiteral("-v"), QStringLiteral("error")};
    if (!streamSelector.isEmpty()) a << QStringLiteral("-select_streams") << streamSelector;
    a << QStringLiteral("-show_entries") << entries << QStringLiteral("-of")
      << QStringLiteral("default=nw=1:nk=1") << path;
    QString out;
    if (RunProgram(QStringLiteral("ffprobe"), a, &out) != 0) return {};
    return out.trimmed();
}

pid_t GonePid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

} // namespace rb::test
