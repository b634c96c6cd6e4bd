// The camera window on the stand-in "Test pattern" devices: preview, capture stopped by a
// click on the preview, the questions, Add, the stored destination and the device rules.
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/settings/UserSettings.h"
#include "gui/app/frmHelp.h"
#include "gui/app/frmMain.h"
#include "gui/capture/cVidCam.h"
#include "gui/capture/g_frmCamera.h"
#include "gui/lists/cGrid.h"
#include "gui/widgets/DesktopNotifier.h"
#include "gui/widgets/LinkLabel.h"
#include "support/ModalWatch.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::gui;

namespace {

// Polls `done` every 5 ms and lets Qt handle events between checks, so the window's signals,
// timers and paints can run while it waits. There is no timeout, so a condition that never turns
// true keeps the test waiting until the runner stops it.
void waitUntil(const std::function<bool()>& done) {
    while (!done())
        QTest::qWait(5);
}

// Answers the next modal dialog of the camera's driver with `fn`, then OK.
std::unique_ptr<QTimer> onDialog(std::function<void(QDialog*)> fn) {
    // The callback changes the dialog's controls before accept() is called, so the values it sets
    // are the ones the dialog returns as its OK result.
    return rb::test::onModal<QDialog>([fn](QDialog* d) {
        fn(d);
        d->accept();
    });
}

// Drops every desktop notification so none appears during a run. SetUp installs it through
// SetNotifier.
class QuietDesktop : public DesktopNotifier {
public:
    void Notify(const QString&, const QString&) override {}
};

// Points HOME at `dir` for the life of the object, creating the folder first, and the destructor
// puts the earlier value back. QDir::homePath() follows HOME, which is why the default capture
// destination checked below lies under the temporary home.
class HomeFolder {
public:
    explicit HomeFolder(const QString& dir) : m_old(qgetenv("HOME")) {
        QDir().mkpath(dir);
        qputenv("HOME", dir.toLocal8Bit());
    }
    ~HomeFolder() { qputenv("HOME", m_old); }

private:
    QByteArray m_old;
};

class CameraWindow : public ::testing::Test {
protected:
    // Members are built in declaration order, so `home` exists before `user` asks it for the
    // "user" path, and HOME is already swapped when SetUp runs. Destruction runs the other way:
    // HOME is restored before the temporary home goes.
    test::TempHome home;
    HomeFolder user{home.file("user")};
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    std::unique_ptr<frmMain> w;

    void SetUp() override {
        // Both variables are set before InitIdentity and before frmMain is built, so the identity
        // and the main window read them. With this value, ASecondDeviceWaitsForDisconnect expects
        // two entries in the driver list.
        qputenv("REELBATCH_TEST_CAMERA", "2");
        qputenv("REELBATCH_EDITION", "full");
        SetPromptService(prompt);
        SetNotifier(std::make_shared<QuietDesktop>());
        InitIdentity();
        PrepareDataFolders();
        EnsureSettingsRoot();
        // Options are loaded only after the data folders and the settings root exist, and before
        // the main window that uses them is built.
        g_Options = LoadOptions();
        w = std::make_unique<frmMain>();
        w->LoadWindow();
        w->show();
    }
    void TearDown() override {
        // `camera` is a QPointer, so it is null if the window already closed and deleted itself.
        // Only a window still open is closed here.
        if (camera) camera->close();
        w->CloseWithoutAsking();
        w.reset();
        SetPromptService(nullptr);
        qunsetenv("REELBATCH_EDITION");
        qunsetenv("REELBATCH_TEST_CAMERA");
        // Identity is read again after the edition variable is gone, so it no longer reflects the
        // "full" edition set in SetUp.
        InitIdentity();
    }
    // Opens the window from the main window's command.
    g_frmCamera* open(const QString& key = QStringLiteral("Camera Capture")) {
        // Runs the same handler as the menu entry named `key`, then looks for the window among the
        // main window's children. `camera` is null if the command opened nothing.
        w->m_cMenu_Click(key);
        camera = w->findChild<g_frmCamera*>();
        return camera;
    }
    template <class T> T* find(const char* name) { return camera->findChild<T*>(QString::fromLatin1(name)); }
    // Only valid while `camera` is non-null. Every caller first opens the window and checks it.
    cVidCam* cam() { return camera->camera(); }
    // Pictures arrive and are drawn.
    void waitForPictures(int count) {
        // Counts from the number already shown, so pictures drawn before the call do not count.
        // waitForPictures(2) waits for two new ones.
        const qint64 from = cam()->picturesShown();
        waitUntil([&] { return cam()->picturesShown() >= from + count; });
    }
    // Captures about two seconds to the window's destination, stopped by a click on the
    // preview; returns the file's path.
    QString captureTwoSeconds() {
        // Both spies exist before the click, so a start or end emitted during click() itself is
        // still counted.
        QSignalSpy started(cam(), &cVidCam::CaptureStarted);
        QSignalSpy ended(cam(), &cVidCam::CaptureEnded);
        find<QPushButton>("cmdCapture")->click();
        // Either signal ends the wait. A capture that fails at once, with CaptureEnded and no
        // CaptureStarted, does not hang here.
        waitUntil([&] { return started.count() == 1 || ended.count() == 1; });
        QTest::qWait(2000); // the user lets it run
        // A left click on the preview widget is what stops the capture. CaptureEnded then carries
        // the written path as its first argument and success as its second.
        QTest::mouseClick(cam(), Qt::LeftButton);
        waitUntil([&] { return ended.count() == 1; });
        EXPECT_TRUE(ended[0][1].toBool());
        // The window says where the capture went.
        EXPECT_EQ(find<QLabel>("lblStatus")->text(), "Written: " + ended[0][0].toString());
        return ended[0][0].toString();
    }

