/*
 * Drives the converting-scenarios editor through its own widgets and checks captions, enabling
 * rules, number filtering, scenario loading, saving, erasing and the new-name window against the
 * model and the scenario files. Each test starts with a fresh temporary home that has its data
 * folders, a ScriptedPrompt, and an editor bound to a new ScenarioModel. The editor's questions
 * take their answers from the ScriptedPrompt's pushed queue, and the prompt records each
 * question's text in asked. The choose helper copies a user's pick, and position maps a scenario
 * name to its index in ListScens, which is the order cboScens is checked against.
 */
#include "gui/scenarios/frmConvertProperites.h"
#include "core/scenarios/ScenarioFile.h"
#include "core/scenarios/ScenarioModel.h"
#include "core/scenarios/mdlScens.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "gui/app/frmMain.h"
#include "gui/scenarios/ScensCombo.h"
#include "gui/scenarios/frmNewScenario.h"
#include "gui/widgets/NumbersOnlyKeyFilter.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace rb;
using namespace rb::gui;

// Lets gtest print QString values as quoted text when a comparison fails, instead of as raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Several prompt texts end in a run of trailing spaces; for example, blanks(43) builds the 43 that
// the save and erase questions carry.
QString blanks(int n) {
    return QString(n, ' ');
}

struct EditorFixture : ::testing::Test {
    rb::test::TempHome home;
    // Held by shared pointer because both the prompt service and the test read it: the test pushes
    // answers and inspects asked.
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    std::unique_ptr<ScenarioModel> model;
    std::unique_ptr<frmConvertProperites> editor;

    // The data folders and the prompt service are set up before the model and editor exist.
    void SetUp() override {
        ASSERT_TRUE(PrepareDataFolders());
        SetPromptService(prompt);
        model = std::make_unique<ScenarioModel>();
        editor = std::make_unique<frmConvertProperites>(model.get());
    }
    // The editor is destroyed before the prompt service is cleared, so it never lives on without
    // one.
    void TearDown() override {
        editor.reset();
        SetPromptService(nullptr);
    }
    // The user picks an item in one of the lists.
    void choose(const QString& element, const QString& item) {
        // An ASSERT inside this void helper only leaves the helper, and the failure is still
        // recorded for the test.
        QComboBox* c = editor->listOf(element);
        ASSERT_NE(c, nullptr) << element.toStdString();
        const int i = c->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive);
        ASSERT_GE(i, 0) << item.toStdString();
        c->setCurrentIndex(i);
        // setCurrentIndex on the already selected index emits nothing, and the editor's rules
        // react to activated. Emitting it by hand lets a repeated pick run its rule again.
        emit c->activated(i);
    }
    // Gives -1 for a name that ListScens does not hold.
    int position(const QString& name) const { return ListScens().indexOf(name); }
};

} // namespace

