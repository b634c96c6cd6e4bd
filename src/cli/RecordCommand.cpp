/*
 * Runs the record command. Options are checked as they are parsed; then the command either lists
 * the input devices or records one device into a WAV file. The recording runs inside a local event
 * loop that ends when the wave emits DoneRecord. A first Ctrl-C, hang-up or termination request
 * only asks the wave to stop; the exit status then carries 128 plus the signal number. Otherwise,
 * the wave's end error and the file it recorded decide between status 0 and 1.
 */
#include "RecordCommand.h"

#include "CliPrompt.h"
#include "CommandOptions.h"
#include "core/capture/WaveFormat.h"
#include "core/capture/cWave.h"
#include "core/settings/Prompt.h"
#include "core/settings/StopSignals.h"

#include <QEventLoop>
#include <QFileInfo>

#include <csignal>
#include <unistd.h>

namespace rb::cli {

namespace {

QString usage() {
    return QStringLiteral(
        "Usage: reelbatch-cli record --device N|--list-devices [--seconds S] [--rate 44100] "
        "[--bits 16] [--channels 2] [--overwrite] OUT.wav\n");
}

} // namespace

QString RecordHelp() {
    return usage() +
           QStringLiteral(
               "\n"
               "Records from a sound input device into a PCM WAV file, as the Audio Recorder window\n"
               "does. The file is playable at every moment while it grows; it is written beside OUT\n"
               "and takes OUT's place when the recording ends.\n"
               "\n"
               "  --list-devices  print the input devices as \"index - name - channels\" and exit\n"
               "  --device N      the device to record from (its index in that list; -1: the default)\n"
               "  --seconds S     stop after S seconds of sound (without it, Ctrl-C stops)\n"
               "  --rate R        samples per second, 8000 to 44100 (44100)\n"
               "  --bits B        8 or 16 bits per sample (16)\n"
               "  --channels C    1 or 2 (2)\n"
               "  --overwrite     replace an existing OUT without asking\n"
               "\n"
               "Exit status: 0 when recorded, 1 when the recording could not start or ended early\n"
               "(the device went away, the disk is full: what was recorded is kept), 2 on a usage\n"
               "error, 128 + the signal's number when stopped by Ctrl-C (130) or a termination\n"
               "request (143).\n");
}

int RunRecord(const QStringList& args, QTextStream& out, QTextStream& err) {
    // Every usage fault prints its reason and the usage on err and gives status 2.
    auto bad = [&](const QString& why) {
        err << "reelbatch-cli record: " << why << "\n" << usage();
        err.flush();
        return 2;
    };
    // A number may be written in any form ("1e1" is 10); what it counts is checked.
    const auto whole = [](const QString& v) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        // d == int(d) refuses fractions: "16" and "1.6e1" pass, while "16.5" fails.
        return ok && d == int(d);
    };
    CommandOptions options(CommandOptions::DoubleDash::NotAnOption);
    options.addFlag(QStringLiteral("list-devices"));
    options.addFlag(QStringLiteral("overwrite"));
    options.addValue(
        QStringLiteral("device"), QStringLiteral("N"),
        [whole](const QString& v) { return whole(v) && v.toDouble() >= -1; },
        QStringLiteral("--device takes a device number"));
    options.addValue(
        QStringLiteral("seconds"), QStringLiteral("S"),
        [](const QString& v) {
            bool ok = false;
            const double d = v.toDouble(&ok);
            // Any number above 0 passes, including fractions such as 2.5.
            return ok && !(d <= 0);
        },
        QStringLiteral("--seconds takes a number above 0"));
    // Only wholeness is checked at parse time; whether rate and bits can be used is checked once
    // the format is made, below.
    options.addValue(QStringLiteral("rate"), QStringLiteral("R"), whole,
                     QStringLiteral("--rate takes a whole number"));
    options.addValue(QStringLiteral("bits"), QStringLiteral("B"), whole,
                     QStringLiteral("--bits takes 8 or 16"));
    options.addValue(
        QStringLiteral("channels"), QStringLiteral("C"),
        [](const QString& v) {
            bool ok = false;
            const double d = v.toDouble(&ok);
            return ok && (d == 1 || d == 2);
        },
        QStringLiteral("--channels takes 1 or 2"));
    // A second file argument is a fault carrying this reason.
    options.onlyOneFile(QStringLiteral("one output file only"));
    if (options.parse(args) == CommandOptions::Outcome::Fault) {
        const CommandOptions::Fault& f = options.fault();
        // An unknown option is named in the message; any other fault gives its own reason.
        return bad(f.kind == CommandOptions::Fault::Kind::UnknownOption
                       ? QStringLiteral("unknown option %1").arg(f.argument)
                       : f.why);
    }
    const auto number = [&](const QString& name, double otherwise) {
        return options.isSet(name) ? options.value(name).toDouble() : otherwise;
    };
    const bool list = options.isSet(QStringLiteral("list-devices")),
               overwrite = options.isSet(QStringLiteral("overwrite"));
    // -2 marks a --device that was not given, since -1 is a valid choice.
    const int device = int(number(QStringLiteral("device"), -2)),
              rate = int(number(QStringLiteral("rate"), 44100)),
              bits = int(number(QStringLiteral("bits"), 16)),
              channels = int(number(QStringLiteral("channels"), 2));
    const double seconds = number(QStringLiteral("seconds"), 0);
    const QString outPath = options.files().value(0);

