/*
 * Edits one converting scenario in a dialog with a general panel, a video and an audio frame and a
 * save/new/erase toolbar. The controls are bound both ways to a ScenarioModel: user edits go to
 * the model, and its fieldChanged and enabledChanged signals refresh the controls, with m_showing
 * keeping that refresh from being sent back. One instance lives in g_instance; closing only hides
 * it unless the program is exiting. gl_bLoad is set while the window is built and while the
 * scenario list is refilled, so cboScens_Click ignores the selection changes those cause.
 */
#include "frmConvertProperites.h"

#include "ScensCombo.h"
#include "core/scenarios/ScenarioModel.h"
#include "core/scenarios/ValueLists.h"
#include "core/scenarios/mdlScens.h"
#include "core/settings/AppOptions.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "frmNewScenario.h"
#include "gui/app/frmMain.h"
#include "gui/widgets/NumbersOnlyKeyFilter.h"
#include "gui/widgets/TitleStrip.h"
#include "gui/widgets/WindowHelpers.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace rb::gui {

namespace {

// A QPointer turns null when the dialog is deleted, so instance() then makes a new one and
// isLoaded reports false.
QPointer<frmConvertProperites> g_instance;

constexpr int kTwipsPerPixel = 15;

// The toolbar's three pictures: save, new, erase.
QIcon scenIcon(int index) {
    // Drawn at 48×48 with scale(2, 2), so the coordinates below are in a 24-unit space. Index 0 is
    // the disk, 1 the plus; any other value gives the cross.
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    const QColor ink(0x2b, 0x4a, 0x7a);
    p.setPen(QPen(ink, 1.2));
    if (index == 0) { // a disk
        p.setBrush(QColor(0x3d, 0x6d, 0xb5));
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 3.5, 10, 6));
        p.setBrush(QColor(0xd8, 0xdf, 0xe8));
        p.drawRect(QRectF(6, 13, 12, 8));
    } else { // a page, with a plus for "new" or a cross for "erase"
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 2, 13, 18));
        p.setPen(QPen(QColor(0xa0, 0xa8, 0xb4), 1));
        // Three lines, at y = 6, 9 and 12.
        for (int y = 6; y <= 14; y += 3)
            p.drawLine(QPointF(6.5, y), QPointF(14.5, y));
        if (index == 1) {
            p.setPen(QPen(QColor(0x2e, 0x9d, 0x3a), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(17, 13), QPointF(17, 22));
            p.drawLine(QPointF(12.5, 17.5), QPointF(21.5, 17.5));
        } else {
            p.setPen(QPen(QColor(0xc8, 0x2a, 0x2a), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(13, 13), QPointF(21, 21));
            p.drawLine(QPointF(21, 13), QPointF(13, 21));
        }
    }
    return QIcon(pm);
}

} // namespace

