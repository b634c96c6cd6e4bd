// The effects window and its effect editor: the script they build from real clips, the lines
// of each editor page, a saved script reopened, "Run" playing the script in the program's own
// preview (and nothing when the script cannot be written), and a script added to the main list
// and converted by the batch converter.
#include "core/files/FileHelpers.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/settings/RegistryRoutines.h"
#include "core/settings/StartupRules.h"
#include "core/settings/UserSettings.h"
#include "gui/app/frmMain.h"
#include "gui/convert/g_frmVideoConverter.h"
#include "gui/effects/gavs_frmFilters.h"
#include "gui/effects/gavs_frmMain.h"
#include "gui/lists/cGrid.h"
#include "gui/play/PlayerPanel.h"
#include "gui/widgets/DesktopNotifier.h"
#include "gui/widgets/WindowHelpers.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace rb;
using namespace rb::gui;

namespace {

QString g_clips;
QString clip(const QString& name) {
    return g_clips + "/" + name;
}

void waitUntil(const std::function<bool()>& done) {
    while (!done())
        QTest::qWait(5);
}

class QuietDesktop : public DesktopNotifier {
public:
    void Notify(const QString&, const QString&) override {}
};

// The luma of one frame of a file, one byte a pixel.
QByteArray frameLuma(const QString& file, int index) {
    QByteArray luma;
    test::RunProgramBytes("ffmpeg", {"-v", "error", "-i", file, "-vf", QString("select=eq(n\\,%1)").arg(index),
                                     "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"},
                          &luma);
    return luma;
}

class EffectsWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static QTemporaryDir dir;
        g_clips = dir.path();
        ASSERT_TRUE(test::MakeClip(clip("one.mp4"), 1, true, true, {"-pix_fmt", "yuv420p"}));
        ASSERT_TRUE(test::MakeClip(clip("two.mp4"), 1.5, true, true, {"-pix_fmt", "yuv420p"}));
        ASSERT_TRUE(test::MakeClip(clip("three.avi"), 1, true, true, {"-c:v", "mpeg4", "-c:a", "mp3"}));
        ASSERT_TRUE(test::RunFfmpeg(
            {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=22050:duration=3", "-ac", "1"},
            clip("voice.wav")));
    }

    test::TempHome home;
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    QPointer<gavs_frmMain> w;

    void SetUp() override {
        SetPromptService(prompt);
        InitIdentity();
        PrepareDataFolders();
        EnsureSettingsRoot();
        g_Options = LoadOptions();
        w = new gavs_frmMain;
        w->show();
    }
    void TearDown() override {
        delete w.data();
        SetPromptService(nullptr);
    }
    // Adds an effect through the editor: its page, fields set, OK.
    void addEffect(const QString& page, const std::function<void(gavs_frmFilters*)>& fill = {}) {
        gavs_frmFilters* e = w->OpenEffectEditor(page, false);
        ASSERT_TRUE(e);
        if (fill) fill(e);
        e->cmdOK_Click();
    }
    QString lineAt(int row) { return w->cGrid2->item(row, 1)->text(); }
    int iconAt(int row) { return w->cGrid2->item(row, 0)->data(Qt::UserRole).toInt(); }
};