    // Becomes null when the window deletes itself after closing. The waits on `!camera` rely on
    // this.
    QPointer<g_frmCamera> camera;
};

} // namespace

TEST_F(CameraWindow, OpensFromTheToolsAndAddMenusAndTheToolbar) {
    ASSERT_TRUE(w->action("Camera Capture"));
    ASSERT_TRUE(w->action("AddFromCamera"));
    ASSERT_TRUE(w->findChild<QAction*>("cControlToolBarCameraCapture"));
    for (const char* key : {"Camera Capture", "AddFromCamera"}) {
        // Each key must open its own non-modal window. The loop waits for the old one to be
        // deleted, so the next findChild cannot return it.
        ASSERT_TRUE(open(key)) << key;
        EXPECT_EQ(camera->windowTitle(), "Camera Capture");
        EXPECT_FALSE(camera->isModal());
        camera->close();
        waitUntil([&] { return !camera; });
    }
    // Triggers the toolbar action directly rather than through open(), so the lookup is repeated
    // by hand.
    w->findChild<QAction*>("cControlToolBarCameraCapture")->trigger();
    camera = w->findChild<g_frmCamera*>();
    ASSERT_TRUE(camera);
    // Help opens the window's own page.
    find<QPushButton>("cmdHelp")->click();
    auto* help = w->findChild<frmHelp*>();
    ASSERT_TRUE(help);
    // The help source is compared by its ending, so where the help folder lives does not matter.
    EXPECT_TRUE(help->browser()->source().toLocalFile().endsWith("/help/Camera Capture.html"));
    EXPECT_TRUE(help->browser()->toPlainText().contains("Click on the preview to stop"));
}

TEST_F(CameraWindow, TheStandardEditionHasNoCamera) {
    // The SetUp window is replaced by one built after REELBATCH_EDITION is removed and the
    // identity is read again. TearDown then closes this one.
    w->CloseWithoutAsking();
    qunsetenv("REELBATCH_EDITION");
    InitIdentity();
    w = std::make_unique<frmMain>();
    w->LoadWindow();
    EXPECT_FALSE(w->action("Camera Capture"));
    EXPECT_FALSE(w->action("AddFromCamera"));
    EXPECT_FALSE(w->findChild<QAction*>("cControlToolBarCameraCapture"));
}