// A null model means the program's current scenario. The build order matters: buildToolbar fills
// the toolbar buildWindow made, applyLook colours its frames, and bindModel needs every list and
// box already stored.
frmConvertProperites::frmConvertProperites(ScenarioModel* model, QWidget* parent)
    : QDialog(parent), m_model(model ? model : &CurrentScenario()) {
    setObjectName(QStringLiteral("frmConvertProperites"));
    setWindowTitle(QStringLiteral("Converting Scenarios Ediitor"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    gl_bLoad = true;
    SetFormIcon(this, QStringLiteral("AAA"), false);
    buildWindow();
    buildToolbar();
    applyLook();
    // The model already holds the current scenario (it starts with the first item of every
    // list selected, as this window's loading would); the controls show what it holds.
    bindModel();
    // Every name here was stored by buildWindow, so no lookup comes back null; Prefix,
    // AudioChannels and AudioProfile are not in this call.
    for (QComboBox* c :
         {m_lists.value("ConvertTo"), cboScens, m_lists.value("VideoCodec"), m_lists.value("VideoAspect"),
          m_lists.value("VideoFPS"), m_lists.value("VideoRate"), m_lists.value("VideoResolution"),
          m_lists.value("AudioCodec"), m_lists.value("AudioRate"), m_lists.value("AudioSample")})
        SetComboDropHeight(c, 30);
    gl_bLoad = false;
}

frmConvertProperites::~frmConvertProperites() = default;

frmConvertProperites* frmConvertProperites::instance() {
    // Made without a parent; showAt and execAt give it its owner later.
    if (!g_instance) g_instance = new frmConvertProperites;
    return g_instance;
}

bool frmConvertProperites::isLoaded() {
    return !g_instance.isNull();
}

void frmConvertProperites::buildWindow() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->setSpacing(6);

    auto* title = new TitleStrip(this);
    m_picTitle = title;
    title->setObjectName(QStringLiteral("picTitle"));
    title->setFixedHeight(30);
    auto* titleLay = new QHBoxLayout(title);
    titleLay->setContentsMargins(10, 0, 10, 0);
    lblTitleMain = new QLabel(QStringLiteral("Converting Scenarios Editor"), title);
    lblTitleMain->setObjectName(QStringLiteral("lblTitleMain"));
    QFont tf = lblTitleMain->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.15);
    lblTitleMain->setFont(tf);
    titleLay->addWidget(lblTitleMain);
    titleLay->addStretch(1);
    root->addWidget(title);

    m_toolbarHost = new QWidget(this);
    m_toolbarHost->setObjectName(QStringLiteral("cToolbarHostConverter"));
    // 700 twips high, or as high as the captions under the pictures need.
    m_toolbarHost->setMinimumHeight(700 / kTwipsPerPixel);
    auto* hostLay = new QHBoxLayout(m_toolbarHost);
    hostLay->setContentsMargins(6, 0, 6, 0);
    tlbrConvertButtons = new QToolBar(m_toolbarHost);
    tlbrConvertButtons->setObjectName(QStringLiteral("tlbrConvertButtons"));
    hostLay->addWidget(tlbrConvertButtons);
    hostLay->addStretch(1);
    root->addWidget(m_toolbarHost);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    body->setSpacing(8);
    root->addLayout(body);

    // Each label goes into m_labels under its element name, so showEnabled can find it with its
    // field.
    auto label = [this](const QString& element, const QString& text, QWidget* parent) {
        auto* l = new QLabel(text, parent);
        l->setObjectName(QStringLiteral("lbl") + element);
        m_labels.insert(element, l);
        return l;
    };
    // Each list starts with its element's value list and goes into m_lists, so bindModel can
    // connect it and showField can set it by position.
    auto list = [this](const QString& element, QWidget* parent) {
        auto* c = new QComboBox(parent);
        c->setObjectName(QStringLiteral("cbo") + element);
        c->addItems(*ValueListFor(element));
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        m_lists.insert(element, c);
        return c;
    };
    // The element name is the m_boxes key, and the object name is passed separately;
    // NumbersOnlyKeyFilter is installed on every box.
    auto box = [this](const QString& element, const QString& name, QWidget* parent) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(name);
        e->setMaximumWidth(80);
        NumbersOnlyKeyFilter::Install(e);
        m_boxes.insert(element, e);
        return e;
    };

    // The general panel: the scenario itself, its format and its naming pattern.
    m_picGeneral = new QWidget(this);
    m_picGeneral->setObjectName(QStringLiteral("picGeneral"));
    auto* gen = new QGridLayout(m_picGeneral);
    gen->setContentsMargins(0, 0, 0, 0);
    auto* lblScens = new QLabel(QStringLiteral("Converting Scenarios:"), m_picGeneral);
    lblScens->setObjectName(QStringLiteral("lblScens"));
    QFont bold = lblScens->font();
    bold.setBold(true);
    lblScens->setFont(bold);
    cboScens = new QComboBox(m_picGeneral);
    cboScens->setObjectName(QStringLiteral("cboScens"));
    cboScens->setFont(bold);
    cboScens->setMinimumWidth(320);
    gen->addWidget(lblScens, 0, 0);
    gen->addWidget(cboScens, 0, 1);
    gen->addWidget(label("ConvertTo", QStringLiteral("Destination Format:"), m_picGeneral), 1, 0);
    gen->addWidget(list("ConvertTo", m_picGeneral), 1, 1);
    gen->addWidget(label("Prefix", QStringLiteral("File Name:"), m_picGeneral), 2, 0);
    gen->addWidget(list("Prefix", m_picGeneral), 2, 1);
    gen->setColumnStretch(2, 1);
    body->addWidget(m_picGeneral);

    auto* frames = new QHBoxLayout;
    frames->setSpacing(10);
    body->addLayout(frames);

    // Video.
    fraVideo = new QGroupBox(QStringLiteral("Video"), this);
    fraVideo->setObjectName(QStringLiteral("fraVideo"));
    auto* v = new QGridLayout(fraVideo);
    v->addWidget(label("VideoCodec", QStringLiteral("Video Codec:"), fraVideo), 0, 0);
    v->addWidget(list("VideoCodec", fraVideo), 0, 1, 1, 4);
    v->addWidget(label("VideoResolution", QStringLiteral("Video Resolution:"), fraVideo), 1, 0);
    // The manual panel lies exactly over the resolution list: one shows at a time.
    m_resolutionStack = new QStackedWidget(fraVideo);
    // Page 0 is the resolution list and page 1 the manual panel; showField switches between them
    // when ManualRes changes.
    m_resolutionStack->addWidget(list("VideoResolution", m_resolutionStack));
    PicManualRes = new QWidget(m_resolutionStack);
    PicManualRes->setObjectName(QStringLiteral("PicManualRes"));
    auto* manual = new QHBoxLayout(PicManualRes);
    manual->setContentsMargins(0, 0, 0, 0);
    manual->addWidget(label("ManualResX", QStringLiteral("X:"), PicManualRes));
    manual->addWidget(box("ManualResX", QStringLiteral("txtManualResX"), PicManualRes));
    manual->addSpacing(8);
    manual->addWidget(label("ManualResY", QStringLiteral("Y:"), PicManualRes));
    manual->addWidget(box("ManualResY", QStringLiteral("txtManualResY"), PicManualRes));
    manual->addStretch(1);
    m_resolutionStack->addWidget(PicManualRes);
    v->addWidget(m_resolutionStack, 1, 1, 1, 3);
    // A checkable push button stands in for a check box; its toggled signal drives the model.
    chkManualRes = new QPushButton(QStringLiteral("Manual"), fraVideo);
    chkManualRes->setObjectName(QStringLiteral("chkManualRes"));
    chkManualRes->setCheckable(true);
    chkManualRes->setAutoDefault(false);
    v->addWidget(chkManualRes, 1, 4);
    v->addWidget(label("VideoAspect", QStringLiteral("Video Aspect:"), fraVideo), 2, 0);
    v->addWidget(list("VideoAspect", fraVideo), 2, 1, 1, 4);
    v->addWidget(label("VideoRate", QStringLiteral("Video Rate:"), fraVideo), 3, 0);
    v->addWidget(list("VideoRate", fraVideo), 3, 1, 1, 4);
    v->addWidget(label("VideoFPS", QStringLiteral("Video FPS:"), fraVideo), 4, 0);
    v->addWidget(list("VideoFPS", fraVideo), 4, 1, 1, 4);
    // Each entry puts its label at (row, col), right-aligned, and its box at col + 1: VideoMinRate
    // has its label in row 5, column 2 and its box in column 3.
    const struct {
        const char* element;
        const char* text;
        int row, col;
    } numbers[] = {
        {"VideoBitrate", "Bitrate:", 5, 0}, {"VideoMinRate", "Minrate:", 5, 2},
        {"VideoMaxRate", "Maxrate:", 6, 0}, {"VideoBufferSize", "Buffer:", 6, 2},
        {"VideoQMin", "qMin:", 7, 0},       {"VideoQMax", "qMax:", 7, 2},
        {"VideoFPSx", "FPS:", 8, 0},
    };
    for (const auto& n : numbers) {
        const QString e = QString::fromLatin1(n.element);
        v->addWidget(label(e, QString::fromLatin1(n.text), fraVideo), n.row, n.col, Qt::AlignRight);
        v->addWidget(box(e, QStringLiteral("txt") + e, fraVideo), n.row, n.col + 1);
    }
    v->setColumnStretch(3, 1);
    v->setRowStretch(9, 1);
    frames->addWidget(fraVideo, 3);

    // Audio.
    fraAudio = new QGroupBox(QStringLiteral("Audio"), this);
    fraAudio->setObjectName(QStringLiteral("fraAudio"));
    auto* a = new QGridLayout(fraAudio);
    a->addWidget(label("AudioCodec", QStringLiteral("Audio Codec:"), fraAudio), 0, 0);
    a->addWidget(list("AudioCodec", fraAudio), 0, 1);
    a->addWidget(label("AudioRate", QStringLiteral("Audio Rate:"), fraAudio), 1, 0);
    a->addWidget(list("AudioRate", fraAudio), 1, 1);
    a->addWidget(label("AudioBitrate", QStringLiteral("Bitrate:"), fraAudio), 2, 0, Qt::AlignRight);
    a->addWidget(box("AudioBitrate", QStringLiteral("txtAudioBitrate"), fraAudio), 2, 1);
    a->addWidget(label("AudioSample", QStringLiteral("Audio Sample:"), fraAudio), 3, 0);
    a->addWidget(list("AudioSample", fraAudio), 3, 1);
    a->addWidget(label("txtAudioSample", QStringLiteral("Sample:"), fraAudio), 4, 0, Qt::AlignRight);
    a->addWidget(box("txtAudioSample", QStringLiteral("txtAudioSample"), fraAudio), 4, 1);
    a->addWidget(label("AudioChannels", QStringLiteral("Audio Channels:"), fraAudio), 5, 0);
    a->addWidget(list("AudioChannels", fraAudio), 5, 1);
    a->addWidget(label("AudioProfile", QStringLiteral("AAC Profile:"), fraAudio), 6, 0);
    a->addWidget(list("AudioProfile", fraAudio), 6, 1);
    a->setColumnStretch(2, 1);
    a->setRowStretch(7, 1);
    frames->addWidget(fraAudio, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdExit = new QPushButton(QStringLiteral("Exit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setAutoDefault(false);
    for (QPushButton* b : {cmdOK, cmdExit}) {
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }
    body->addLayout(buttons);
    // The dialog takes the layout's size, so the user cannot resize it.
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmConvertProperites::cmdOK_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmConvertProperites::cmdExit_Click);
    // This also fires when the list is refilled or set from code, which is why cboScens_Click
    // checks gl_bLoad and the index.
    connect(cboScens, &QComboBox::currentIndexChanged, this, &frmConvertProperites::cboScens_Click);
}

void frmConvertProperites::buildToolbar() {
    tlbrConvertButtons->setIconSize(QSize(24, 24));
    tlbrConvertButtons->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tlbrConvertButtons->setMovable(false);
    tlbrConvertButtons->setFloatable(false);
    // Every action routes through toolbarButton, which tells them apart by pointer.
    auto add = [this](const QString& caption, const QString& tip, int icon, const QString& name) {
        QAction* act = tlbrConvertButtons->addAction(scenIcon(icon), caption);
        act->setObjectName(name);
        act->setToolTip(tip);
        connect(act, &QAction::triggered, this, [this, act] { toolbarButton(act); });
        return act;
    };
    actSaveScenario =
        add(QStringLiteral("Save Scenario"), QStringLiteral("Save current values to current scenario"), 0,
            QStringLiteral("btnSaveScenario"));
    tlbrConvertButtons->addSeparator();
    actNewScenario =
        add(QStringLiteral("New Scenario"), QStringLiteral("Save current values to a new scenario"), 1,
            QStringLiteral("btnNewScenario"));
    tlbrConvertButtons->addSeparator();
    actEraseScenario = add(QStringLiteral("Erase Scenario"), QStringLiteral("Erase current scenario"), 2,
                           QStringLiteral("btnEraseScenario"));
}

void frmConvertProperites::applyLook() {
    // The program's back colour on the window, both frames, the general and manual panels and
    // the check box; the title strip in the options' colours, or its look picture.
    if (!AppColour.isEmpty()) {
        const QColor back = ColorFromValue(AppColour.toLongLong());
        for (QWidget* w :
             {static_cast<QWidget*>(this), static_cast<QWidget*>(fraVideo), static_cast<QWidget*>(fraAudio),
              m_picGeneral, PicManualRes, static_cast<QWidget*>(chkManualRes), m_toolbarHost})
            SetBackColour(w, back, true);
    }
    static_cast<TitleStrip*>(m_picTitle)->applyLook(lblTitleMain);
}

void frmConvertProperites::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The look is applied again after every resize.
    applyLook();
}

