#pragma once
// Turning the computer off and keeping it awake during a run, over systemd-logind. Tests put
// a stand-in behind the same interface so nothing is ever powered off.
#include <QString>
#include <memory>

namespace rb {

// An error report of the shutdown routines: its number, text and source.
struct ShutdownReport {
    quint32 number = 0;
    QString description;
    QString source;
};

class PowerControl {
public:
    virtual ~PowerControl() = default;
    // Whether this user may power the machine off ("CanPowerOff").
    virtual bool CanPowerOff(QString* why) = 0;
    // Asks for the power-off; false when it was refused.
    virtual bool PowerOff(QString* why) = 0;
    // Holds off sleep while the returned object lives; nullptr when that is not possible.
    virtual std::shared_ptr<void> InhibitSleep(const QString& reason) = 0;
};

// The logind one.
class LogindPowerControl : public PowerControl {
public:
    bool CanPowerOff(QString* why) override;
    bool PowerOff(QString* why) override;
    std::shared_ptr<void> InhibitSleep(const QString& reason) override;
};

PowerControl& Power();
void SetPowerControl(std::shared_ptr<PowerControl> control);

// The shutdown request with its checks. Flags outside 0..31 and every refusal are reported in
// `report` (numbers 0x8004062F, 0x8004062E, 0x8004062B) and give false.
bool ShutdownSystem(int flags, ShutdownReport* report = nullptr);
bool EnableShutdownPrivilege(ShutdownReport* report = nullptr);

} // namespace rb
