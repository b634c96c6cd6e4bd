// The preview player of the main window on real clips: the states of Play, Pause and Stop,
// another row, the slider, the external player, the item that goes while it plays, the
// picture each engine shows (turned upright, its shape kept), and the ways of showing the
// player (the View menu, the option) with the room it leaves the information grid.
#include "core/files/FileHelpers.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/settings/UserSettings.h"
#include "core/settings/StartupRules.h"
#include "gui/app/frmMain.h"
#include "gui/app/frmOptions.h"
#include "gui/lists/ListsPanel.h"
#include "gui/lists/cGrid.h"
#include "gui/play/MoviePlayer.h"
#include "gui/play/PlayerPanel.h"
#include "gui/play/PreviewScreen.h"
#include "gui/widgets/DesktopNotifier.h"
#include "media/play/PreviewPlayer.h"
#include "support/ModalWatch.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QSlider>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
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
QString clip(const QString& name) {
    return g_clips + "/" + name;
}

class QuietDesktop : public DesktopNotifier {
public:
    void Notify(const QString&, const QString&) override {}
};

// Lets the window work until `done` holds (a minute at most, so a hang fails and says so).
bool waitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, 60000);
}

class Player : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static QTemporaryDir dir;
        g_clips = dir.path();
        ASSERT_TRUE(test::MakeClip(clip("one.mp4"), 8));
        ASSERT_TRUE(test::MakeClip(clip("two.avi"), 6, true, true, {"-c:v", "mpeg4", "-c:a", "mp3"}));
        ASSERT_TRUE(test::MakeClip(clip("sound.mp3"), 5, false, true));
        // A blue picture with a red corner at its top left; the same turned a quarter by its
        // display matrix, as a phone keeps an upright recording; and one whose pixels are
        // twice as wide as high.
        const QStringList blue = {"-f", "lavfi", "-i", "color=c=blue:size=160x90:rate=25:duration=8"};
        const QStringList encode = {"-pix_fmt", "yuv420p", "-c:v", "libx264"};
        const QString redCorner = "drawbox=x=0:y=0:w=40:h=30:color=red:t=fill";
        ASSERT_TRUE(test::RunFfmpeg(blue + QStringList{"-vf", redCorner} + encode, clip("marked.mp4")));
        ASSERT_TRUE(test::RunFfmpeg({"-i", clip("marked.mp4"), "-c", "copy", "-metadata:s:v", "rotate=90"},
                                    clip("turned.mp4")));
        ASSERT_TRUE(test::RunFfmpeg(blue + QStringList{"-vf", redCorner + ",setsar=2"} + encode,
                                    clip("wide-pixels.mp4")));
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
    QAction* menuDisplayPlayer() { return w->findChild<QAction*>("mnuDisplayPlayer"); }
    media::PreviewPlayer* engine() { return panel()->filePlayer(); }
    // Waits until the preview has drawn `n` more pictures.
    bool morePictures(int n) {
        const qint64 from = panel()->screen()->PicturesShown();
        return waitFor([&] { return panel()->screen()->PicturesShown() >= from + n; });
    }
};

using rb::test::onModal;

QString storedDisplayPlayer() {
    return test::SettingsSection("General").GetRegistryValue("chkDisplayPlayer").toString();
}

// Where a picture lies in an image on black, and its colours at places of it (0..1 of its
// width and height from its top left).
struct Shown {
    QImage image;
    QRect picture;
    explicit Shown(QImage img) : image(std::move(img).convertToFormat(QImage::Format_RGB32)) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) > 30) picture |= QRect(x, y, 1, 1);
    }
    double shape() const { return picture.height() > 0 ? double(picture.width()) / picture.height() : 0; }
    QColor at(double fx, double fy) const {
        return image.pixelColor(picture.left() + int(fx * (picture.width() - 1)),
                                picture.top() + int(fy * (picture.height() - 1)));
    }
};
bool isRed(const QColor& c) {
    return c.red() > 170 && c.green() < 90 && c.blue() < 90;
}
bool isBlue(const QColor& c) {
    return c.blue() > 170 && c.red() < 90 && c.green() < 90;
}