void frmConvertProperites::bindModel() {
    for (auto it = m_lists.constBegin(); it != m_lists.constEnd(); ++it) {
        const QString element = it.key();
        // A choice runs the field's rule, also when the same item is chosen again.
        connect(it.value(), &QComboBox::activated, this, [this, element](int index) {
            if (!m_showing) m_model->setListPosition(element, index);
        });
    }
    for (auto it = m_boxes.constBegin(); it != m_boxes.constEnd(); ++it) {
        const QString element = it.key();
        // textEdited fires only on typing, never on setText, so showField's updates cannot come
        // back here and need no m_showing check.
        connect(it.value(), &QLineEdit::textEdited, this,
                [this, element](const QString& text) { m_model->setNumberText(element, text); });
    }
    // toggled also fires on setChecked in showField; m_showing keeps that from going back into the
    // model.
    connect(chkManualRes, &QPushButton::toggled, this, [this](bool on) {
        if (!m_showing) m_model->setManualRes(on);
    });
    connect(m_model, &ScenarioModel::fieldChanged, this, &frmConvertProperites::showField);
    connect(m_model, &ScenarioModel::enabledChanged, this, &frmConvertProperites::showEnabled);
    // A first showing of every field and of the enabled states, since the model already holds a
    // scenario before any signal comes.
    for (const ScenarioField& f : ScenarioFields())
        showField(QString::fromLatin1(f.element));
    showEnabled();
}

