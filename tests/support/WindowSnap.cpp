// Developer aid: renders one window offscreen into a PNG so its look can be checked.
//   rb_window_snap WINDOW OUT.png     WINDOW: main, options[:PAGE], notes, about[:credits],
//                                     editor[:SCENARIO[:manual]], newscenario,
//                                     play:FILE (the main window playing FILE, two seconds in),
//                                     movie:FILE (the same in the movie player mode, taken from
//                                     the screen, as its video draws on a window of its own:
//                                     run it on an X server)
//                                     properties:TAB:FILE (the item properties window on FILE,
//                                     TAB one of Information, Range, IDv Tags)
//                                     camera[:format|source|compression|audioformat]
//   The camera window needs a device: REELBATCH_TEST_CAMERA=1 gives the "Test pattern" one.
//                                     recorder[:recording] (recording from the first input for
//                                     1.5 s before the picture, so the meter shows its level)
//                                     help[:PAGE[:SEARCH]] (the help window on PAGE, with
//                                     the pages holding SEARCH listed when given)
//   rb_window_snap joiner[:bridging|joining|converting] OUT.png DEST CLIP...
//   (the joiner joins the clips into DEST and is taken as the stage named is under way)
//   rb_window_snap burner[:writing] OUT.png DEST CLIP...
//   (the CD burner on the clips, its temporary folder in DEST; taken as it opens, or while
//   the image drive writes the second track)
#include "core/burn/BurnRun.h"
#include "core/burn/cAudioBurner.h"
#include "core/convert/cVideoPort.h"
#include <functional>
#include "core/join/JoinRun.h"
//                                     splitter:FILE:DEST (caught while it splits FILE in 6 parts)
//   rb_window_snap effects OUT.png CLIP...  (the effects window with the clips and three effects)
//   rb_window_snap effectseditor:PAGE OUT.png (the effect editor on a page, a few fields set)
//   rb_window_snap effectsrun OUT.png CLIP  ("Run" playing the clip turned and faded, two
//                                     seconds in)
#include "core/lists/AddingRules.h"
#include "core/lists/ListRunItems.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/PathHistory.h"
#include "core/settings/UserSettings.h"
#include "core/split/SplitRun.h"
#include "gui/app/frmAbout2.h"
#include "gui/app/frmHelp.h"
#include "gui/app/frmMain.h"
#include "gui/app/frmNotes.h"
#include "gui/app/frmOptions.h"
#include "gui/burn/g_frmVideoCDBurner.h"
#include "gui/effects/gavs_frmFilters.h"
#include "gui/effects/gavs_frmMain.h"
#include "gui/capture/CaptureAudioFormatDialog.h"
#include "gui/capture/CaptureCompressionDialog.h"
#include "gui/capture/CaptureFormatDialog.h"
#include "gui/capture/CaptureSourceDialog.h"
#include "gui/capture/cVidCam.h"
#include "gui/capture/g_frmCamera.h"
#include "gui/capture/g_frmMicRecorder.h"
#include "gui/join/g_frmVideoJoiner.h"
#include "gui/lists/ListsPanel.h"
#include "gui/lists/cGrid.h"
#include "gui/lists/frmItemProperties.h"
#include "gui/play/PlayerPanel.h"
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
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QTabBar>
#include <QTimeEdit>
#include <QTimer>

using namespace rb;
using namespace rb::gui;