// Number fields must start with the model's value and own a NumbersOnlyKeyFilter child; list
// fields must show the model's value as their current text.
TEST_F(EditorFixture, ControlsAndCaptions) {
    EXPECT_EQ(editor->windowTitle(), "Converting Scenarios Ediitor");
    EXPECT_EQ(editor->lblTitleMain->text(), "Converting Scenarios Editor");
    EXPECT_EQ(editor->fraVideo->title(), "Video");
    EXPECT_EQ(editor->fraAudio->title(), "Audio");
    for (const ScenarioField& f : ScenarioFields()) {
        QWidget* w = editor->findChild<QWidget*>(f.control);
        ASSERT_NE(w, nullptr) << f.control;
        // Check fields carry their own caption, so no separate label is looked up for them.
        if (f.kind == FieldKind::Check) continue;
        QLabel* l = editor->labelOf(f.element);
        ASSERT_NE(l, nullptr) << f.element;
        EXPECT_EQ(l->text(), f.label) << f.element;
        if (f.kind == FieldKind::Number) {
            EXPECT_EQ(static_cast<QLineEdit*>(w)->text(), model->value(f.element)) << f.element;
            EXPECT_NE(w->findChild<NumbersOnlyKeyFilter*>(), nullptr) << f.element;
        } else {
            EXPECT_EQ(static_cast<QComboBox*>(w)->currentText(), model->value(f.element)) << f.element;
        }
    }
    EXPECT_EQ(editor->chkManualRes->text(), "Manual");
    EXPECT_TRUE(editor->chkManualRes->isChecked());
    EXPECT_EQ(editor->findChild<QLabel*>("lblScens")->text(), "Converting Scenarios:");
    EXPECT_TRUE(editor->cboScens->font().bold());
    EXPECT_EQ(editor->cmdOK->text(), "OK");
    EXPECT_TRUE(editor->cmdOK->isDefault());
    EXPECT_EQ(editor->cmdExit->text(), "Exit");

    // Separators are recorded as "|" so the toolbar's grouping and order are compared in a single
    // list.
    QStringList captions, tips;
    for (QAction* a : editor->tlbrConvertButtons->actions()) {
        captions << (a->isSeparator() ? "|" : a->text());
        if (!a->isSeparator()) tips << a->toolTip();
    }
    EXPECT_EQ(captions, QStringList({"Save Scenario", "|", "New Scenario", "|", "Erase Scenario"}));
    EXPECT_EQ(tips, QStringList({"Save current values to current scenario",
                                 "Save current values to a new scenario", "Erase current scenario"}));
    EXPECT_EQ(editor->listOf("VideoRate")->maxVisibleItems(), 30);
    EXPECT_EQ(editor->cboScens->maxVisibleItems(), 30);
}

TEST_F(EditorFixture, ControlsFollowTheRules) {
    editor->show();
    QComboBox* codec = editor->listOf("VideoCodec");
    // An audio-only target forces the video codec to "Empty" and disables the dependent video
    // controls, while the codec list itself stays usable.
    choose("ConvertTo", "MP3 - MPEG-1 Audio Layer 3");
    EXPECT_EQ(codec->currentText(), "Empty");
    EXPECT_TRUE(codec->isEnabled());
    for (const char* n :
         {"cboVideoResolution", "cboVideoRate", "cboVideoAspect", "cboVideoFPS", "txtVideoBitrate",
          "txtVideoQMax", "chkManualRes", "txtManualResX", "txtVideoFPSx", "lblVideoCodec"})
        EXPECT_FALSE(editor->findChild<QWidget*>(n)->isEnabled()) << n;
    // Another target puts the codec back to "As Default" and the video controls return.
    choose("ConvertTo", "AAC - Advanced Audio Coding");
    EXPECT_EQ(codec->currentText(), "As Default");
    EXPECT_TRUE(editor->listOf("VideoRate")->isEnabled());

    choose("AudioCodec", "MP4-AAC");
    EXPECT_TRUE(editor->listOf("AudioProfile")->isEnabled());
    choose("AudioProfile", "AAC_MAIN");
    // An "Empty" audio codec disables rate, bitrate and profile, and also resets the profile
    // chosen just before to "As Default".
    choose("AudioCodec", "Empty");
    EXPECT_FALSE(editor->listOf("AudioRate")->isEnabled());
    EXPECT_FALSE(editor->boxOf("AudioBitrate")->isEnabled());
    EXPECT_FALSE(editor->listOf("AudioProfile")->isEnabled());
    EXPECT_EQ(editor->listOf("AudioProfile")->currentText(), "As Default");
    EXPECT_TRUE(editor->listOf("AudioCodec")->isEnabled());

    // A rate preset fills both boxes from its text: "900/1800" gives 900 for the bitrate and 1800
    // for the maximum.
    choose("VideoRate", "Avg/Max 900/1800 kbps (SVCD/DVD Compliant)");
    EXPECT_EQ(editor->boxOf("VideoBitrate")->text(), "900");
    EXPECT_EQ(editor->boxOf("VideoMaxRate")->text(), "1800");
    choose("AudioCodec", "MP2");
    choose("AudioSample", "44.1 KHz (CD)");
    // "44.1 KHz (CD)" becomes 44100 in the sample box.
    EXPECT_EQ(editor->boxOf("txtAudioSample")->text(), "44100");
    // Choosing the same item again runs its rule again.
    QTest::keyClicks(editor->boxOf("VideoBitrate"), "5");
    EXPECT_EQ(model->value("VideoBitrate"), "9005");
    choose("VideoRate", "Avg/Max 900/1800 kbps (SVCD/DVD Compliant)");
    EXPECT_EQ(editor->boxOf("VideoBitrate")->text(), "900");

    // The manual panel lies over the resolution list.
    EXPECT_TRUE(editor->PicManualRes->isVisible());
    EXPECT_FALSE(editor->listOf("VideoResolution")->isVisible());
    choose("VideoResolution", "320x240 - FullScreen 4:3 (Mobile/PC)");
    EXPECT_EQ(editor->boxOf("ManualResX")->text(), "320");
    // Unchecking clears the model's manualRes flag and swaps the panel for the list.
    QTest::mouseClick(editor->chkManualRes, Qt::LeftButton);
    EXPECT_FALSE(model->manualRes());
    EXPECT_FALSE(editor->PicManualRes->isVisible());
    EXPECT_TRUE(editor->listOf("VideoResolution")->isVisible());
}