// m_showing stays set for the whole update. Controls are changed only when they differ, so their
// signals stay quiet, and an element with no list, box or ManualRes match changes nothing.
void frmConvertProperites::showField(const QString& element) {
    m_showing = true;
    if (QComboBox* c = m_lists.value(element)) {
        const int pos = m_model->listPosition(element);
        if (c->currentIndex() != pos) c->setCurrentIndex(pos);
    } else if (QLineEdit* e = m_boxes.value(element)) {
        const QString v = m_model->value(element);
        if (e->text() != v) e->setText(v);
    } else if (element == QLatin1String("ManualRes")) {
        const bool on = m_model->manualRes();
        chkManualRes->setChecked(on);
        m_resolutionStack->setCurrentWidget(on ? PicManualRes
                                               : static_cast<QWidget*>(m_lists.value("VideoResolution")));
    }
    m_showing = false;
}

// The video switch greys the codec's label but never the codec list; AudioProfile follows a rule
// of its own.
void frmConvertProperites::showEnabled() {
    const bool video = m_model->videoDetailsEnabled();
    for (const char* e : {"VideoResolution", "VideoRate", "VideoAspect", "VideoFPS"}) {
        m_lists.value(e)->setEnabled(video);
        m_labels.value(e)->setEnabled(video);
    }
    for (const char* e : {"VideoBitrate", "VideoMinRate", "VideoMaxRate", "VideoBufferSize", "VideoQMin",
                          "VideoQMax", "ManualResX", "ManualResY", "VideoFPSx"}) {
        m_boxes.value(e)->setEnabled(video);
        m_labels.value(e)->setEnabled(video);
    }
    chkManualRes->setEnabled(video);
    m_labels.value("VideoCodec")->setEnabled(video);

    const bool audio = m_model->audioDetailsEnabled();
    for (const char* e : {"AudioRate", "AudioSample", "AudioChannels"}) {
        m_lists.value(e)->setEnabled(audio);
        m_labels.value(e)->setEnabled(audio);
    }
    for (const char* e : {"AudioBitrate", "txtAudioSample"}) {
        m_boxes.value(e)->setEnabled(audio);
        m_labels.value(e)->setEnabled(audio);
    }
    const bool profile = m_model->audioProfileEnabled();
    m_lists.value("AudioProfile")->setEnabled(profile);
    m_labels.value("AudioProfile")->setEnabled(profile);
}