TEST_F(EffectsWindow, BuildsTheScriptOfItsLists) {
    EXPECT_TRUE(w->picEmptyMsg->isVisible());
    EXPECT_TRUE(w->picEmptyEffects->isVisible());
    EXPECT_FALSE(w->picMsg->isVisible()); // the program reads its scripts itself
    EXPECT_EQ(w->sbStatusBar->currentMessage(), "Ready.");
    EXPECT_EQ(w->findChild<QLabel*>("lblTitle")->text(), "Video Effects (AVS File Creator)");

    w->AddVideoPaths({clip("one.mp4"), clip("two.mp4")});
    EXPECT_FALSE(w->picEmptyMsg->isVisible());
    EXPECT_EQ(w->VideoSources(), QStringList({clip("one.mp4"), clip("two.mp4")}));
    EXPECT_EQ(w->cGrid1->CellText(1, 8), clip("one.mp4")); // the source path in column 8
    addEffect("Rotates");
    addEffect("SubTitle", [](gavs_frmFilters* e) { e->box("txtSubTitleText")->setText("Blur, then sharp"); });
    addEffect("AudioDub", [](gavs_frmFilters* e) {
        e->box("txtAudioDubWavFile")->setText(clip("voice.wav"));
        e->findChild<QCheckBox*>("chkAudioDubEx")->setChecked(true);
    });
    ASSERT_EQ(w->cGrid2->rowCount(), 3);
    EXPECT_EQ(w->cGrid2->currentRow(), 2);
    EXPECT_EQ(iconAt(0), 21);
    EXPECT_EQ(iconAt(1), 22); // the editor gives its page's icon
    EXPECT_EQ(iconAt(2), 17);
    EXPECT_TRUE(w->g_bAudioDubEx);
    const QString expected =
        "#The files:\r\nFile1 = Directshowsource(\"" + clip("one.mp4") +
        "\")\r\nFile2 = Directshowsource(\"" + clip("two.mp4") +
        "\")\r\nvideoclip = File1 ++ File2\r\n\r\n#The effects:\r\n"
        "videoclip = TurnLeft (videoclip)\r\nvideoclip = Subtitle (videoclip, \"Blur, then "
        "sharp\")\r\naudio = WavSource (\"" +
        clip("voice.wav") + "\")\r\n\r\n#Return the results:\r\nreturn AudioDubEx(videoclip, audio)";
    EXPECT_EQ(w->CreateAVS().toStdString(), expected.toStdString());

    // Saved and reopened in a new window: both lists, the sound line and its choice.
    const QString saved = home.file("saved.avs");
    ASSERT_TRUE(w->SaveScriptAs(saved));
    EXPECT_EQ(ReadTextFile(saved), expected);
    auto* again = new gavs_frmMain;
    const QString text = again->GetAVSFile(saved);
    EXPECT_TRUE(text.startsWith("#The files:\r\n"));
    EXPECT_EQ(again->VideoSources(), w->VideoSources());
    EXPECT_EQ(again->EffectLines(), w->EffectLines());
    EXPECT_TRUE(again->g_bAudioDubEx);
    // Loaded lines get their icons by name: "Blur" in the subtitle's text wins.
    EXPECT_EQ(again->cGrid2->item(1, 0)->data(Qt::UserRole).toInt(), 28);
    EXPECT_EQ(again->cGrid2->item(2, 0)->data(Qt::UserRole).toInt(), 17);
    EXPECT_EQ(again->CreateAVS(), expected);
    delete again;

    // Editing the subtitle in place, then removing and moving rows.
    w->cGrid2->setCurrentCell(1, 1);
    gavs_frmFilters* e = w->EditCurrentEffect(false);
    EXPECT_EQ(e->CurrentPage(), "SubTitle");
    EXPECT_EQ(e->box("txtSubTitleText")->text(), "Blur, then sharp"); // the comma kept
    e->box("txtSubTitleText")->setText("Hi");
    e->cmdOK_Click();
    EXPECT_EQ(lineAt(1), "Subtitle (videoclip, \"Hi\")");
    EXPECT_EQ(iconAt(1), 22);
    EXPECT_EQ(w->cGrid2->rowCount(), 3);
    w->cGrid2->selectRow(0);
    w->RemoveSelectedEffects();
    EXPECT_EQ(w->EffectLines().value(0), "Subtitle (videoclip, \"Hi\")");
    w->cGrid1->SetCurrentRow(2);
    w->MoveVideoRow(-1);
    EXPECT_EQ(w->VideoSources(), QStringList({clip("two.mp4"), clip("one.mp4")}));
    EXPECT_EQ(w->cGrid1->CurrentRow(), 1);
    w->MoveVideoRow(-1); // already first
    EXPECT_EQ(w->VideoSources().value(0), clip("two.mp4"));
    w->cGrid1->SetCurrentRow(1);
    w->RemoveSelectedVideos();
    EXPECT_EQ(w->VideoSources(), QStringList({clip("one.mp4")}));

    // An empty list saves a script with an empty join, but "Add" refuses it.
    w->cGrid1->SetCurrentRow(1);
    w->RemoveSelectedVideos();
    w->tlbrTop_ButtonClick(1);
    EXPECT_TRUE(w->picEmptyMsg->isVisible());
    EXPECT_TRUE(w->CreateAVS().contains("#The files:\r\nvideoclip = \r\n"));
    w->cmdAdd_Click();
    EXPECT_EQ(prompt->asked.value(0), "Files list is empty.");
}