TEST_F(EditorFixture, NumberBoxesTakeOnlyNumbers) {
    editor->show();
    QLineEdit* box = editor->boxOf("VideoFPSx");
    box->setFocus();
    box->selectAll();
    // Letters and '.' are refused while '-' passes, so "2a5.-" leaves "25-"; a refused key shows
    // the "Numbers only." tooltip.
    QTest::keyClicks(box, "2a5.-");
    EXPECT_EQ(box->text(), "25-");
    EXPECT_EQ(model->value("VideoFPSx"), "25-");
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Numbers only.");
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(model->value("VideoFPSx"), "25");
    // Pasted text is not filtered.
    box->selectAll();
    // insert is a programmatic edit that does not emit textEdited, so the signal is sent by hand,
    // as a paste would send it; the text bypasses the key filter.
    box->insert("1.5");
    emit box->textEdited(box->text());
    EXPECT_EQ(model->value("VideoFPSx"), "1.5");
}

TEST_F(EditorFixture, SelectingAScenarioAndOpeningThroughACaller) {
    // The stored numbers differ from what the chosen presets imply (1234 against 1500, and 47000
    // against 48000), so the box contents show which path filled them.
    ScenarioModel m;
    m.setListItem("ConvertTo", "MPEG - Moving Picture Experts Group");
    m.setListItem("VideoRate", "1500 kbps");
    m.setNumberText("VideoBitrate", "1234");
    m.setListItem("AudioSample", "48 KHz (DVD)");
    m.setNumberText("txtAudioSample", "47000");
    ASSERT_TRUE(rb::SaveScenAs(m.current(), "My Stored Numbers"));
    const int pos = position("My Stored Numbers");
    // Index 0 is "A General", so a stored user scenario sits after it.
    ASSERT_GT(pos, 0);

    // Opening through a caller shows the stored numbers, and OK asks nothing.
    editor->openAt(pos);
    EXPECT_EQ(editor->cboScens->currentText(), "My Stored Numbers");
    EXPECT_EQ(editor->boxOf("VideoBitrate")->text(), "1234");
    EXPECT_EQ(editor->boxOf("txtAudioSample")->text(), "47000");
    EXPECT_TRUE(editor->actEraseScenario->isEnabled());
    editor->show();
    editor->cmdOK->click();
    EXPECT_TRUE(prompt->asked.isEmpty());
    EXPECT_FALSE(editor->isVisible());

    // Selecting it in the editor's own list shows the presets.
    editor->openAt(0);
    EXPECT_EQ(editor->cboScens->currentText(), "A General");
    EXPECT_FALSE(editor->actEraseScenario->isEnabled());
    EXPECT_TRUE(editor->actSaveScenario->isEnabled());
    // A pick in the editor's own list runs the preset rules again: "1500 kbps" gives 1500 and "48
    // KHz (DVD)" gives 48000, replacing the stored values.
    editor->cboScens->setCurrentIndex(pos);
    EXPECT_EQ(editor->boxOf("VideoBitrate")->text(), "1500");
    EXPECT_EQ(editor->boxOf("txtAudioSample")->text(), "48000");

    // Erase is enabled exactly for scenarios that are not built in.
    for (const QString& name : ListScens()) {
        editor->cboScens->setCurrentIndex(position(name));
        EXPECT_EQ(editor->actEraseScenario->isEnabled(), !IsBuiltInScen(name)) << name.toStdString();
    }
}

