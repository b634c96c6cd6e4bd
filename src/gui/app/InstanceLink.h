#pragma once
// One program window takes the files of later starts. A start given files (a file manager
// opening them one after another) hands them to the window already running for the same data
// folder and ends, instead of opening a window of its own. The link is a local socket in the
// user's runtime folder that only this user can open; a message is a marker and a list of
// absolute paths, and the window adds them as files from the command line are added.
#include <QObject>
#include <QStringList>

class QLocalServer;

namespace rb::gui {

// Where the running window listens: named by the data folder, so every home has its own.
QString InstanceSocketPath();

// Hands the files to the window running for this data folder; true when it took them, false
// when no window listens (or it did not answer within `timeoutMs`).
bool HandToRunningInstance(const QStringList& files, int timeoutMs = 3000);

// The running window's end of the link.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;
    // Starts listening; false when another window listens already or the socket cannot be made.
    bool listen();

signals:
    void filesReceived(const QStringList& files);

private:
    void take();
    QLocalServer* m_server = nullptr;
};

} // namespace rb::gui
