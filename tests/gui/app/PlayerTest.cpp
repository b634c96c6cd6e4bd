// The preview player of the main window on real clips: the states of Play, Pause and Stop,
// another row, the slider, the external player, and the item that goes while it plays.
#include "core/files/FileHelpers.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/settings/UserSettings.h"
#include "gui/app/frmMain.h"
#include "gui/lists/ListsPanel.h"
#include "gui/lists/cGrid.h"
#include "gui/play/MoviePlayer.h"
#include "gui/play/PlayerPanel.h"
#include "gui/play/PreviewScreen.h"
#include "gui/widgets/DesktopNotifier.h"
#include "media/play/PreviewPlayer.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QUrl>
#include <QVideoWidget>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::gui;

// Records what the window hands to the desktop to open, instead of opening it.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    QStringList files;
public slots:
    void open(const QUrl& url) { files << url.toLocalFile(); }
};

namespace {

QString g_clips;
QString clip(const QString& name) { return g_clips + "/" + name; }

class QuietDesktop : public DesktopNotifier {
public:
    void Notify(const QString&, const QString&) override {}
};

// Lets the window work until `done` holds (a minute at most, so a hang fails and says so).
bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 60000); }

class Player : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static QTemporaryDir dir;
        g_clips = dir.path();
        ASSERT_TRUE(test::MakeClip(clip("one.mp4"), 8));
        ASSERT_TRUE(test::MakeClip(clip("two.avi"), 6, true, true, {"-c:v", "mpeg4", "-c:a", "mp3"}));
        ASSERT_TRUE(test::MakeClip(clip("sound.mp3"), 5, false, true));
    }

    test::TempHome home;
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    std::unique_ptr<frmMain> w;

    void SetUp() override {
        SetPromptService(prompt);
        SetNotifier(std::make_shared<QuietDesktop>());
        InitIdentity();
        PrepareDataFolders();
        EnsureSettingsRoot();
        g_Options = LoadOptions();
        g_Options.View.bDisplayPlayer = true;
        w = std::make_unique<frmMain>();
        w->LoadWindow();
        w->show();
        w->AddVideoFilesToList({clip("one.mp4"), clip("two.avi"), clip("sound.mp3")});
        ASSERT_EQ(grid()->RowCount(), 3);
    }
    void TearDown() override {
        w->CloseWithoutAsking();
        w.reset();
        g_Options = AppOptions{};
        SetPromptService(nullptr);
        SetNotifier(nullptr);
        AppExiting = false;
    }
    cGrid* grid() { return w->grid(); }
    PlayerPanel* panel() { return w->player(); }
    media::PreviewPlayer* engine() { return panel()->filePlayer(); }
    // Waits until the preview has drawn `n` more pictures.
    bool morePictures(int n) {
        const qint64 from = panel()->screen()->PicturesShown();
        return waitFor([&] { return panel()->screen()->PicturesShown() >= from + n; });
    }
};

} // namespace