TEST_F(EditorFixture, OkAsksWhenChangedAndRefillsTheMainList) {
    ASSERT_TRUE(rb::SaveScenAs(model->current(), "Mine"));
    QComboBox mainList;
    // The main window's list is refilled after a successful save.
    editor->setMainScensList(&mainList);
    const int pos = position("Mine");
    editor->openAt(pos);
    editor->show();
    choose("VideoCodec", "Snow");

    // Cancel keeps the editor open, saves nothing and leaves the main list untouched, so it is
    // still empty.
    prompt->push(PromptAnswer::Cancel);
    editor->cmdOK->click();
    EXPECT_EQ(prompt->asked, QStringList{"Save current values to the 'Mine' scenario?" + blanks(43)});
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(mainList.count(), 0);

    // Yes writes the change to the file, hides the editor, refills the main list with every
    // scenario and selects the saved one.
    prompt->push(PromptAnswer::Yes);
    editor->cmdOK->click();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(GetScenValue("VideoCodec", "Mine"), "Snow");
    EXPECT_EQ(mainList.count(), ListScens().size());
    EXPECT_EQ(mainList.currentText(), "Mine");

    // Exit and the close box only hide; nothing is asked or saved.
    prompt->asked.clear();
    editor->openAt(pos);
    editor->show();
    choose("VideoCodec", "DivX Codec");
    // Exit and close leave the edited value in the model but not in the file.
    editor->cmdExit->click();
    EXPECT_FALSE(editor->isVisible());
    editor->show();
    editor->close();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(prompt->asked.isEmpty());
    EXPECT_EQ(GetScenValue("VideoCodec", "Mine"), "Snow");
    EXPECT_EQ(model->value("VideoCodec"), "DivX Codec");
}

TEST_F(EditorFixture, ToolbarSaveAndErase) {
    ASSERT_TRUE(rb::SaveScenAs(model->current(), "Zed"));
    editor->openAt(position("Zed"));
    choose("AudioChannels", "Mono");
    prompt->push(PromptAnswer::Yes);
    // The pushed Yes answers the save question, so the toolbar save writes the file directly.
    editor->actSaveScenario->trigger();
    EXPECT_EQ(GetScenValue("AudioChannels", "Zed"), "Mono");

    prompt->push(PromptAnswer::Yes);
    // Erasing deletes the file, then refills cboScens at index 0, which loads that scenario into
    // the model.
    editor->actEraseScenario->trigger();
    EXPECT_EQ(prompt->asked.last(), "Erase the 'Zed' converting scenario?" + blanks(43));
    EXPECT_FALSE(ScenExists("Zed"));
    EXPECT_EQ(editor->cboScens->currentIndex(), 0);
    EXPECT_EQ(editor->cboScens->currentText(), "A General");
    // The first scenario was loaded by the refill.
    EXPECT_EQ(model->value("AudioChannels"), "As Default");
}