TEST_F(EffectsWindow, EditorLinesForEachPage) {
    const struct {
        const char* page;
        std::function<void(gavs_frmFilters*)> fill;
        const char* line;
    } cases[] = {
        {"Rotates", {}, "TurnLeft (videoclip)"},
        {"Rotates", [](gavs_frmFilters* e) { e->findChild<QRadioButton*>("ptnTurnRight")->setChecked(true); },
         "TurnRight (videoclip)"},
        {"SubTitle", [](gavs_frmFilters* e) { e->box("txtSubTitleText")->setText("Hi"); },
         "Subtitle (videoclip, \"Hi\")"},
        {"Reverse", {}, "Reverse (videoclip)"},
        {"Flip", {}, "FlipHorizontal (videoclip)"},
        {"Borders", {}, "AddBorders (videoclip, 0, 0, 0, 0)"},
        {"Borders", [](gavs_frmFilters* e) { e->TakeColour(e->box("txtBroderColor"), 0xFFFFFF); },
         "AddBorders (videoclip, 0, 0, 0, 0, color=16777215)"},
        {"Crop", {}, "Crop (videoclip, 0, 0, 0, 0)"},
        {"Letterbox", [](gavs_frmFilters* e) { e->box("txtLetterboxX2")->setText("16"); },
         "Letterbox (videoclip, 0, 0, x2=16)"},
        {"Letterbox", [](gavs_frmFilters* e) { e->TakeColour(e->box("txtLetterboxColor"), 0x0000FF); },
         "Letterbox (videoclip, 0, 0, color=16711680)"}, // red, read as red x 65536
        {"Blur", {}, "Blur (videoclip, 0)"},
        {"Sharpen", {}, "Sharpen (videoclip, 0)"},
        {"Fade", {}, "FadeIn (videoclip, 100, color=0, fps=24.0)"},
        {"AudioDub", [](gavs_frmFilters* e) { e->box("txtAudioDubWavFile")->setText("/s/a.wav"); },
         "WavSource (\"/s/a.wav\")"},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        addEffect(c.page, c.fill);
        ASSERT_EQ(w->cGrid2->rowCount(), row + 1);
        EXPECT_EQ(lineAt(row).toStdString(), c.line);
        ++row;
    }
    EXPECT_TRUE(prompt->asked.isEmpty());
}

TEST_F(EffectsWindow, TakesTheApplicationColourAndEachEditorIsSizedToItsPage) {
    // The window's background is the application colour, as in every other tool window.
    EXPECT_EQ(w->palette().color(QPalette::Window), ColorFromValue(AppColour.toLongLong()));
    EXPECT_TRUE(w->autoFillBackground());

    // Every control of the page shows whole inside the editor, and a page of two options
    // makes a smaller editor than one of eight boxes.
    QMap<QString, QSize> sizes;
    for (const char* page : {"Flip", "Reverse", "SubTitle", "Borders", "Fade", "AudioDub"}) {
        SCOPED_TRACE(page);
        QPointer<gavs_frmFilters> e = w->OpenEffectEditor(page, false);
        ASSERT_TRUE(e);
        QApplication::processEvents();
        sizes[page] = e->size();
        QWidget* shown = e->findChild<QWidget*>(QString("fra") + page);
        ASSERT_TRUE(shown && shown->isVisible());
        QList<QWidget*> controls = shown->findChildren<QWidget*>();
        controls << e->findChild<QPushButton*>("cmdOK");
        for (QWidget* c : controls) {
            if (!c->isVisibleTo(e)) continue;
            const QRect at(c->mapTo(e.data(), QPoint(0, 0)), c->size());
            EXPECT_TRUE(e->rect().contains(at))
                << c->metaObject()->className() << " " << c->objectName().toStdString();
            EXPECT_GE(c->height(), c->minimumSizeHint().height()) << c->objectName().toStdString();
            if (auto* l = qobject_cast<QLabel*>(c); l && l->wordWrap()) {
                EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().toStdString();
            }
        }
        e->cmdCancel_Click();
    }
    EXPECT_LT(sizes["Flip"].height(), sizes["SubTitle"].height());
    EXPECT_LT(sizes["Reverse"].height(), sizes["Flip"].height());
}