void frmConvertProperites::cboScens_Click(int index) {
    // Index -1 comes when the list is cleared.
    if (gl_bLoad || index < 0) return;
    const QString name = cboScens->itemText(index);
    SelectScen(*m_model, name);
    // Built-in scenarios cannot be erased, so the button follows the chosen name.
    actEraseScenario->setEnabled(!IsBuiltInScen(name));
}

// Positions out of range are ignored. Selecting the current index again emits no change, so the
// handler is called directly to load the scenario all the same.
void frmConvertProperites::SelectScenPosition(int position) {
    if (position < 0 || position >= cboScens->count()) return;
    if (cboScens->currentIndex() == position)
        cboScens_Click(position);
    else
        cboScens->setCurrentIndex(position);
}

// Filling selects entry 0 while gl_bLoad is set, so nothing loads then; choosing listPosition runs
// cboScens_Click, and LoadScen then loads whatever ends up current, entry 0 when the position was
// out of range.
void frmConvertProperites::openAt(int listPosition) {
    gl_bLoad = true;
    FillScensCombo(cboScens, 0);
    gl_bLoad = false;
    SelectScenPosition(listPosition);
    if (cboScens->currentIndex() >= 0) LoadScen(*m_model, cboScens->currentText());
}

void frmConvertProperites::showAt(int listPosition, QWidget* owner) {
    openAt(listPosition);
    // The window flags are passed again so that reparenting keeps it a window of its own.
    if (owner && parentWidget() != owner) setParent(owner, windowFlags());
    setModal(false);
    show();
    raise();
    activateWindow();
}