TEST_F(EditorFixture, NewScenarioWindow) {
    editor->openAt(0);
    choose("ConvertTo", "WAV - Waveform Audio Format");
    frmNewScenario dlg(editor.get());
    EXPECT_EQ(dlg.windowTitle(), "New Scenrario");
    dlg.show();

    // Return with an empty name raises no question, but the OK button reports the empty name.
    QTest::keyClick(dlg.txtScenarioName, Qt::Key_Return);
    EXPECT_TRUE(prompt->asked.isEmpty());
    dlg.cmdOK->click();
    EXPECT_EQ(prompt->asked, QStringList{"Scenario name is empty."});
    // A name that already exists is refused, and the window stays open for another try.
    dlg.txtScenarioName->setText("A General");
    dlg.cmdOK->click();
    EXPECT_EQ(prompt->asked.last(), "Scenario name is already exists.");
    EXPECT_TRUE(dlg.isVisible());

    // Dots and spaces are allowed. The new scenario is saved with the current values and becomes
    // the editor's selection; the WAV target keeps the video codec "Empty".
    dlg.txtScenarioName->setText("Sound.Only v1.2");
    QTest::keyClick(dlg.txtScenarioName, Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(editor->cboScens->currentText(), "Sound.Only v1.2");
    EXPECT_EQ(GetScenValue("ConvertTo", "Sound.Only v1.2"), "WAV - Waveform Audio Format");
    EXPECT_EQ(model->value("VideoCodec"), "Empty");

    // A name the file system refuses writes nothing and says so; the name window stays open
    // for another name, and the editor keeps its list and values.
    const QStringList before = ListScens();
    choose("AudioChannels", "Mono");
    frmNewScenario bad(editor.get());
    bad.show();
    // A name that climbs out of the data folder is refused with a message: no file appears beside
    // it, the list does not change and the editor keeps its unsaved values.
    bad.txtScenarioName->setText("../Outside");
    bad.cmdOK->click();
    EXPECT_EQ(prompt->asked.last(),
              "The scenario '../Outside' could not be saved: the name cannot be the name of a file");
    EXPECT_TRUE(bad.isVisible());
    EXPECT_EQ(ListScens(), before);
    EXPECT_FALSE(QFile::exists(home.file("data/Outside.xml")));
    EXPECT_EQ(editor->cboScens->currentText(), "Sound.Only v1.2");
    EXPECT_EQ(model->value("AudioChannels"), "Mono");
}

TEST_F(EditorFixture, ToolbarNewOpensTheNameWindow) {
    editor->openAt(0);
    editor->show();
    bool seen = false;
    // The toolbar action opens the window modally, so this zero-delay timer fires inside that
    // window's event loop, finds it as the active modal widget and cancels it.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<frmNewScenario*>(QApplication::activeModalWidget());
        seen = dlg != nullptr;
        if (dlg) dlg->cmdCancel->click();
    });
    editor->actNewScenario->trigger();
    EXPECT_TRUE(seen);
    // Focus returns to cboScens, unless the platform never made the editor the active window.
    EXPECT_TRUE(editor->cboScens->hasFocus() || !editor->isActiveWindow());
}

TEST_F(EditorFixture, BadFileShowsTheParserMessage) {
    QFile f(ScenFilePath("Broken"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Truncated XML that the parser cannot finish.
    f.write("<XML_DIZ_INFO><MASTER_PAD_VERSION_INFO><Prefix>");
    f.close();
    choose("VideoCodec", "Snow");
    editor->openAt(0);
    prompt->asked.clear();
    // The snapshot is taken after openAt(0), so the check is that the failed load leaves the
    // current values as they were.
    const Scenario before = model->current();
    editor->cboScens->setCurrentIndex(position("Broken"));
    ASSERT_FALSE(prompt->asked.isEmpty());
    // The parser's message spans several lines joined with "\r\n".
    EXPECT_TRUE(prompt->asked[0].contains("\r\n"));
    EXPECT_EQ(model->current(), before);
}