TEST_F(Player, PlayPauseResumeAnotherRowAndStop) {
    EXPECT_TRUE(panel()->isVisible());
    EXPECT_FALSE(panel()->g_bplaydllloaded());
    grid()->SetCurrentRow(1);
    w->PlayStart();
    ASSERT_TRUE(panel()->g_bplaydllloaded());
    EXPECT_EQ(panel()->g_sVideoFileToPlay(), clip("one.mp4"));
    ASSERT_TRUE(morePictures(5));
    media::PreviewPlayer* first = engine();

    // Play twice: the same file plays on; nothing starts again.
    const double before = first->Position();
    w->PlayStart();
    EXPECT_EQ(engine(), first);
    EXPECT_EQ(first->GetState(), media::PreviewPlayer::Playing);
    EXPECT_GE(first->Position(), before);

    // Play while paused resumes from the same place.
    w->PlayPause();
    EXPECT_EQ(first->GetState(), media::PreviewPlayer::Paused);
    const double paused = first->Position();
    w->PlayStart();
    EXPECT_EQ(engine(), first);
    EXPECT_EQ(first->GetState(), media::PreviewPlayer::Playing);
    ASSERT_TRUE(morePictures(3));
    EXPECT_GE(first->Position(), paused);
    EXPECT_LT(first->Position(), paused + 2);

    // The labels and the slider follow the file.
    ASSERT_TRUE(waitFor([&] { return panel()->slider()->value() >= 1; }));
    EXPECT_EQ(panel()->slider()->maximum(), 8);
    EXPECT_EQ(panel()->lengthLabel()->text(), "0:00:08");
    EXPECT_EQ(panel()->positionLabel()->text(), SecondsAsTimeString(panel()->slider()->value()));
    // The picture is the clip's, fitted to the preview with its shape (4:3).
    const QImage shown = panel()->screen()->Picture();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.height(), panel()->screen()->height());
    EXPECT_NEAR(double(shown.width()) / shown.height(), 4.0 / 3.0, 0.02);

    // Another row: the first file stops and the other one plays.
    grid()->SetCurrentRow(2);
    w->PlayStart();
    EXPECT_EQ(panel()->g_sVideoFileToPlay(), clip("two.avi"));
    ASSERT_TRUE(morePictures(3));
    EXPECT_EQ(media::PreviewPlayer::LiveFiles(), 1);
    ASSERT_TRUE(waitFor([&] { return panel()->lengthLabel()->text() == "0:00:06"; }));

    // Stop: the slider and the place go back to 0, the file is closed.
    w->PlayStop();
    EXPECT_FALSE(panel()->g_bplaydllloaded());
    EXPECT_EQ(panel()->slider()->value(), 0);
    EXPECT_EQ(panel()->positionLabel()->text(), "0:00:00");
    EXPECT_EQ(media::PreviewPlayer::LiveFiles(), 0);
    EXPECT_TRUE(panel()->screen()->Picture().isNull()); // black

    // And once more on the first row, from its start.
    grid()->SetCurrentRow(1);
    w->PlayStart();
    ASSERT_TRUE(morePictures(2));
    EXPECT_LT(engine()->Position(), 2);
    EXPECT_EQ(panel()->g_sVideoFileToPlay(), clip("one.mp4"));
}

TEST_F(Player, TheSliderSeeksThePlayingFile) {
    grid()->SetCurrentRow(1);
    w->PlayStart();
    ASSERT_TRUE(morePictures(3));
    ASSERT_TRUE(waitFor([&] { return panel()->slider()->maximum() == 8; }));
    // Dragged to 5 and let go: the file goes on from there.
    QSlider* s = panel()->slider();
    s->setSliderDown(true);
    s->setSliderPosition(5);
    EXPECT_EQ(panel()->positionLabel()->text(), "0:00:05");
    EXPECT_LT(engine()->Position(), 4); // not while dragging
    s->setSliderDown(false);
    ASSERT_TRUE(waitFor([&] { return engine()->PositionSeconds() >= 5; }));
    EXPECT_LT(engine()->Position(), 7);
    // The timer keeps the slider at the playing place, not back at the old one.
    panel()->Timer1_Timer();
    EXPECT_GE(s->value(), 5);
    // A click beside the handle (a page step) seeks at once.
    s->setPageStep(2);
    s->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_LE(engine()->Position(), s->value() + 1.0);
}

TEST_F(Player, SoundAloneAndFilesThatCannotPlay) {
    // Sound only: the preview stays black and the place moves on.
    grid()->SetCurrentRow(3);
    w->PlayStart();
    ASSERT_TRUE(waitFor([&] { return engine()->Position() >= 1.0; }));
    EXPECT_FALSE(engine()->HasPicture());
    EXPECT_TRUE(panel()->screen()->Picture().isNull());
    w->PlayStop();

    // A file that cannot be opened: black, stopped, no message.
    const QString bad = home.file("bad.avi");
    ASSERT_TRUE(WriteTextFile("garbage", bad));
    ItemRecord r = grid()->Row(1);
    r.Source = bad;
    grid()->SetRow(1, r);
    grid()->SetCurrentRow(1);
    w->PlayStart();
    ASSERT_TRUE(waitFor([&] { return engine()->GetState() == media::PreviewPlayer::Stopped; }));
    EXPECT_TRUE(engine()->OpenFailed());
    EXPECT_TRUE(panel()->screen()->Picture().isNull());
    EXPECT_TRUE(prompt->asked.isEmpty());
    panel()->Timer1_Timer(); // nothing to follow
    EXPECT_EQ(panel()->slider()->value(), 0);
}

