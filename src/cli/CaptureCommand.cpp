#include "CaptureCommand.h"

#include "core/capture/CameraConnection.h"
#include "core/settings/StopSignals.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>


namespace rb::cli {

namespace {

bool parseSize(const QString& text, int* w, int* h) {
    const QStringList parts = text.toLower().split(QLatin1Char('x'));
    if (parts.size() != 2) return false;
    bool okW = false, okH = false;
    *w = parts[0].toInt(&okW);
    *h = parts[1].toInt(&okH);
    return okW && okH && *w > 0 && *h > 0 && *w <= 8192 && *h <= 8192;
}

} // namespace

QString CaptureHelp() {
    return QStringLiteral(
        "Usage: reelbatch-cli capture --list-devices\n"
        "       reelbatch-cli capture --device N [--seconds S] [--size WxH] [--fps R] [--no-audio]\n"
        "                             [--overwrite] OUT.avi\n"
        "\n"
        "--list-devices  prints the capture devices, one a line as \"N: name\"\n"
        "--device N      the device to record, by its number in that list\n"
        "--seconds S     stops after S seconds; without it the capture runs until Ctrl-C\n"
        "--size WxH      the frame size, one the device offers (640x480)\n"
        "--fps R         the frame rate, one the device offers at that size (30)\n"
        "--no-audio      leaves the sound out (it comes from the default sound input)\n"
        "--overwrite     replaces OUT.avi when it exists\n"
        "--              the output file follows, also a name that begins with \"-\"\n"
        "\n"
        "The AVI holds Motion JPEG pictures and 16-bit PCM sound. It is written under a temporary\n"
        "name beside OUT.avi and takes its name when the capture stops, so an earlier OUT.avi stays\n"
        "until then. Ctrl-C stops the capture and keeps the file; a second Ctrl-C ends at once.\n"
        "Exit status: 0 when the file was written, 1 when the capture failed, 2 on a usage error.\n"
        "REELBATCH_TEST_CAMERA=1 adds \"Test pattern\", a device made of a moving picture and a tone.\n");
}

int RunCapture(const QStringList& args, QTextStream& out, QTextStream& err) {
    const std::vector<media::CaptureDevice> devices = CameraConnection::Devices();
    if (args.contains(QStringLiteral("--list-devices"))) {
        if (devices.empty()) {
            err << "No capture devices were found.\n";
            err.flush();
            return 1;
        }
        for (size_t i = 0; i < devices.size(); ++i)
            out << i << ": " << QString::fromStdString(devices[i].name) << "\n";
        out.flush();
        return 0;
    }

    auto usageError = [&](const QString& text) {
        err << "reelbatch-cli capture: " << text << "\n";
        err.flush();
        return 2;
    };
    int device = -1, width = 0, height = 0;
    double seconds = 0, fps = 0;
    bool audio = true, overwrite = false, haveDevice = false;
    QString outPath;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&](QString* v) {
            if (i + 1 >= args.size()) return false;
            *v = args[++i];
            return true;
        };
        QString v;
        bool ok = false;
        if (a == QLatin1String("--device")) {
            if (!value(&v) || (device = v.toInt(&ok), !ok) || device < 0)
                return usageError("--device takes a number");
            haveDevice = true;
        } else if (a == QLatin1String("--seconds")) {
            if (!value(&v) || (seconds = v.toDouble(&ok), !ok) || seconds <= 0)
                return usageError("--seconds takes a number of seconds above 0");
        } else if (a == QLatin1String("--size")) {
            if (!value(&v) || !parseSize(v, &width, &height))
                return usageError("--size takes WIDTHxHEIGHT, as 640x480");
        } else if (a == QLatin1String("--fps")) {
            if (!value(&v) || (fps = v.toDouble(&ok), !ok) || fps <= 0 || fps > 1000)
                return usageError("--fps takes a frame rate, as 30");
        } else if (a == QLatin1String("--no-audio")) {
            audio = false;
        } else if (a == QLatin1String("--overwrite")) {
            overwrite = true;
        } else if (a == QLatin1String("--")) {
            if (i + 1 < args.size()) outPath = args[++i];
        } else if (a.startsWith(QLatin1String("--"))) {
            return usageError(QStringLiteral("unknown option '%1'").arg(a));
        } else if (outPath.isEmpty()) {
            outPath = a;
        } else {
            return usageError("one output file only");
        }
    }
    if (!haveDevice) return usageError("--device N is needed (see --list-devices)");
    if (outPath.isEmpty()) return usageError("the output file is missing");
    auto fail = [&](const QString& text) {
        err << text << "\n";
        err.flush();
        return 1;
    };
    if (device >= int(devices.size()))
        return fail(devices.empty()
                        ? QStringLiteral("No capture devices were found.")
                        : QStringLiteral("There is no capture device %1; there are %2 (see --list-devices).")
                              .arg(device)
                              .arg(devices.size()));
    const QFileInfo info(outPath);
    const QString path = info.absoluteFilePath();
    if (info.isDir()) return fail(QStringLiteral("%1 is a folder.").arg(path));
    if (info.exists() && !overwrite)
        return fail(QStringLiteral("%1 exists; --overwrite replaces it.").arg(path));

    CameraConnection conn;
    media::CameraSettings& s = conn.settings();
    const media::CaptureDevice& dev = devices[size_t(device)];
    s.width = width ? width : (dev.testPattern ? 640 : 0);
    s.height = height ? height : (dev.testPattern ? 480 : 0);
    s.frameRate = fps > 0 ? media::RatioOf(fps) : (dev.testPattern ? media::Ratio{30, 1} : media::Ratio{});
    s.includeAudio = audio;
    if (width || fps > 0) {
        const std::vector<media::CameraMode> modes = media::DeviceModes(dev);
        const int w = width ? width : (modes.empty() ? 0 : modes.front().width);
        const int h = height ? height : (modes.empty() ? 0 : modes.front().height);
        const media::Ratio r =
            fps > 0 ? s.frameRate : (modes.empty() ? media::Ratio{30, 1} : modes.front().frameRate);
        if (!media::DeviceOffers(modes, w, h, r)) {
            QString offered;
            for (const media::CameraMode& m : modes)
                offered += QStringLiteral("\n  ") +
                           QString::fromStdString(media::ModeText(m.width, m.height, m.frameRate));
            return fail(QStringLiteral("%1 does not offer %2. It offers:%3")
                            .arg(QString::fromStdString(dev.name),
                                 QString::fromStdString(media::ModeText(w, h, r)), offered));
        }
        s.width = w;
        s.height = h;
        s.frameRate = r;
    }

    // Ctrl-C, a hang-up or a termination request ends the capture and keeps the file; a second
    // one ends the program at once (the file then stays under its temporary name, and plays).
    StopSignals stopSignals;
    if (!stopSignals.active()) return fail(QStringLiteral("Cannot watch for Ctrl-C."));

    QEventLoop loop;
    int status = 1;
    bool started = false, stopping = false, ended = false;
    QTimer limit;
    limit.setSingleShot(true);
    auto stop = [&] {
        if (stopping) return;
        stopping = true;
        if (started)
            conn.stopCapture();
        else
            conn.disconnectDevice();
    };
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &loop, stop);
    QObject::connect(&limit, &QTimer::timeout, &loop, stop);
    QObject::connect(&conn, &CameraConnection::frameReady, &loop, [&] {
        conn.takeFrame();
        if (!started && !stopping && !conn.isCapturing()) {
            started = true; // asked for; the events say how it went
            if (!conn.startCapture(path)) stop();
        }
    });
    QObject::connect(&conn, &CameraConnection::captureStarted, &loop, [&](const QString& p) {
        out << "Capturing " << QString::fromStdString(dev.name) << " to " << p
            << (seconds > 0 ? QStringLiteral(" for %1 seconds").arg(seconds)
                            : QStringLiteral(" (Ctrl-C stops)"))
            << "\n";
        out.flush();
        if (seconds > 0) limit.start(int(seconds * 1000));
    });
    QObject::connect(&conn, &CameraConnection::captureError, &loop, [&](int code, const QString& text) {
        err << text << "\n";
        err.flush();
        if (code == media::kCaptureNoSound) return;
        if (!conn.isCapturing()) stop();
    });
    QObject::connect(&conn, &CameraConnection::captureEnded, &loop,
                     [&](const QString& p, bool written, const QString& error, double secs) {
                         ended = true;
                         if (written) {
                             out << QStringLiteral("Captured %1 seconds to %2").arg(secs, 0, 'f', 1).arg(p)
                                 << "\n";
                             out.flush();
                         }
                         status = written && error.isEmpty() ? 0 : 1;
                         conn.disconnectDevice();
                     });
    QObject::connect(&conn, &CameraConnection::disconnected, &loop, [&] { loop.quit(); });
    conn.connectTo(dev);
    loop.exec();
    return ended ? status : 1;
}

} // namespace rb::cli
