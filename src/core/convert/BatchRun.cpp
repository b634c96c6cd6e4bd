#include "BatchRun.h"

#include "OutputNaming.h"
#include "core/files/FileHelpers.h"
#include "core/lists/ItemRange.h"
#include "core/scenarios/ScenarioModel.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/text/TextHelpers.h"
#include "media/convert/OutputFile.h"
#include "media/convert/ConvertErrors.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <utility>

namespace rb {

namespace {
bool g_runError = false;

QString key(const char* k) {
    return QString::fromLatin1(k);
}

// Anything under the name but a folder: hidden files and dangling links count too.
bool NameTaken(const QString& path) {
    const QFileInfo fi(path);
    return (fi.exists() || fi.isSymLink()) && !fi.isDir();
}

// What an error message says beyond its first line: the file and the system's reason
// ("No space left on device"); the whole text when it is a single line.
QString ErrorDetails(const QString& message) {
    QStringList lines = message.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (message.contains(QLatin1Char('\r'))) lines.removeFirst();
    return lines.join(QStringLiteral("\r\n"));
}
} // namespace

void ReadScenarioInto(RunSettings& settings, const ScenarioModel& model) {
    settings.control = ControlSettingsFromScenario([&model](const QString& e) { return model.value(e); });
    settings.namePattern = model.value(QStringLiteral("Prefix"));
    settings.formatItem = model.value(QStringLiteral("ConvertTo"));
}

bool BatchRun::RunErrorFlag() {
    return g_runError;
}
void BatchRun::SetRunErrorFlag(bool on) {
    g_runError = on;
}

QString BatchRun::LogLine(const QString& text) {
    const QDateTime now = QDateTime::currentDateTime();
    return QLocale().toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           now.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(':') + text;
}

QString BatchRun::RunCaption(const QString& overallText) {
    return QLatin1Char('(') + overallText + QStringLiteral(") ") + AppTitle();
}

QString BatchRun::LastErrorFile() {
    return DataDir() + QStringLiteral("last_error.txt");
}

int BatchRun::TimeLeft(int elapsed, int processed, int sourceSeconds) {
    if (processed == 0) return 0;
    const int left = RoundHalfEven(double(elapsed) / processed * (sourceSeconds - processed));
    return left < 0 ? 0 : left;
}

BatchRun::BatchRun(ConvertPort& control, RunItems& items, QObject* parent)
    : QObject(parent), m_control(control), m_items(items) {
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &BatchRun::tick);
}

void BatchRun::AddToLog(const QString& text) {
    emit logLine(LogLine(text));
}

QString BatchRun::overallText(int value) const {
    const int n = qMax(1, m_items.ItemCount());
    return QString::number(RoundHalfEven(double(value) / n)) + QStringLiteral(" %");
}

bool BatchRun::Start(const RunSettings& settings) {
    if (m_running) return false;
    m_errorBoxShown = false;
    m_settings = settings;
    m_settings.destFolder = WithTrailingSlash(settings.destFolder);
    const QString dest = m_settings.destFolder;
    if (!FolderExists(dest)) {
        // A file holding the name cannot become a folder: no question, only the answer.
        const bool fileInTheWay = !dest.isEmpty() && NameTaken(dest.chopped(1));
        if (!fileInTheWay) {
            const QString q = QStringLiteral("The folder ") + dest +
                              QStringLiteral(" not exist.\r\nWould you like to create it?");
            if (Ask(q, PromptButtons::YesNo) != PromptAnswer::Yes) return false;
        }
        if (fileInTheWay || dest.isEmpty() || MakeFolder(dest) != 0 || !FolderExists(dest)) {
            MsgBox(QStringLiteral("The path: ") + dest + QStringLiteral(" cannot be created."));
            return false;
        }
    }
    // Temporary files of conversions whose programs were killed never get finished.
    media::OutputFile::RemoveStale(QFile::encodeName(dest).toStdString());
    if (m_beforeRun) m_beforeRun(m_settings);
    m_items.BeginRun();
    SetRunErrorFlag(false);
    m_converted = m_failed = m_skipped = 0;
    m_replaceNext = false;
    m_current = 1;
    m_processed = 0;
    const int n = m_items.ItemCount();
    emit totalLabel(QStringLiteral("Total (1/") + QString::number(n) + QLatin1Char(')'));
    m_running = true;
    m_abort = false;
    emit runningChanged(true);
    emit exitEnabled(false);
    emit errorLinkVisible(false);
    m_control.ApplySettings(m_settings.control);
    emit currentBar(0, QStringLiteral("0 %"));
    emit overallBar(0, 100 * n, QStringLiteral("0 %"));
    ConvertNextItem();
    return true;
}

