#pragma once
// The real conversion control behind the run's port: settings go to cVideo in the order the
// batch passes them, and cVideo's signals drive the run.
#include "ConvertPort.h"

#include <memory>

namespace rb {

class cVideo;
namespace run {
class RunMachine;
}

class cVideoPort : public ConvertPort {
public:
    explicit cVideoPort(cVideo& control);
    // A port with a control of its own.
    cVideoPort();
    ~cVideoPort() override;
    // Delivers the control's source-opened, progress, error and done events to the run, as
    // those of its lane `lane` (0 for the run's own control).
    void attach(run::RunMachine& run, int lane = 0);
    cVideo& control() { return m_v; }

    void ApplySettings(const ControlSettings& s) override;
    void OpenSourceAsync(const QString& path) override;
    int DurationSeconds() const override;
    double ExactDuration() const override;
    QString OpenError() const override;
    void SetSourceFile(const QString& path) override;
    void SetDestinationFile(const QString& path) override;
    QString DestinationFile() const override;
    void SetRange(std::optional<double> startSeconds, std::optional<double> lengthSeconds,
                  std::optional<int> sizeLimitMB) override;
    void SetKeyFrameCuts(bool on) override;
    void SetTags(const QString& title, const QString& author, const QString& comment) override;
    void SetReplaceExisting(bool replace) override;
    bool DestinationTaken() const override;
    void Prepare() override;
    void Start() override;
    void Abort() override;
    std::unique_ptr<ConvertPort> MakeLane(run::RunMachine& run, int lane) override;

private:
    std::unique_ptr<cVideo> m_own;
    cVideo& m_v;
};

} // namespace rb