TEST_F(EffectsWindow, EditorKeysAndRefusals) {
    gavs_frmFilters* e = w->OpenEffectEditor("Blur", false);
    // The amounts and the rate take one decimal point; whole-number boxes take none.
    QLineEdit* amount = e->box("txtBlurAmount");
    amount->clear();
    QTest::keyClicks(amount, "0.5.");
    EXPECT_EQ(amount->text(), "0.5");
    QLineEdit* fps = e->box("txtFadeFps");
    fps->clear();
    QTest::keyClicks(fps, "29.97");
    EXPECT_EQ(fps->text(), "29.97");
    QLineEdit* frames = e->box("txtFadeFrames");
    frames->clear();
    QTest::keyClicks(frames, "1.5");
    EXPECT_EQ(frames->text(), "15");
    e->cmdOK_Click();
    EXPECT_EQ(lineAt(0), "Blur (videoclip, 0.5)");

    // An empty subtitle, and a double quote in it, are refused and the editor stays.
    QPointer<gavs_frmFilters> sub = w->OpenEffectEditor("SubTitle", false);
    sub->box("txtSubTitleText")->clear();
    sub->cmdOK_Click();
    sub->box("txtSubTitleText")->setText("say \"hi\"");
    sub->cmdOK_Click();
    EXPECT_EQ(prompt->asked, QStringList({"SubTitle text must be specified.",
                                          "The subtitle text and font cannot hold a double quote (\")."}));
    EXPECT_TRUE(sub);
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(w->cGrid2->rowCount(), 1);
    sub->cmdCancel_Click();
    QTest::qWait(0);

    // AudioDub unchecked at the last confirmation turns the builder's choice off again.
    addEffect("AudioDub", [](gavs_frmFilters* d) {
        d->box("txtAudioDubWavFile")->setText("/a.wav");
        d->findChild<QCheckBox*>("chkAudioDubEx")->setChecked(true);
    });
    EXPECT_TRUE(w->g_bAudioDubEx);
    addEffect("AudioDub", [](gavs_frmFilters* d) { d->box("txtAudioDubWavFile")->setText("/b.wav"); });
    EXPECT_FALSE(w->g_bAudioDubEx);
    EXPECT_TRUE(w->CreateAVS().endsWith("return AudioDub(videoclip, audio)"));
}

TEST_F(EffectsWindow, RunPlaysTheScriptInTheProgramsOwnPreview) {
    for (const QString& source : {clip("one.mp4"), clip("three.avi")}) {
        w->cGrid1->ClearAll();
        w->AddVideoPaths({source});
        w->cGrid2->setRowCount(0);
        addEffect("Rotates");
        w->cToolbar1_ButtonClick(4);
        const QString working = QDir(DataDir()).filePath("effects.avs");
        EXPECT_EQ(ReadTextFile(working), w->CreateAVS());
        auto* preview = w->findChild<QWidget*>("frmEffectsPreview");
        ASSERT_TRUE(preview);
        auto* player = preview->findChild<PlayerPanel*>();
        ASSERT_TRUE(player);
        EXPECT_EQ(player->g_sVideoFileToPlay(), working);
        EXPECT_TRUE(player->g_bplaydllloaded());
        waitUntil([&] {
            return player->lengthLabel()->text() != "" && player->lengthLabel()->text() != "0:00:00";
        });
        preview->close();
        QTest::qWait(0);
    }
}