void BatchRun::ConvertNextItem() {
    const int n = m_items.ItemCount();
    emit overallBar(qMax(0, m_current * 100 - 100), 100 * n, overallText(qMax(0, m_current * 100 - 100)));
    if (m_current > n || m_abort) {
        finish();
        return;
    }
    emit totalLabel(QStringLiteral("Total (") + QString::number(m_current) + QLatin1Char('/') +
                    QString::number(n) + QLatin1Char(')'));
    emit currentLabel(QStringLiteral("Preparing..."));
    m_items.DrowProgress(m_current, QStringLiteral("Preparing..."), false);
    emit currentBar(0, QStringLiteral("0 %"));

    const QString source = m_items.Cell(m_current, key("COL_SOURCE"));
    const QString display = m_items.Cell(m_current, key("File"));
    const QString out = ConverterOutputPath(m_settings.destFolder, m_settings.namePattern, m_current, display,
                                            m_settings.formatItem);
    // Only a Yes lets the output replace a file; otherwise it goes in place only while the
    // name is still free when it is finished (another program may be writing it meanwhile).
    bool replace = std::exchange(m_replaceNext, false);
    if (!replace && NameTaken(out)) {
        const PromptAnswer a = askOverwrite(out);
        if (a == PromptAnswer::No) {
            ++m_skipped;
            moveOnLater();
            return;
        }
        if (a != PromptAnswer::Yes) {
            m_abort = true;
            moveOnLater();
            return;
        }
        replace = true;
    }
    m_out = out;
    m_control.SetDestinationFile(out);
    m_control.SetReplaceExisting(replace);
    const QString name = GetFileName(source);
    AddToLog(QStringLiteral(" - Opening ") + name);
    if (m_control.OpenSource(source) != 0) {
        // The run goes on with the next item: no conversion starts, so no done event would.
        MsgBox(QStringLiteral("Error opening the source file."));
        AddToLog(QStringLiteral("Error opening the source file."));
        SetRunErrorFlag(true);
        ++m_failed;
        m_items.DrowProgress(m_current, QStringLiteral("Error opening the source file."), false);
        ++m_current;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_running) ConvertNextItem();
            },
            Qt::QueuedConnection);
        return;
    }
    m_sourceSeconds = m_control.DurationSeconds();
    m_control.SetSourceFile(source);
    emit currentLabel(QStringLiteral("Converting - ") +
                      (name.size() > 50 ? name.left(50) + QStringLiteral("...") : name));

    const RangeToConvert range = ReadRangeCells([this](const QString& k) { return m_items.Cell(m_current, k); });
    if (!range.unusableSize.isEmpty())
        AddToLog(QStringLiteral(" - The size limit '") + range.unusableSize +
                 QStringLiteral("' is not a number: the whole file is converted."));
    m_control.SetRange(range.start, range.length, range.sizeMB);
    auto tag = [&](const char* k) {
        return ExpandItemPlaceholders(m_items.Cell(m_current, key(k)), m_current, display,
                                      m_settings.formatItem);
    };
    m_control.SetTags(tag("COL_TAG_TITLE"), tag("COL_TAG_AUTH"), tag("COL_TAG_COMMENT"));
    m_control.Prepare();
    AddToLog(QStringLiteral(" - Start convert..."));
    m_timer.start();
    m_elapsed = 1;
    m_converting = true;
    m_control.Start();
}

PromptAnswer BatchRun::askOverwrite(const QString& path) {
    return m_overwrite ? m_overwrite(path) : Ask(OverwriteQuestion(path), PromptButtons::YesNoCancel);
}

void BatchRun::moveOnLater() {
    // An answer at the overwrite question runs the done handling as if the item had ended.
    // Nothing was converted, so there is no output to look for.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_running) doneHandling(true);
        },
        Qt::QueuedConnection);
}

void BatchRun::onProgress(int percent, int seconds, double fps) {
    if (!m_running || percent == 0) return;
    m_processed = seconds;
    emit fpsLabel(QStringLiteral("FPS:") + QString::number(fps));
    emit currentBar(percent, QString::number(percent) + QStringLiteral(" %"));
    m_items.DrowProgress(m_current, QString::number(percent), true);
    const int value = m_current * 100 + percent - 100;
    const QString text = overallText(value);
    emit overallBar(value, 100 * m_items.ItemCount(), text);
    emit captionChanged(RunCaption(text));
}

void BatchRun::tick() {
    ++m_elapsed;
    emit timeLeftLabel(QStringLiteral("Time Left: ") +
                       SecondsAsTimeString(TimeLeft(m_elapsed, m_processed, m_sourceSeconds)));
}

