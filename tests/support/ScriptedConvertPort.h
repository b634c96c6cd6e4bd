#pragma once
// A conversion control that follows a script, for the windows' run tests: each item either
// succeeds (writing a small output file), fails with an error before its done event,
// produces nothing, or hangs until it is aborted; an opening succeeds, fails, or hangs until
// it is aborted. Its events reach the run later, as the real control's do. And the items a run
// works through, as plain rows of cells.
#include "core/convert/ConvertPort.h"
#include "core/files/FileHelpers.h"
#include "core/run/RunMachine.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <cmath>
#include <utility>

namespace rb::test {

class ScriptedConvertPort : public ConvertPort {
public:
    enum Outcome { Succeed, Fail, NoOutput, Hang };
    QList<Outcome> script;
    QStringList opened;
    QStringList unopenable; // sources whose opening fails
    QStringList hanging;    // sources whose opening waits until it is aborted
    double seconds = 100;   // the length of every source
    QList<std::optional<double>> starts, lengths;
    QList<std::optional<int>> sizes;
    QStringList titles;
    run::RunMachine* run = nullptr;
    int lane = 0; // the run's lane whose events it gives
    ControlSettings applied;
    int applies = 0;
    int aborts = 0;

    void ApplySettings(const ControlSettings& s) override {
        applied = s;
        ++applies;
    }
    void OpenSourceAsync(const QString& p) override {
        opened << p;
        if (hanging.contains(p)) {
            m_opening = true;
            return;
        }
        const int code = unopenable.contains(p) ? 1 : 0;
        QMetaObject::invokeMethod(
            run, [this, code] { run->laneOpened(lane, code); }, Qt::QueuedConnection);
    }
    int DurationSeconds() const override { return int(std::lround(seconds)); }
    double ExactDuration() const override { return seconds; }
    void SetSourceFile(const QString&) override {}
    void SetDestinationFile(const QString& p) override { m_dest = p; }
    QString DestinationFile() const override { return m_dest; }
    void SetRange(std::optional<double> start, std::optional<double> length,
                  std::optional<int> sizeMB) override {
        starts << start;
        lengths << length;
        sizes << sizeMB;
    }
    void SetTags(const QString& title, const QString&, const QString&) override { titles << title; }
    void Prepare() override {}
    void Start() override {
        const Outcome o = script.isEmpty() ? Succeed : script.takeFirst();
        if (o == Hang) return;
        QMetaObject::invokeMethod(
            run,
            [this, o] {
                run->laneProgress(lane, 0, 0, 0); // ignored
                run->laneProgress(lane, 50, 50, 25.0);
                if (o == Fail) {
                    run->laneError(lane, 6, QStringLiteral("adapted the sample rate")); // ignored
                    run->laneError(lane, 3, QStringLiteral("Error opening the codec\r\nsecond line"));
                    m_dest.clear();
                } else if (o == NoOutput) {
                    m_dest.clear();
                } else {
                    WriteTextFile(QStringLiteral("x"), m_dest);
                }
                run->laneDone(lane);
            },
            Qt::QueuedConnection);
    }
    void Abort() override {
        ++aborts;
        if (std::exchange(m_opening, false)) {
            QMetaObject::invokeMethod(
                run, [this] { run->laneOpened(lane, 1); }, Qt::QueuedConnection);
            return;
        }
        m_dest.clear();
        QMetaObject::invokeMethod(
            run, [this] { run->laneDone(lane); }, Qt::QueuedConnection);
    }

private:
    QString m_dest;
    bool m_opening = false;
};

class ScriptedItems : public RunItems {
public:
    QList<QMap<QString, QString>> rows;
    QMap<int, QStringList> shown;
    int ItemCount() const override { return static_cast<int>(rows.size()); }
    QString Cell(int row, const QString& key) const override { return rows.value(row - 1).value(key); }
    void DrowProgress(int row, const QString& text, bool percent) override {
        shown[row] << (percent ? text + QLatin1Char('%') : text);
    }
    void add(const QString& source, QMap<QString, QString> extra = {}) {
        extra[QStringLiteral("COL_SOURCE")] = source;
        extra[QStringLiteral("File")] = source.section(QLatin1Char('/'), -1);
        if (!extra.contains(QStringLiteral("COL_RANGE_ALL"))) extra[QStringLiteral("COL_RANGE_ALL")] = QStringLiteral("1");
        rows << extra;
    }
};

} // namespace rb::test
