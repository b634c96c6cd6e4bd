// Developer aid: renders one window offscreen into a PNG so its look can be checked.
//   rb_window_snap WINDOW OUT.png     WINDOW: main, options[:PAGE], notes, about[:credits],
//                                     editor[:SCENARIO[:manual]], newscenario,
//                                     splitter:FILE:DEST (caught while it splits FILE in 6 parts)
#include "core/convert/cVideoPort.h"
#include "core/lists/AddingRules.h"
#include "core/lists/ListRunItems.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/UserSettings.h"
#include "core/split/SplitRun.h"
#include "gui/app/frmAbout2.h"
#include "gui/app/frmMain.h"
#include "gui/app/frmNotes.h"
#include "gui/app/frmOptions.h"
#include "gui/scenarios/frmConvertProperites.h"
#include "gui/scenarios/frmNewScenario.h"
#include "gui/split/g_frmVideoSplitter.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QPlainTextEdit>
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
    if (what == "splitter") {
        // Splits a real file and is caught in its third part, with the log on show.
        auto list = std::make_shared<ItemsList>();
        const QFileInfo fi(arg.section(':', 0, 0));
        list->append(MakeAddedItem(fi.absoluteFilePath(), fi.size(), ProbeTexts{}));
        auto* port = new cVideoPort();
        auto* s = new g_frmVideoSplitter(std::unique_ptr<ConvertPort>(port),
                                         std::make_unique<ListRunItems>(list), [] { return 1; });
        port->attach(s->run());
        s->txtToPath->setEditText(arg.section(':', 1));
        s->chkTurnOffComputer->setChecked(false);
        s->chkOpenDestinationFolder->setChecked(false);
        s->show();
        QObject::connect(s->XP_ProgressBar1, &QProgressBar::valueChanged, s, [s, &a, &app](int v) {
            static bool done = false;
            if (done || v < 240) return;
            done = true;
            // After the bar's text has followed its value.
            QTimer::singleShot(0, s, [s, &a, &app] {
                s->grab().save(a[2]);
                s->run().AbortNow();
                QTimer::singleShot(500, &app, &QApplication::quit);
            });
        });
        QTimer::singleShot(100, s, [s] { s->cmdStart_Click(); });
        return app.exec();
    }
    if (!w) return 2;
    w->show();
    QTimer::singleShot(300, [&] {
        w->grab().save(a[2]);
        app.quit();
    });
    return app.exec();
}