TEST_F(Player, AnItemThatGoesStopsThePlayer) {
    // Removed from the list while it plays.
    grid()->SetCurrentRow(2);
    w->PlayStart();
    ASSERT_TRUE(morePictures(2));
    w->RemoveSelectedItems();
    EXPECT_FALSE(panel()->g_bplaydllloaded());
    EXPECT_EQ(media::PreviewPlayer::LiveFiles(), 0);
    EXPECT_EQ(grid()->RowCount(), 2);

    // Its file removed from the disk while it plays.
    const QString copy = home.file("copy.mp4");
    ASSERT_TRUE(QFile::copy(clip("one.mp4"), copy));
    ItemRecord r = grid()->Row(1);
    r.Source = copy;
    grid()->SetRow(1, r);
    grid()->SetCurrentRow(1);
    w->PlayStart();
    ASSERT_TRUE(morePictures(2));
    ASSERT_TRUE(QFile::remove(copy));
    ASSERT_TRUE(waitFor([&] { return !panel()->g_bplaydllloaded(); }));
    EXPECT_EQ(media::PreviewPlayer::LiveFiles(), 0);

    // Remove All while it plays.
    grid()->SetCurrentRow(2);
    w->PlayStart();
    ASSERT_TRUE(panel()->g_bplaydllloaded());
    prompt->push(PromptAnswer::Yes);
    w->m_cMenu_Click("Remove All");
    EXPECT_FALSE(panel()->g_bplaydllloaded());
}

TEST_F(Player, ExternalPlayerGetsTheFileItself) {
    OpenedFiles opened;
    QDesktopServices::setUrlHandler("file", &opened, "open");
    grid()->SetCurrentRow(2);
    w->findChild<QAction*>("tlbrPlayButtonsExternalPlayer")->trigger();
    grid()->SetCurrentRow(1);
    w->m_cMenu_Click("Play");
    w->findChild<QAction*>("tlbrListPlay")->trigger();
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(opened.files, (QStringList{clip("two.avi"), clip("one.mp4"), clip("one.mp4")}));
    // Nothing played in the preview meanwhile.
    EXPECT_FALSE(panel()->g_bplaydllloaded());
    // With no items the play buttons do nothing.
    prompt->push(PromptAnswer::Yes);
    w->m_cMenu_Click("Remove All");
    w->findChild<QAction*>("tlbrPlayButtonsPlay")->trigger();
    EXPECT_FALSE(panel()->g_bplaydllloaded());
}

TEST_F(Player, ThePlayerShowsOnlyWhenTheOptionsAskForIt) {
    g_Options.View.bDisplayPlayer = false;
    w->ApplyViewOptions();
    EXPECT_FALSE(panel()->isVisible());
    g_Options.View.bDisplayPlayer = true;
    w->ApplyViewOptions();
    EXPECT_TRUE(panel()->isVisible());
}

TEST_F(Player, MoviePlayerMode) {
    g_Options.General.lVideoPlayerMode = 1;
    grid()->SetCurrentRow(1);
    w->PlayStart();
    MoviePlayer* movie = panel()->moviePlayer();
    ASSERT_TRUE(movie);
    EXPECT_FALSE(panel()->g_bplaydllloaded());
    EXPECT_TRUE(movie->widget()->isVisible());
    EXPECT_FALSE(panel()->screen()->isVisible());
    EXPECT_EQ(movie->StatusText(), "Playing");
    ASSERT_TRUE(waitFor([&] { return panel()->slider()->maximum() == 8; }));
    EXPECT_EQ(panel()->lengthLabel()->text(), "0:00:08");
    ASSERT_TRUE(waitFor([&] { return panel()->slider()->value() >= 1; }));

    // Play twice plays on; Pause, then Play resumes.
    w->PlayStart();
    EXPECT_EQ(movie->StatusText(), "Playing");
    EXPECT_GE(movie->Position(), 1);
    w->PlayPause();
    EXPECT_EQ(movie->StatusText(), "Paused");
    w->PlayStart();
    EXPECT_EQ(movie->StatusText(), "Playing");

    // The slider seeks here too.
    QSlider* s = panel()->slider();
    s->setSliderDown(true);
    s->setSliderPosition(6);
    s->setSliderDown(false);
    ASSERT_TRUE(waitFor([&] { return movie->Position() >= 6; }));

    // Stop: the slider and the position label back to 0.
    w->PlayStop();
    EXPECT_EQ(movie->StatusText(), "Stopped");
    EXPECT_EQ(s->value(), 0);
    EXPECT_EQ(panel()->positionLabel()->text(), "0:00:00");

    // Another row plays from its start.
    grid()->SetCurrentRow(2);
    w->PlayStart();
    EXPECT_EQ(panel()->g_sVideoFileToPlay(), clip("two.avi"));
    ASSERT_TRUE(waitFor([&] { return panel()->slider()->maximum() == 6; }));
    w->PlayStop();
}

#include "PlayerTest.moc"
