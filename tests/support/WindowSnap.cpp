// Developer aid: renders one window offscreen into a PNG so its look can be checked.
//   rb_window_snap WINDOW OUT.png     WINDOW: main, options[:PAGE], notes, about[:credits],
//                                     editor[:SCENARIO[:manual]], newscenario,
//                                     recorder[:recording] (recording from the first input for
//                                     1.5 s before the picture, so the meter shows its level)
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/UserSettings.h"
#include "gui/app/frmAbout2.h"
#include "gui/app/frmMain.h"
#include "gui/app/frmNotes.h"
#include "gui/app/frmOptions.h"
#include "gui/capture/g_frmMicRecorder.h"
#include "gui/scenarios/frmConvertProperites.h"
#include "gui/scenarios/frmNewScenario.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

using namespace rb;
using namespace rb::gui;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3) return 2;
    InitIdentity();
    PrepareDataFolders();
    EnsureSettingsRoot();
    g_Options = LoadOptions();
    const QString what = a[1].section(':', 0, 0);
    const QString arg = a[1].section(':', 1);
    QWidget* w = nullptr;
    if (what == "main") {
        auto* m = new frmMain;
        m->LoadWindow();
        w = m;
    } else if (what == "options") {
        auto* o = new frmOptions;
        if (!arg.isEmpty()) o->OpenPage(arg);
        w = o;
    } else if (what == "notes") {
        auto* n = new frmNotes;
        n->textBox()->setPlainText("Convert the holiday clips for the phone.\nAsk about the DVD menu.");
        w = n;
    } else if (what == "about") {
        auto* ab = new frmAbout2;
        if (arg == "credits") ab->findChild<QTabBar*>("cTabControl1")->setCurrentIndex(1);
        w = ab;
    } else if (what == "editor" || what == "newscenario") {
        // The scenario editor on a scenario (the first one unless named), optionally with
        // its manual resolution switched on; or the new-scenario window over it.
        auto* e = frmConvertProperites::instance();
        const QString scen = arg.section(':', 0, 0);
        e->openAt(0); // fills the list
        const int at = scen.isEmpty() ? 0 : e->cboScens->findText(scen);
        e->openAt(at < 0 ? 0 : at);
        if (arg.section(':', 1) == "manual") e->chkManualRes->click();
        w = e;
        if (what == "newscenario") {
            e->show();
            w = new frmNewScenario(e);
        }
    }
    int delay = 300;
    if (what == "recorder") {
        auto* r = new g_frmMicRecorder;
        if (arg == "recording") {
            r->txtAudioFile->setText(QDir::tempPath() + "/rb_window_snap.wav");
            QFile::remove(r->txtAudioFile->text());
            QTimer::singleShot(100, r, [r] { r->cmdRecord_Click(); });
            delay = 1600;
        }
        w = r;
    }
    if (!w) return 2;
    w->show();
    QTimer::singleShot(delay, [&] {
        w->grab().save(a[2]);
        app.quit();
    });
    return app.exec();
}