// How each marked clip shows upright: its shape, and a place of the red corner and of the blue.
struct Upright {
    const char* file;
    double shape;
    QPointF red, blue;
};
const Upright kUpright[] = {
    {"marked.mp4", 16.0 / 9, {0.1, 0.1}, {0.9, 0.9}},
    {"turned.mp4", 9.0 / 16, {0.1, 0.9}, {0.1, 0.1}}, // the top left went to the bottom left
    {"wide-pixels.mp4", 32.0 / 9, {0.05, 0.1}, {0.9, 0.9}},
};

void expectUpright(const Upright& u, const Shown& s) {
    SCOPED_TRACE(u.file);
    ASSERT_FALSE(s.picture.isEmpty()) << "nothing but black";
    EXPECT_NEAR(s.shape(), u.shape, u.shape * 0.06);
    EXPECT_TRUE(isRed(s.at(u.red.x(), u.red.y()))) << s.at(u.red.x(), u.red.y()).name().toStdString();
    EXPECT_TRUE(isBlue(s.at(u.blue.x(), u.blue.y()))) << s.at(u.blue.x(), u.blue.y()).name().toStdString();
}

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

TEST_F(Player, TheFfmpegPreviewDrawsThePictureUprightWithItsShape) {
    w->AddVideoFilesToList({clip("marked.mp4"), clip("turned.mp4"), clip("wide-pixels.mp4")});
    ASSERT_EQ(grid()->RowCount(), 6);
    for (int i = 0; i < 3; ++i) {
        grid()->SetCurrentRow(4 + i);
        w->PlayStart();
        ASSERT_TRUE(morePictures(3));
        w->PlayPause();
        ASSERT_TRUE(waitFor([&] { return engine()->GetState() == media::PreviewPlayer::Paused; }));
        PreviewScreen* screen = panel()->screen();
        EXPECT_GE(screen->height(), 161);
        QApplication::processEvents();
        // What the screen drew, as the user sees it.
        expectUpright(kUpright[i], Shown(screen->grab().toImage()));
    }
}

TEST_F(Player, TheMoviePlayerTakesThePreviewAreaAndShowsThePictureUpright) {
    const QSize area = panel()->screen()->size();
    ASSERT_GE(area.height(), 161);
    w->AddVideoFilesToList({clip("marked.mp4"), clip("turned.mp4"), clip("wide-pixels.mp4")});
    g_Options.General.lVideoPlayerMode = 1;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(kUpright[i].file);
        grid()->SetCurrentRow(4 + i);
        w->PlayStart();
        MoviePlayer* movie = panel()->moviePlayer();
        // The movie shows where the preview area was, at its size: the area does not fold up.
        EXPECT_TRUE(movie->area()->isVisible());
        EXPECT_EQ(movie->area()->size(), area);
        EXPECT_EQ(panel()->screen()->size(), area);
        // The video widget gets the picture's shape, as large as the area lets it be.
        ASSERT_TRUE(waitFor([&] { return movie->DisplayShape() > 0; }));
        const QRect placed = movie->widget()->geometry();
        EXPECT_TRUE(movie->area()->rect().contains(placed));
        EXPECT_TRUE(placed.width() == area.width() || placed.height() == area.height());
        // The widget draws on a window of its own, which an offscreen grab does not see: the
        // frame it is given, stretched over its place, stands for what it draws. The frame is
        // the one the media framework turned by the file's rotation.
        QVideoSink* sink = movie->widget()->videoSink();
        ASSERT_TRUE(waitFor([&] { return sink->videoFrame().isValid(); }));
        const QImage drawn = sink->videoFrame().toImage().scaled(placed.size());
        expectUpright(kUpright[i], Shown(drawn));
        w->PlayStop();
    }
}