TEST_F(CameraWindow, PreviewsCapturesTwiceAndAddsTheFile) {
    ASSERT_TRUE(open());
    EXPECT_EQ(find<QLineEdit>("txtFile")->text(), QDir::homePath() + "/capture.avi");
    EXPECT_EQ(find<QComboBox>("cboDrivers")->currentText(), "Test pattern");
    EXPECT_TRUE(camera->connected());
    waitForPictures(3);
    // Moving: two pictures apart differ.
    const QImage first = cam()->picture().copy();
    waitForPictures(2);
    EXPECT_NE(first, cam()->picture());

    const QString dest = home.file("first.avi");
    find<QLineEdit>("txtFile")->setText(dest);
    EXPECT_EQ(captureTwoSeconds(), dest);
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(prompt->asked[0], "Click OK to start capture of sequence video to:\n" + dest +
                                    "\n\n* Mouse click on the 'camera preview' will stop the capture mode *");
    // Probe prints one value per line, in the order asked, for the first video stream: codec,
    // width, height.
    EXPECT_EQ(test::Probe(dest, "stream=codec_name,width,height", "v:0"), "mjpeg\n640\n480");
    EXPECT_EQ(test::Probe(dest, "stream=codec_name", "a:0"), "pcm_s16le");
    const double seconds = test::Probe(dest, "format=duration").toDouble();
    // About the two seconds it ran, and the time the stop takes to be heard (seconds under the
    // sanitizers on a loaded machine), not the pattern's whole output.
    EXPECT_GT(seconds, 1.5);
    EXPECT_LT(seconds, 8.0);
    EXPECT_EQ(cam()->captureFile(), dest);

    // The second time: the overwrite question; the path is not handed to the control again.
    cam()->SetCaptureFile(QStringLiteral("/marker")); // would be replaced if it were
    prompt->asked.clear();
    find<QCheckBox>("chkIncludeAudio")->setChecked(false);
    captureTwoSeconds();
    // This time there are two questions: the overwrite question first, then the start question as
    // on the first capture.
    ASSERT_EQ(prompt->asked.size(), 2);
    EXPECT_EQ(prompt->asked[0], "The file:" + dest + " already exists.\n\nOverwrite it?");
    EXPECT_EQ(cam()->captureFile(), "/marker");
    EXPECT_EQ(camera->lastCaptureFile(), dest);
    // Puts the real path back on the control before the No case.
    cam()->SetCaptureFile(dest);

    // No to the overwrite question captures nothing.
    prompt->asked.clear();
    // The scripted No answers the overwrite question. The 200 ms wait gives a start, if one were
    // coming, time to be signalled before the spy is checked.
    prompt->push(PromptAnswer::No);
    QSignalSpy started(cam(), &cVidCam::CaptureStarted);
    find<QPushButton>("cmdCapture")->click();
    EXPECT_EQ(prompt->asked.size(), 1);
    QTest::qWait(200);
    EXPECT_EQ(started.count(), 0);

    // The file goes to the main list through the adding routine, and the window closes.
    find<QPushButton>("cmdAdd")->click();
    waitUntil([&] { return !camera; });
    // Rows of the grid are counted from 1, so row 1 is the only added file.
    ASSERT_EQ(w->grid()->RowCount(), 1);
    EXPECT_EQ(w->grid()->CellText(1, "COL_SOURCE"), dest);
}

TEST_F(CameraWindow, TheDriverDialogsApplyToTheNextCapture) {
    ASSERT_TRUE(open());
    waitForPictures(1);
    // Each dialog's answer is armed before its button is clicked. The capture below shows that all
    // four choices reached the file.
    auto format = onDialog([](QDialog* d) {
        auto* modes = d->findChild<QComboBox*>("cboMode");
        modes->setCurrentIndex(modes->findText("320x240, 15 fps"));
    });
    find<QPushButton>("cmdFormat")->click();
    auto compression = onDialog([](QDialog* d) { d->findChild<QComboBox*>("cboCodec")->setCurrentIndex(1); });
    find<QPushButton>("cmdCompression")->click();
    auto sound = onDialog([](QDialog* d) {
        d->findChild<QComboBox*>("cboRate")->setCurrentText("22050 Hz");
        d->findChild<QComboBox*>("cboChannels")->setCurrentIndex(0);
    });
    find<QPushButton>("cmdAudioFormat")->click();
    auto source = onDialog([](QDialog* d) { d->findChild<QComboBox*>("cboInput")->setCurrentIndex(1); });
    find<QPushButton>("cmdSource")->click();

    const QString dest = home.file("small.avi");
    find<QLineEdit>("txtFile")->setText(dest);
    captureTwoSeconds();
    // The frame rate is reported as the fraction "15/1", meaning 15 frames per second.
    EXPECT_EQ(test::Probe(dest, "stream=codec_name,width,height,r_frame_rate", "v:0"),
              "mpeg4\n320\n240\n15/1");
    // Channel index 0 in the sound dialog gives a single channel in the file.
    EXPECT_EQ(test::Probe(dest, "stream=sample_rate,channels", "a:0"), "22050\n1");
}