    cWave wave;
    if (list) {
        const int n = wave.InputDeviceCount();
        // Listing with no device found is a failure, not an empty list.
        if (n == 0) {
            err << "No sound input device was found.\n";
            err.flush();
            return 1;
        }
        for (int i = 0; i < n; ++i) {
            InputDeviceRecord d;
            // A device whose information cannot be read is left out, so the printed indexes may
            // have gaps but still match the numbers --device takes.
            if (wave.InputDeviceInfo(i, d)) out << i << " - " << d.name << " - " << d.number << "\n";
        }
        out.flush();
        return 0;
    }
    if (device == -2) return bad(QStringLiteral("--device N or --list-devices is needed"));
    if (outPath.isEmpty()) return bad(QStringLiteral("the WAV file to record into is missing"));
    const WaveFormat format = MakeWaveFormat(bits, rate, channels);
    if (const QString why = UnsupportedRecordingFormat(format); !why.isEmpty()) return bad(why);
    const QString abs = QFileInfo(outPath).absoluteFilePath();
    // An existing file is replaced only with --overwrite or a Yes answered on a terminal; when
    // standard input is not a terminal, it is not replaced and the status is 1.
    if (QFileInfo(abs).isFile() && !overwrite) {
        if (!::isatty(0) || CliPrompt().ask(QStringLiteral("The file:") + abs +
                                                QStringLiteral(" already exists.\n\nOverwrite it?"),
                                            QString(), PromptButtons::YesNo) != PromptAnswer::Yes) {
            err << "Not recorded: " << abs << " already exists (--overwrite replaces it).\n";
            err.flush();
            return 1;
        }
    }

    wave.SetMeterIn(false);
    // seconds is 0 when --seconds is not given; the help describes that case as recording until
    // Ctrl-C.
    wave.SetRecordLimitSeconds(seconds);
    QEventLoop loop;
    // The loop waits for DoneRecord, and this connection is made before the recording starts.
    QObject::connect(&wave, &cWave::DoneRecord, &loop, &QEventLoop::quit);
    // Ctrl-C, a hang-up or a termination request stops the recording; the file is finished and
    // put in place before the program ends. A second one ends the program at once (the
    // recording is then left, playable, under its temporary name).
    bool interrupted = false;
    StopSignals stop;
    QObject::connect(&stop, &StopSignals::stopRequested, &wave, [&] {
        // Only the first stop request is acted on, so RecordStop is called at most once.
        if (interrupted) return;
        interrupted = true;
        err << "Interrupted: stopping the recording (again to quit at once)\n";
        err.flush();
        wave.RecordStop();
    });
    // A nonzero code means the recording never started, and the wave gives its text.
    const int code = wave.RecordStart(device, abs, format, 1600);
    if (code != 0) {
        err << "Not recorded: " << wave.ErrorText(code) << "\n";
        err.flush();
        return 1;
    }
    out << "Recording into " << abs << " (" << bits << " bits, " << rate << " Hz, "
        << (channels == 2 ? "stereo" : "mono") << ")" << (seconds > 0 ? "" : "; Ctrl-C stops") << "\n";
    out.flush();
    loop.exec();
    const QString error = wave.RecordEndError();
    if (!error.isEmpty()) err << error << "\n";
    // An empty recorded file name means no file came out of the recording.
    if (wave.RecordedFile().isEmpty())
        out << "Nothing was recorded.\n";
    else
        out << "Recorded " << cWave::TimeText(qint64(wave.RecordedSeconds())) << " ("
            << QString::number(wave.RecordedSeconds(), 'f', 2) << " s) into " << wave.RecordedFile() << "\n";
    out.flush();
    err.flush();
    // stop.first() holds the first signal received; when it is zero, SIGINT is used, which gives
    // 130.
    if (interrupted) return 128 + (stop.first() ? stop.first() : SIGINT);
    // Status 0 needs both no end error and a recorded file.
    return error.isEmpty() && !wave.RecordedFile().isEmpty() ? 0 : 1;
}

} // namespace rb::cli