void BatchRun::onError(int code, const QString& message) {
    if (!m_running) return;
    if (code == 6 || message.contains(QLatin1String("Audio encoding failed"))) return;
    if (code == media::kSourceEndedEarly) { // a warning: the log tells it, the item still converts
        AddToLog(message.section(QLatin1Char('\r'), 0, 0));
        return;
    }
    m_timer.stop();
    SetRunErrorFlag(true);
    m_items.DrowProgress(
        m_current, QStringLiteral("Conversion Error (") + QString::number(code) + QLatin1Char(')'), false);
    emit currentLabel(message + QStringLiteral(" (") + QString::number(code) + QLatin1Char(')'));
    const int cr = message.indexOf(QLatin1Char('\r'));
    QString first = cr < 0 ? QString() : message.left(cr);
    first.remove(QLatin1String("Error"));
    // The rest of the message says which file and why (a full disk is no codec's fault).
    const QString details = ErrorDetails(message);
    const QString logDetails =
        details.isEmpty()
            ? QString()
            : QStringLiteral(": ") + QString(details).replace(QStringLiteral("\r\n"), QStringLiteral("; "));
    AddToLog(first + QStringLiteral(" (") + QString::number(code) + QLatin1Char(')') + logDetails);
    WriteTextFile(message, LastErrorFile());
    if (!m_errorBoxShown) {
        m_errorBoxShown = true;
        MsgBox(QStringLiteral("Erorr:") + first + QStringLiteral(" (") + QString::number(code) +
               QStringLiteral(")\r\n\r\n") +
               (details.isEmpty() ? QString() : details + QStringLiteral("\r\n\r\n")) +
               QStringLiteral("Format is not supported!\r\n\r\nTry to set a different Codec, FPS, Rate or "
                              "the format himself.") +
               QString(17, QLatin1Char(' ')));
    }
}

void BatchRun::onDone() {
    if (!m_running || !m_converting) return;
    m_converting = false;
    doneHandling();
}

void BatchRun::doneHandling(bool skipped) {
    if (!skipped && !m_abort && m_control.DestinationTaken()) {
        // A file took the name while the item was converted: the overwrite question, late.
        m_timer.stop();
        const PromptAnswer a = askOverwrite(m_out);
        if (a == PromptAnswer::Yes) {
            m_replaceNext = true; // converted again, this time onto the file
            ConvertNextItem();
            return;
        }
        skipped = true;
        if (a == PromptAnswer::No)
            ++m_skipped;
        else
            m_abort = true;
    }
    emit timeLeftLabel(QStringLiteral("Time Left: ") + SecondsAsTimeString(0));
    m_items.DrowProgress(m_current, m_abort ? QStringLiteral("Aborted.") : QStringLiteral("Done."), false);
    ++m_current;
    m_timer.stop();
    // An aborted item produced nothing by the user's wish, which is no failure.
    if (!skipped && !m_abort) {
        if (m_control.DestinationFile().isEmpty()) {
            ++m_failed;
            emit errorLinkVisible(true);
            SetRunErrorFlag(true);
            const QString t =
                QStringLiteral("Cannot convert to selected format. Change the codec/rate/resolution etc..");
            emit currentLabel(t);
            AddToLog(t);
        } else {
            ++m_converted;
        }
    }
    if (!m_abort && !RunErrorFlag()) AddToLog(QStringLiteral(" - Success."));
    ConvertNextItem();
}

void BatchRun::finish() {
    m_timer.stop();
    emit timeLeftLabel(QStringLiteral("Time Left: ") + SecondsAsTimeString(0));
    if (!m_abort && !RunErrorFlag()) AddToLog(QStringLiteral(" - Done."));
    m_running = false;
    m_converting = false;
    emit runningChanged(false);
    emit exitEnabled(true);
    emit currentLabel(m_abort ? QStringLiteral("Aborted") : QStringLiteral("Ready"));
    emit captionChanged(AppTitle());
    emit finished(m_abort);
}

bool BatchRun::Abort() {
    if (!m_running) return false;
    if (Ask(QStringLiteral("Abort operation?") + QString(33, QLatin1Char(' ')), PromptButtons::YesNo) !=
        PromptAnswer::Yes)
        return false;
    AbortNow();
    return true;
}

void BatchRun::AbortNow() {
    if (!m_running || m_abort) return;
    m_abort = true;
    AddToLog(QStringLiteral("Aborted"));
    emit exitEnabled(true);
    m_timer.stop();
    emit captionChanged(AppTitle());
    if (m_converting) m_control.Abort(); // its done event reaches the finish step
    // Between items (an overwrite question answered, a source that failed to open) the
    // queued step finds the flag and finishes.
}

} // namespace rb