TEST_F(CameraWindow, ASecondDeviceWaitsForDisconnect) {
    ASSERT_TRUE(open());
    auto* drivers = find<QComboBox>("cboDrivers");
    ASSERT_EQ(drivers->count(), 2);
    waitForPictures(1);
    // Choosing another entry while connected leaves the connection on the first device.
    drivers->setCurrentIndex(1);
    EXPECT_EQ(cam()->connection().device().name, "Test pattern");
    find<LinkLabel>("lblDisconnect")->clicked();
    EXPECT_FALSE(camera->connected());
    // Connecting uses the entry chosen in the list, index 1.
    find<LinkLabel>("lblConnect")->clicked(); // the chosen entry now
    EXPECT_TRUE(camera->connected());
    EXPECT_EQ(cam()->connection().device().name, "Test pattern 2");
    waitForPictures(2);
    // Choosing connects too, once disconnected.
    find<LinkLabel>("lblDisconnect")->clicked();
    // Once disconnected, choosing an entry connects to it at once, with no click on Connect.
    drivers->setCurrentIndex(0);
    EXPECT_EQ(cam()->connection().device().name, "Test pattern");
    waitForPictures(2);
}

TEST_F(CameraWindow, AddChecksTheFileAndTheDestinationIsKept) {
    ASSERT_TRUE(open());
    QStringList added;
    // A window of its own, handing files to a recorder instead of the main list.
    camera->close();
    waitUntil([&] { return !camera; });
    // This window hands added files to the lambda, which appends to `added` by reference. The
    // final wait for the window to go keeps it from outliving `added`.
    camera = new g_frmCamera(w.get(), [&](const QStringList& p) { added << p; });
    camera->show();

    const QString missing = home.file("none.avi");
    const QString small = home.file("small.avi");
    const QString enough = home.file("enough.avi");
    // The first QFile creates the file and the second sets its size by name. The 64 and 65 byte
    // files sit either side of the size check: 64 is refused as empty, 65 is taken.
    QFile(small).open(QIODevice::WriteOnly) && QFile(small).resize(64);
    QFile(enough).open(QIODevice::WriteOnly) && QFile(enough).resize(65);
    const struct {
        QString path;
        QString says;
    } refused[] = {{missing, "The source file:" + missing + " was not found."},
                   {QString(), "The source file: was not found."},
                   {small, "The file:" + small + " is empty."}};
    for (const auto& r : refused) {
        prompt->asked.clear();
        find<QLineEdit>("txtFile")->setText(r.path);
        find<QPushButton>("cmdAdd")->click();
        ASSERT_EQ(prompt->asked.size(), 1);
        EXPECT_EQ(prompt->asked[0], r.says);
        // A refused file leaves the window open.
        EXPECT_TRUE(camera);
    }
    EXPECT_TRUE(added.isEmpty());
    find<QLineEdit>("txtFile")->setText(enough);
    find<QPushButton>("cmdAdd")->click();
    EXPECT_EQ(added, QStringList{enough});
    waitUntil([&] { return !camera; });

    // The destination is stored at closing and back at the next opening.
    EXPECT_EQ(GetSetting(ProductTitle, "Camera", "CaptureFile"), enough);
    ASSERT_TRUE(open());
    EXPECT_EQ(find<QLineEdit>("txtFile")->text(), enough);
}

TEST_F(CameraWindow, ErrorsOfTheControlAreShownAsTheyCome) {
    ASSERT_TRUE(open());
    // With no device connected, the format button reports the control's error with its code in
    // parentheses.
    find<LinkLabel>("lblDisconnect")->clicked();
    prompt->asked.clear();
    find<QPushButton>("cmdFormat")->click();
    ASSERT_EQ(prompt->asked.size(), 1);
    EXPECT_EQ(prompt->asked[0], "Error: No capture device is connected.(1)");

    // A folder that cannot be written is told, and the preview goes on.
    find<LinkLabel>("lblConnect")->clicked();
    waitForPictures(1);
    prompt->asked.clear();
    // The nested folders do not exist under the temporary home, so the file cannot be created
    // there.
    const QString dest = home.file("no/such/folder/clip.avi");
    find<QLineEdit>("txtFile")->setText(dest);
    QSignalSpy ended(cam(), &cVidCam::CaptureEnded);
    find<QPushButton>("cmdCapture")->click();
    waitUntil([&] { return ended.count() == 1; });
    EXPECT_FALSE(ended[0][1].toBool());
    // The start question comes first and the error second, so the error is asked[1].
    ASSERT_EQ(prompt->asked.size(), 2);
    EXPECT_TRUE(prompt->asked[1].startsWith("Error: The file " + dest +
                                            " cannot be written: No such file or directory"))
        << prompt->asked[1].toStdString();
    // Only the start and end of the message are checked. The control's code closes the text in
    // parentheses.
    EXPECT_TRUE(prompt->asked[1].endsWith("directory(5)")) << prompt->asked[1].toStdString();
    // New pictures after the failure show the preview goes on.
    waitForPictures(2);
}
