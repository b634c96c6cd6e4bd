#include "Startup.h"

#include "InstanceLink.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/StartupRules.h"
#include "core/settings/StopSignals.h"
#include "core/settings/UserSettings.h"
#include "files/AtomicFile.h"
#include "frmMain.h"
#include "g_frmSplash.h"

#include <QApplication>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>

namespace rb::gui {

namespace {

// Files another start handed over: the window comes up and adds them, once no question or
// dialog of its own is open.
void TakeHandedFiles(QPointer<frmMain> main, const QStringList& files) {
    if (!main) return;
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(500, main, [main, files] { TakeHandedFiles(main, files); });
        return;
    }
    if (!main->isVisible() || main->isMinimized()) main->showNormal();
    main->raise();
    main->activateWindow();
    main->AddVideoFilesToList(files);
}

// A request to quit the program (the session manager's, or any other) would close the window
// as its close box does, with the exit question: the window's own end is taken instead.
class QuitRequests final : public QObject {
public:
    explicit QuitRequests(frmMain* main) : QObject(main), m_main(main) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::Quit && m_main && !m_main->closing()) {
            m_main->EndSession();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<frmMain> m_main;
};

void removeOwnOutputs() {
    base::AtomicFile::RemoveOwnNow();
}

} // namespace

void FollowSessionEnd(frmMain* main) {
    auto* stop = new StopSignals(removeOwnOutputs, main);
    QObject::connect(stop, &StopSignals::stopRequested, main, &frmMain::EndSession);
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, main,
                     [main](QSessionManager&) { main->SaveSession(); });
    qApp->installEventFilter(new QuitRequests(main));
}

frmMain* RunStartup(const QString& commandLine, const QStringList& files) {
    InitIdentity();
    QApplication::setApplicationName(ProductTitle);
    QApplication::setApplicationDisplayName(AppTitle());
    PrepareDataFolders();
    EnsureSettingsRoot();
    RegistryRoutines::CheckStoreWritable();

    g_bDisplaySplash = true;
    QPointer<g_frmSplash> splash = new g_frmSplash;
    SetSplashWindow(splash);
    splash->show();
    splash->repaint();
    splash->FadeIn();

    SetSplashStatus(QStringLiteral("Loading options..."));
    g_Options = ReadStoredOptions();
    g_bDisplaySplash = g_Options.General.bDisplaySplash;
    auto* main = new frmMain;
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->LoadWindow();
    SetSplashStatus(QStringLiteral("Loading audio properties..."));
    SetSplashStatus(QStringLiteral("Loading GUI..."));

    if (splash) {
        splash->hide();
        splash->close();
    }
    SetSplashWindow(nullptr);

    if (StartsHidden(commandLine)) {
        main->show();
        main->showMinimized();
        main->hide();
    } else {
        main->show();
    }
    FollowSessionEnd(main);
    // Later starts with files hand them to this window (one window per data folder).
    auto* link = new InstanceServer(main);
    if (link->listen())
        QObject::connect(link, &InstanceServer::filesReceived, main,
                         [target = QPointer<frmMain>(main)](const QStringList& handed) {
                             TakeHandedFiles(target, handed);
                         });
    const QString problem = RegistryRoutines::TakeStoreProblem();
    if (!problem.isEmpty()) MsgBox(problem);
    // Added from the event loop, so the window is on the screen while each file is probed
    // and any question about a file is asked over it.
    if (!files.isEmpty()) {
        QPointer<frmMain> target = main;
        QTimer::singleShot(0, main, [target, files] {
            if (target) target->AddVideoFilesToList(files);
        });
    }
    return main;
}

} // namespace rb::gui