// Modal; returns exec's result.
int frmConvertProperites::execAt(int listPosition, QWidget* owner) {
    openAt(listPosition);
    if (owner && parentWidget() != owner) setParent(owner, windowFlags());
    return exec();
}

bool frmConvertProperites::SaveScenAs(const QString& name) {
    const SaveResult r = rb::SaveScenAs(m_model->current(), name);
    if (!r) {
        // Refilling the list would load another scenario over the values: they stay.
        MsgBox(ScenNotSavedMessage(name, r));
        return false;
    }
    FillScensCombo(cboScens, 0);
    // The match is exact and case-sensitive; selecting the new name runs cboScens_Click, which
    // loads the saved scenario.
    const int pos = cboScens->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (pos >= 0) SelectScenPosition(pos);
    return true;
}

void frmConvertProperites::toolbarButton(QAction* action) {
    // The name is read before the action, because a refill changes it.
    const QString name = cboScens->currentText();
    if (action == actSaveScenario) {
        SaveScen(m_model->current(), name);
    } else if (action == actNewScenario) {
        frmNewScenario dlg(this);
        dlg.exec();
    } else if (action == actEraseScenario) {
        // After erasing, the refill selects the first scenario; with gl_bLoad clear, that choice
        // loads it into the model.
        if (EraseScen(name)) FillScensCombo(cboScens, 0);
    }
    cboScens->setFocus();
}

void frmConvertProperites::cmdOK_Click() {
    const QString name = cboScens->currentText();
    // A changed scenario is offered for saving, and Cancel keeps the dialog open.
    if (IsScenChanged(*m_model, name) && SaveScen(m_model->current(), name) == PromptAnswer::Cancel) return;
    // Only for a scenario that is not built-in, and only when a main-window list was given: that
    // list is refilled at this dialog's position.
    if (actEraseScenario->isEnabled() && m_mainScens) FillScensCombo(m_mainScens, cboScens->currentIndex());
    accept();
}

void frmConvertProperites::cmdExit_Click() {
    reject();
}

void frmConvertProperites::closeEvent(QCloseEvent* event) {
    if (AppExiting) {
        event->accept();
        return;
    }
    // Closing only hides the window: it holds the current scenario for the whole program.
    event->ignore();
    // reject hides the dialog and ends a running exec with Rejected.
    reject();
    cboScens->setFocus();
}

} // namespace rb::gui