TEST_F(EffectsWindow, RunThatCannotWriteTheScriptSaysSoAndPlaysNothing) {
    w->AddVideoPaths({clip("one.mp4")});
    addEffect("Rotates");
    w->cToolbar1_ButtonClick(4);
    const QString working = QDir(DataDir()).filePath("effects.avs");
    const QString before = ReadTextFile(working);
    ASSERT_EQ(before, w->CreateAVS());
    QPointer<QWidget> first = w->findChild<QWidget*>("frmEffectsPreview");
    ASSERT_TRUE(first);
    first->close();
    waitUntil([&] { return first.isNull(); });

    // Another effect, and a disk that takes no more: the write fails, as on a full disk.
    addEffect("Flip");
    ASSERT_NE(w->CreateAVS(), before);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit full{16, limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    w->cToolbar1_ButtonClick(4);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(prompt->asked[0].toStdString(),
              ("The file " + working + " cannot be written: File too large").toStdString());
    EXPECT_EQ(w->findChild<QWidget*>("frmEffectsPreview"), nullptr);
    EXPECT_EQ(ReadTextFile(working), before);
}

// The whole way: two clips and effects in the effects window, "Add" puts the script in the
// main list, and the batch converter converts it with the effects in its picture; twice, with
// other clips, effects, scenario and folder.
TEST_F(EffectsWindow, AddedScriptsConvertWithTheirEffects) {
    delete w.data();
    SetNotifier(std::make_shared<QuietDesktop>());
    auto main = std::make_unique<frmMain>();
    main->LoadWindow();
    main->show();
    auto meanLuma = [](const QByteArray& luma, int width, int x0, int x1) {
        double sum = 0;
        int n = 0;
        for (int i = 0; i < luma.size(); ++i)
            if (i % width >= x0 && i % width < x1) sum += static_cast<unsigned char>(luma[i]), ++n;
        return n ? sum / n : -1.0;
    };
    // The phones' scenario fits the turned picture into 480x272 between black side bars; the
    // general one keeps the cropped size.
    const struct {
        QStringList clips;
        const char* page;
        std::function<void(gavs_frmFilters*)> fill;
        const char* scenario;
        const char* folder;
        const char* extension;
        const char* size;
        double seconds;
    } runs[] = {
        {{clip("one.mp4"), clip("two.mp4")},
         "Rotates",
         {},
         "Video MP4 - Phones and Tablets",
         "first/",
         "mp4",
         "480x272",
         2.5},
        {{clip("three.avi"), clip("one.mp4")},
         "Crop",
         [](gavs_frmFilters* e) {
             e->box("txtCropWidth")->setText("160");
             e->box("txtCropHeight")->setText("120");
         },
         "A General",
         "second/",
         "avi",
         "160x120",
         2.0},
    };
    int n = 0;
    for (const auto& r : runs) {
        SCOPED_TRACE(r.folder);
        cGrid* g = main->grid();
        g->ClearAll();
        QPointer<gavs_frmMain> fx = main->ShowVideoEffects();
        w = fx;
        fx->AddVideoPaths(r.clips);
        addEffect(r.page, r.fill);
        addEffect("Fade", [](gavs_frmFilters* e) { e->box("txtFadeFrames")->setText("10"); });
        const QString script = home.file(QString("effects%1.avs").arg(++n));
        fx->AddWithPath(script);
        waitUntil([&] { return !fx; }); // closed once added
        ASSERT_EQ(g->RowCount(), 1);
        EXPECT_EQ(g->CellText(1, "File"), QFileInfo(script).fileName());
        // "Edit Effects" on the item opens the window on the script's lists.
        g->SetCurrentRow(1);
        main->m_cMenu_Click("Edit Effects");
        QPointer<gavs_frmMain> reopened = main->findChild<gavs_frmMain*>();
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->VideoSources(), r.clips);
        EXPECT_EQ(reopened->EffectLines().size(), 2);
        reopened->close();
        waitUntil([&] { return !reopened; });

        const QString dest = home.file(r.folder);
        QDir().mkpath(dest);
        main->destinationCombo()->setEditText(dest);
        main->scenarioCombo()->setCurrentText(r.scenario);
        main->cmdConvert_Click();
        waitUntil([&] { return main->converter() && !main->converter()->isRunning(); });
        const QString out = dest + QFileInfo(script).completeBaseName() + "." + r.extension;
        ASSERT_TRUE(QFileInfo::exists(out)) << QDir(dest).entryList().join(",").toStdString();
        const QString size = test::Probe(out, "stream=width,height", "v").replace("\n", "x");
        EXPECT_EQ(size, r.size);
        EXPECT_NEAR(test::Probe(out, "format=duration").toDouble(), r.seconds, 0.3);
        const int width = size.section('x', 0, 0).toInt();
        // The fade: the first frame black, one a second in not.
        const QByteArray first = frameLuma(out, 0), later = frameLuma(out, 30);
        ASSERT_FALSE(first.isEmpty());
        EXPECT_LT(meanLuma(first, width, 0, width), 30);
        EXPECT_GT(meanLuma(later, width, width / 2 - 40, width / 2 + 40), 60);
        if (QString(r.page) == "Rotates") { // upright now: black bars at the sides
            EXPECT_LT(meanLuma(later, width, 0, 100), 30);
        }
    }
    main->CloseWithoutAsking();
    SetNotifier(nullptr);
    w = nullptr;
}

} // namespace