namespace {
// Clips named on the command line as the rows of an items list.
class ClipItems : public RunItems {
public:
    QStringList clips;
    int ItemCount() const override { return int(clips.size()); }
    QString Cell(int row, const QString& key) const override {
        const QString path = clips.value(row - 1);
        if (key == "COL_SOURCE") return path;
        if (key == "File") return QFileInfo(path).fileName();
        if (key == "COL_RANGE_ALL") return "1";
        return {};
    }
    void DrowProgress(int, const QString&, bool) override {}
};
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 3) return 2;
    InitIdentity();
    PrepareDataFolders();
    EnsureSettingsRoot();
    g_Options = LoadOptions();
    QString what = a[1].section(':', 0, 0);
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
    } else if (what == "help") {
        auto* h = new frmHelp;
        const QString page = arg.section(':', 0, 0);
        if (!arg.section(':', 1).isEmpty()) h->Search(arg.section(':', 1));
        if (!page.isEmpty()) h->ShowPage(page);
        w = h;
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
    // The main window with one file in its list, played in the preview, or the item
    // properties window over it.
    frmMain* host = nullptr;
    const bool movie = what == "movie";
    if (movie) {
        what = "play";
        g_Options.General.lVideoPlayerMode = 1;
    }
    if (what == "play" || what == "properties") {
        const QString file = what == "play" ? arg : arg.section(':', 1);
        // The preview is off at first.
        if (what == "play") g_Options.View.bDisplayPlayer = true;
        host = new frmMain;
        host->LoadWindow();
        host->AddVideoFilesToList({file});
        if (host->grid()->RowCount() < 1) return 3;
        host->grid()->SetCurrentRow(1);
        host->resize(1000, 640);
        host->show();
        if (what == "play") {
            w = host;
            host->PlayStart();
        } else {
            auto* d = new frmItemProperties(
                host->grid(), [host] { return host->lists()->SaveGridToFile(); }, host);
            d->SelectTab(arg.section(':', 0, 0));
            if (d->CurrentTab() == "Range") {
                d->ptnConvertByTime->click();
                d->dtStartAfter->setTime(QTime(0, 0, 2));
            }
            w = d;
        }
    }
    if (what == "camera") {
        // The window previewing its first device; a driver dialog in front of it when named.
        auto* cam = new g_frmCamera(nullptr, [](const QStringList&) {});
        w = cam;
        CameraConnection& conn = cam->camera()->connection();
        if (!arg.isEmpty()) {
            cam->show();
            if (arg == "format") w = new CaptureFormatDialog(conn.device(), conn.settings(), cam);
            if (arg == "source") w = new CaptureSourceDialog(conn.device(), conn.settings(), cam);
            if (arg == "compression") w = new CaptureCompressionDialog(conn.settings(), cam);
            if (arg == "audioformat") w = new CaptureAudioFormatDialog(conn.settings(), cam);
        }
    }
    if (what == "recorder") {
        auto* r = new g_frmMicRecorder;
        if (arg == "recording") {
            r->txtAudioFile->setText(QDir::tempPath() + "/rb_window_snap.wav");
            QFile::remove(r->txtAudioFile->text());
            QTimer::singleShot(100, r, [r] { r->cmdRecord_Click(); });
        }
        w = r;
    }
    if (what == "joiner") {
        // A real join of the clips; the picture is taken once the stage named shows progress.
        auto* items = new ClipItems;
        items->clips = a.mid(4);
        auto* port = new cVideoPort;
        auto* j = new g_frmVideoJoiner(*port, *items);
        port->attach(j->run());
        j->show();
        if (a.size() < 6) return 2;
        j->txtToPath->setEditText(a[3]);
        const QString stage = arg.isEmpty() ? "bridging" : arg;
        const QString out = a[2];
        const QMap<QString, QString> prefixes = {
            {"bridging", "Bridging - "}, {"joining", "Joining - "}, {"converting", "Finishing"}};
        bool taken = false;
        auto take = [&, j] {
            if (taken) return;
            taken = true;
            j->grab().save(out);
            j->run().AbortNow();
        };
        QObject::connect(&j->run(), &run::RunMachine::currentBar, j, [&, j, take](int value, const QString&) {
            // Taken once the run's reports of this step have all been shown.
            if (value >= 30 && j->lblProgressCurrent->text().startsWith(prefixes.value(stage)))
                QTimer::singleShot(0, j, take);
        });
        QObject::connect(&j->run(), &run::RunMachine::finished, &app,
                         [&] { QTimer::singleShot(0, &app, [&] { app.exit(taken ? 0 : 1); }); });
        QTimer::singleShot(300, j, [j] { j->cmdStart->click(); });
        return app.exec();
    }
    if (what == "burner") {
        if (a.size() < 5) return 2;
        if (!PutOnTopOfPathHistory(a[3])) return 1;
        auto list = std::make_shared<ItemsList>();
        int seconds = 0;
        for (const QString& f : a.mid(4)) {
            const QFileInfo fi(f);
            const ProbeTexts t = ProbeForList(fi.absoluteFilePath());
            list->append(MakeAddedItem(fi.absoluteFilePath(), fi.size(), t));
            seconds += t.DurationSeconds;
        }
        auto* port = new cVideoPort();
        auto* b =
            new g_frmVideoCDBurner(std::unique_ptr<ConvertPort>(port), std::make_unique<ListRunItems>(list));
        port->attach(b->run());
        b->chkTurnOffComputer->setChecked(false);
        b->chkPlaySound->setChecked(false);
        b->SetDataSize(seconds, list->count());
        b->show();
        if (arg != "writing") {
            QTimer::singleShot(300, b, [b, &a, &app] {
                b->grab().save(a[2]);
                app.quit();
            });
            return app.exec();
        }
        bool taken = false;
        // Taken as the second track is written, once the window has shown the report.
        QObject::connect(&b->run(), &run::RunMachine::currentBar, b,
                         [b, &a, &taken](int value, const QString&) {
                             if (taken || value < 40 || !b->lblProgressCurrent->text().startsWith("Files: 2"))
                                 return;
                             taken = true;
                             b->grab().save(a[2]);
                         });
        QObject::connect(&b->run(), &run::RunMachine::finished, &app,
                         [&] { QTimer::singleShot(0, &app, [&] { app.exit(taken ? 0 : 1); }); });
        QTimer::singleShot(300, b, [b] { b->cmdStart->click(); });
        return app.exec();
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
    if (what == "effects" || what == "effectsrun") {
        auto* fx = new gavs_frmMain;
        fx->AddVideoPaths(a.mid(3));
        auto effect = [fx](const QString& page, std::function<void(gavs_frmFilters*)> fill) {
            gavs_frmFilters* e = fx->OpenEffectEditor(page, false);
            if (fill) fill(e);
            e->cmdOK_Click();
        };
        effect("Rotates", {});
        effect("SubTitle", [](gavs_frmFilters* e) {
            e->box("txtSubTitleText")->setText("Holiday, day one");
            e->box("txtSubTitleSize")->setText("28");
            e->TakeColour(e->box("txtSubTitleColor"), 0xFFFFFF);
        });
        effect("Fade", [](gavs_frmFilters* e) { e->box("txtFadeFrames")->setText("25"); });
        fx->show();
        if (what == "effects") {
            QTimer::singleShot(400, &app, [fx, &a, &app] {
                fx->grab().save(a[2]);
                app.quit();
            });
            return app.exec();
        }
        fx->cmdRun_Click();
        auto* preview = fx->findChild<QWidget*>("frmEffectsPreview");
        auto* player = preview ? preview->findChild<PlayerPanel*>() : nullptr;
        if (!player) return 1;
        auto* poll = new QTimer(&app);
        QElapsedTimer since;
        since.start();
        QObject::connect(poll, &QTimer::timeout, [&] {
            if (player->slider()->value() < 2 && since.elapsed() < 20000) return;
            poll->stop();
            preview->grab().save(a[2]);
            player->PlayStop();
            app.quit();
        });
        poll->start(50);
        return app.exec();
    }
    if (what == "effectseditor") {
        auto* fx = new gavs_frmMain;
        gavs_frmFilters* e = fx->OpenEffectEditor(arg, false);
        if (arg == "SubTitle") {
            e->box("txtSubTitleText")->setText("Holiday, day one");
            e->box("txtSubTitleX")->setText("20");
            e->box("txtSubTitleSize")->setText("28");
            e->TakeColour(e->box("txtSubTitleColor"), 0x00FFFF);
            e->box("txtSubTitleLastFrame")->setText("100");
        } else if (arg == "Letterbox") {
            e->box("txtLetterboxTop")->setText("40");
            e->box("txtLetterboxBottom")->setText("40");
            e->box("txtLetterboxX2")->setText("16");
        } else if (arg == "Fade") {
            e->box("txtFadeFps")->setText("29.97");
        }
        w = e;
    }
    if (!w) return 2;
    w->show();
    // A playing window is taken once the picture and the slider are two seconds in; the
    // camera window once its pictures arrive; the recorder once it has recorded a moment.
    const int settle = what == "camera" ? 1500 : what == "recorder" && arg == "recording" ? 1600 : 300;
    auto* wait = new QTimer(&app);
    QElapsedTimer since;
    since.start();
    QObject::connect(wait, &QTimer::timeout, [&] {
        const bool ready =
            since.elapsed() >= settle &&
            (what != "play" || host->player()->slider()->value() >= 2 || since.elapsed() > 20000);
        if (!ready) return;
        wait->stop();
        if (movie)
            w->screen()->grabWindow(w->winId()).save(a[2]);
        else
            w->grab().save(a[2]);
        if (host) host->PlayStop();
        app.quit();
    });
    wait->start(50);
    const int rc = app.exec();
    if (host) host->CloseWithoutAsking();
    return rc;
}