TEST_F(Player, AClickOnTheSliderTrackJumpsThere) {
    grid()->SetCurrentRow(1);
    w->PlayStart();
    ASSERT_TRUE(morePictures(2));
    QSlider* s = panel()->slider();
    ASSERT_TRUE(waitFor([&] { return s->maximum() == 8; }));
    ASSERT_LE(s->value(), 2);
    // Half-way along the track: 4 s, not a page step on.
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() / 2, s->height() / 2));
    EXPECT_GE(s->value(), 3);
    EXPECT_LE(s->value(), 5);
    ASSERT_TRUE(waitFor([&] { return engine()->PositionSeconds() >= 3; }));
    EXPECT_LT(engine()->Position(), 6.5);
}

TEST_F(Player, TheViewMenuAndTheOptionShowThePlayerAndStoreTheChoice) {
    QAction* menu = w->findChild<QAction*>("mnuDisplayPlayer");
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isCheckable());
    EXPECT_TRUE(menu->isChecked()); // in step with the option at the start

    // The menu hides the player (stopping it) and stores the option's key.
    grid()->SetCurrentRow(1);
    w->PlayStart();
    menu->trigger();
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_FALSE(panel()->g_bplaydllloaded());
    EXPECT_FALSE(g_Options.View.bDisplayPlayer);
    ASSERT_TRUE(waitFor([] { return storedDisplayPlayer() == "0"; }));
    // Shown again, and back and forth at once: the store ends with the last choice.
    menu->trigger();
    menu->trigger();
    menu->trigger();
    EXPECT_TRUE(panel()->isVisible());
    ASSERT_TRUE(waitFor([] { return storedDisplayPlayer() == "1"; }));
    QTest::qWait(100);
    EXPECT_EQ(storedDisplayPlayer(), "1");
    EXPECT_TRUE(ReadStoredOptions().View.bDisplayPlayer);

    // The Options window shows the check box as stored; unchecked there, the player goes,
    // the menu follows and the store says so.
    bool seen = false;
    auto watcher = onModal<frmOptions>([&](frmOptions* dlg) {
        auto* box = dlg->findChild<QCheckBox*>("chkDisplayPlayer");
        seen = box->isVisible() && box->isChecked();
        box->setChecked(false);
        dlg->cmdOK_Click();
    });
    EXPECT_TRUE(w->ShowOptions("View"));
    EXPECT_TRUE(seen);
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_FALSE(menu->isChecked());
    EXPECT_EQ(storedDisplayPlayer(), "0");
    EXPECT_FALSE(LoadOptions().View.bDisplayPlayer);
}

TEST_F(Player, TheInformationGridKeepsItsRoomBesideThePlayer) {
    auto* info = w->findChild<QTableWidget*>("cGridInfo");
    auto* split = w->findChild<QSplitter*>("picPlayerSplit");
    ASSERT_TRUE(info && split);
    QApplication::processEvents();
    // At the window's first size, the preview at its full size and every row of the grid; on a
    // screen too low for that (the test screen's 600 pixels), a window that fits the screen.
    const QRect room = w->screen()->availableGeometry();
    if (room.height() >= TwipsToPixels(frmMain::kFirstHeightTwips)) {
        const int rows = info->rowCount();
        EXPECT_GE(info->viewport()->height(), rows * info->verticalHeader()->defaultSectionSize());
        EXPECT_GE(panel()->screen()->height(), 161);
    } else {
        EXPECT_LE(w->height(), room.height());
        EXPECT_GE(info->viewport()->height(), 6 * info->verticalHeader()->defaultSectionSize());
    }
    // The bar moves the room between them, and stays where it was put while the player is
    // hidden, which gives the grid the whole column.
    const QList<int> before = split->sizes();
    split->setSizes({before[0] - 40, before[1] + 40});
    const QList<int> moved = split->sizes();
    EXPECT_EQ(moved[0], before[0] - 40);
    menuDisplayPlayer()->trigger();
    QApplication::processEvents();
    EXPECT_GT(info->height(), moved[1] + moved[0]);
    menuDisplayPlayer()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(split->sizes(), moved);
    // And where it was when the window closed, the next time it opens.
    w->CloseWithoutAsking();
    w = std::make_unique<frmMain>();
    w->LoadWindow();
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(w->findChild<QSplitter*>("picPlayerSplit")->sizes(), moved);
}

#include "PlayerTest.moc"
