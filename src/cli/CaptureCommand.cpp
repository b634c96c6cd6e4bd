/*
 * Records a capture device into an AVI file through a CameraConnection, following it on a local
 * event loop. The devices are enumerated before the arguments are read; then the options are
 * checked and the frame size and rate are chosen. The run is a chain of signals that share three
 * flags: frames come after connectTo, the first frame asks for the capture, captureStarted arms
 * the time limit, and a signal, the timer or an error calls stop. captureEnded sets the status and
 * disconnects, and disconnected quits the loop.
 */
#include "CaptureCommand.h"

#include "CommandOptions.h"
#include "core/capture/CameraConnection.h"
#include "core/settings/StopSignals.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace rb::cli {

namespace {

// Accepts WIDTHxHEIGHT with either case of x, each side from 1 to 8192: "640X480" gives 640 and
// 480, while "640x480x2" splits into three parts and fails. The outputs are written even when the
// text is refused.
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
    // The device list is read first, and --list-devices is looked for anywhere among the
    // arguments, before any of them is parsed.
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
    const auto number = [](const QString& v, auto good) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok && good(d);
    };
    CommandOptions options(CommandOptions::DoubleDash::NextIsFile);
    options.addValue(
        QStringLiteral("device"), QStringLiteral("N"),
        [](const QString& v) {
            bool ok = false;
            return v.toInt(&ok) >= 0 && ok;
        },
        QStringLiteral("--device takes a number"));
    options.addValue(
        QStringLiteral("seconds"), QStringLiteral("S"),
        [number](const QString& v) { return number(v, [](double d) { return !(d <= 0); }); },
        QStringLiteral("--seconds takes a number of seconds above 0"));
    options.addValue(
        QStringLiteral("size"), QStringLiteral("WxH"),
        [](const QString& v) {
            int w = 0, h = 0;
            return parseSize(v, &w, &h);
        },
        QStringLiteral("--size takes WIDTHxHEIGHT, as 640x480"));
    options.addValue(
        QStringLiteral("fps"), QStringLiteral("R"),
        [number](const QString& v) { return number(v, [](double d) { return !(d <= 0 || d > 1000); }); },
        QStringLiteral("--fps takes a frame rate, as 30"));
    options.addFlag(QStringLiteral("no-audio"));
    options.addFlag(QStringLiteral("overwrite"));
    options.onlyOneFile(QStringLiteral("one output file only"));
    if (options.parse(args) == CommandOptions::Outcome::Fault) {
        const CommandOptions::Fault& f = options.fault();
        return usageError(f.kind == CommandOptions::Fault::Kind::UnknownOption
                              ? QStringLiteral("unknown option '%1'").arg(f.argument)
                              : f.why);
    }
    const bool haveDevice = options.isSet(QStringLiteral("device")),
               audio = !options.isSet(QStringLiteral("no-audio")),
               overwrite = options.isSet(QStringLiteral("overwrite"));
    // Absent values read as 0 (or -1 for the device). The code below treats 0 seconds, 0 fps and a
    // size of 0 as not given.
    const int device = options.value(QStringLiteral("device"), QStringLiteral("-1")).toInt();
    const double seconds = options.value(QStringLiteral("seconds")).toDouble(),
                 fps = options.value(QStringLiteral("fps")).toDouble();
    int width = 0, height = 0;
    if (options.isSet(QStringLiteral("size")))
        parseSize(options.value(QStringLiteral("size")), &width, &height);
    // The last file counts: one after "--" takes the place of any before it.
    const QStringList files = options.files();
    const QString outPath = files.isEmpty() ? QString() : files.last();
    // The device is checked for before the output file, and both faults end with 2. The device
    // number is checked against the list only after them.
    if (!haveDevice) return usageError("--device N is needed (see --list-devices)");
    if (outPath.isEmpty()) return usageError("the output file is missing");
    auto fail = [&](const QString& text) {
        err << text << "\n";
        err.flush();
        return 1;
    };
    // The validator has already refused negative numbers, so only a number at or past the end of
    // the list fails here, and that ends with 1.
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
    // The test pattern defaults to 640x480 at 30 frames a second. For other devices, a value that
    // was not given stays 0 or an empty ratio.
    s.width = width ? width : (dev.testPattern ? 640 : 0);
    s.height = height ? height : (dev.testPattern ? 480 : 0);
    s.frameRate = fps > 0 ? media::RatioOf(fps) : (dev.testPattern ? media::Ratio{30, 1} : media::Ratio{});
    s.includeAudio = audio;
    // The mode is checked only when a size or a rate is given; the half that was not given comes
    // from the device's first mode, or 30 frames a second when it lists none. For example, --fps
    // 25 alone on a device whose first mode is 1280x720 at 30 checks 1280x720 at 25. A refusal
    // lists every mode offered.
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
    // started: startCapture was asked for; stopping: stop has already run; ended: captureEnded
    // arrived, which is the only way the status can count.
    bool started = false, stopping = false, ended = false;
    QTimer limit;
    limit.setSingleShot(true);
    // Runs once, whatever calls it. If the capture was not asked for yet, it disconnects the
    // device instead, so the loop can end through disconnected while ended is still false.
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
    // Each frame is taken, and the first one asks for the capture. started is set before the call,
    // so later frames never ask again, and a refused start goes to stop.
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
        // The limit counts from the start of the capture, not from the connection: --seconds 2.5
        // arms a 2500 ms single shot.
        if (seconds > 0) limit.start(int(seconds * 1000));
    });
    QObject::connect(&conn, &CameraConnection::captureError, &loop, [&](int code, const QString& text) {
        err << text << "\n";
        err.flush();
        // A missing sound is reported and the capture goes on. Any other error stops only when no
        // capture is running.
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
                         // 0 needs the file written and no error text. Either way the device is
                         // disconnected, and the disconnected signal then quits the loop.
                         status = written && error.isEmpty() ? 0 : 1;
                         conn.disconnectDevice();
                     });
    QObject::connect(&conn, &CameraConnection::disconnected, &loop, [&] { loop.quit(); });
    conn.connectTo(dev);
    loop.exec();
    // Without captureEnded, for example after a stop before the first frame, the status is 1.
    return ended ? status : 1;
}

} // namespace rb::cli
