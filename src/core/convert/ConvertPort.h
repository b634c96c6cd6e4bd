#pragma once
// The conversion control as a run drives it. The real control and the scripted one of the
// tests both stand behind it; their source-opened, progress, error and done events reach the
// run through RunMachine's handlers, on the run's thread.
#include "ControlSettings.h"

#include <QString>
#include <memory>
#include <optional>

namespace rb {
namespace run {
class RunMachine;
}

class ConvertPort {
public:
    virtual ~ConvertPort() = default;
    virtual void ApplySettings(const ControlSettings& settings) = 0;
    // Opens the file without waiting: the run's onSourceOpened follows once, with 0 when it was
    // opened and probed. Abort stops an opening that hangs (a code other than 0 follows).
    virtual void OpenSourceAsync(const QString& path) = 0;
    // Why the last opening failed, as the reader tells it ("line 4: unknown function TemporalSoften"
    // for an effects script); empty when it did not say.
    virtual QString OpenError() const { return {}; }
    // The opened source's length: whole seconds, rounded; and as the file states it.
    virtual int DurationSeconds() const = 0;
    virtual double ExactDuration() const { return DurationSeconds(); }
    virtual void SetSourceFile(const QString& path) = 0;
    virtual void SetDestinationFile(const QString& path) = 0;
    // Empty after a conversion that produced nothing.
    virtual QString DestinationFile() const = 0;
    virtual void SetRange(std::optional<double> startSeconds, std::optional<double> lengthSeconds,
                          std::optional<int> sizeLimitMB) = 0;
    // Ranges of a copied picture cut at key frames (the splitter's parts); a control that
    // cannot tell ignores it.
    virtual void SetKeyFrameCuts(bool) {}
    virtual void SetTags(const QString& title, const QString& author, const QString& comment) = 0;
    // False when the finished file may go in place only while its name is free. A control
    // that cannot tell keeps replacing.
    virtual void SetReplaceExisting(bool) {}
    // At the done event: a file took the destination's name during the conversion, and the
    // finished file was dropped to leave it alone.
    virtual bool DestinationTaken() const { return false; }
    virtual void Prepare() = 0;
    virtual void Start() = 0;
    // Stops the conversion (its done event follows) or the opening under way.
    virtual void Abort() = 0;
    // A control of the same kind for another lane of `run`, its events delivered as that
    // lane's; none where there is no second one (the run then converts one item at a time).
    virtual std::unique_ptr<ConvertPort> MakeLane(run::RunMachine& run, int lane) {
        (void)run;
        (void)lane;
        return nullptr;
    }
};

// The items a run works through: rows counted from 1, cells by column key.
class RunItems {
public:
    virtual ~RunItems() = default;
    // A run starts: the items it works through are fixed from here to its end, whatever
    // happens to the list meanwhile.
    virtual void BeginRun() {}
    virtual int ItemCount() const = 0;
    virtual QString Cell(int row, const QString& key) const = 0;
    // Shows a text (or a percent, with its bar) in the row's progress cell.
    virtual void DrowProgress(int row, const QString& text, bool percent) = 0;
};

} // namespace rb
