#pragma once
// The turn-off countdown: a small window on top of all others that counts the seconds down
// and then asks the system to shut down. Cancel stops it; "Shutdown Now" asks at once.
#include <QDialog>

class QLabel;
class QPushButton;

namespace rb {
class TurnOffCountdown;
}

namespace rb::gui {

class frmTurnOff : public QDialog {
    Q_OBJECT
public:
    explicit frmTurnOff(QWidget* parent = nullptr);
    ~frmTurnOff() override;

    // Starts the countdown from lNumOfSec seconds; the first tick runs at once.
    void StartShutDown(int lNumOfSec);
    // True once the shutdown was asked for; the window has closed then.
    bool shutDownAsked() const { return m_shutDownAsked; }
    TurnOffCountdown& countdown() const { return *m_countdown; }

    void cmdCancel_Click();
    void cmdTurnOffNow_Click();

    QLabel* lblStatus = nullptr;
    QLabel* lblSecToShutDown = nullptr;
    QLabel* lblSeconds = nullptr;
    QLabel* lblApplInfo = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdTurnOffNow = nullptr;

signals:
    // The shutdown was asked for, accepted or not: the program ends now, without the exit
    // question.
    void closeApplicationRequested();

public slots:
    // Escape and the close button act as Cancel.
    void reject() override;

private:
    void ShutDown(bool accepted);

    TurnOffCountdown* m_countdown = nullptr;
    bool m_shutDownAsked = false;
};

} // namespace rb::gui
