/*
 * Keeps two lists: video sources in a cGrid whose rows count from 1, and effect lines in a
 * QTableWidget whose rows count from 0. effects::CreateAVS turns the two into an AviSynth script.
 * Effect lines come from gavs_frmFilters editors, opened from the Effects menu, Edit or a double
 * click, which call ApplyEffectLine back to append or replace a row. Run writes the script to
 * effects.avs in the data folder and plays it in a preview window; Add writes it to a chosen path,
 * passes the path to m_addToList and closes. A one-second timer shows or hides the warning strip,
 * and while the strip is shown the top toolbar and Add lead to the requirements page.
 */
#include "gavs_frmMain.h"

#include "gavs_frmFilters.h"

#include "core/effects/AvsScript.h"
#include "core/effects/EffectLine.h"
#include "core/files/FileHelpers.h"
#include "core/settings/AppPaths.h"
#include "core/settings/Identity.h"
#include "core/settings/Prompt.h"
#include "core/text/TextHelpers.h"
#include "gui/app/frmHelp.h"
#include "gui/lists/ListImages.h"
#include "gui/lists/cGrid.h"
#include "gui/lists/frmStat.h"
#include "gui/play/PlayerPanel.h"
#include "gui/widgets/AppIcons.h"
#include "gui/widgets/CommDialog.h"
#include "gui/widgets/LinkLabel.h"
#include "gui/widgets/TitleStrip.h"
#include "gui/widgets/WindowHelpers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace rb::gui {

namespace {

// The status bar's click filter compares against this text, so a click opens help only while some
// other message is shown.
const QString kReady = QStringLiteral("Ready.");
const QString kNoAviSynth =
    QStringLiteral("* AviSynth is not installed on this machine. Click here for more details... *");
const QString kRequirementsPage = QStringLiteral("Video Effects REQ.html");
const QString kAboutPage = QStringLiteral("About Video Effects.html");

QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// The hint laid over an empty list.
QLabel* hint(const QString& name, const QString& text, QWidget* over) {
    // Transparent to the mouse, so clicks and dropped files reach the list underneath.
    auto* l = new QLabel(text, over);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    l->setPalette(p);
    return l;
}

// The requirements page opens from a click on the warning strip and on the status bar.
class ClickFilter : public QObject {
public:
    // The filter is owned by the watched widget passed as parent, and it runs the callback on
    // every mouse release.
    ClickFilter(QObject* parent, std::function<void()> click) : QObject(parent), m_click(std::move(click)) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease) m_click();
        // Returns false, so the release still reaches the widget after the callback.
        return false;
    }

private:
    std::function<void()> m_click;
};

// Draws a 24×24 icon for an icon id on a transparent ground. An id with no case gives a blank
// image.
QPixmap drawEffectImage(int number) {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x2a, 0x4d, 0x8f), warm(0xc0, 0x50, 0x20);
    // Draws bold text centred in the whole square, with its size given in pixels.
    auto glyph = [&](const QString& text, const QColor& c, double size) {
        QFont f = p.font();
        f.setPixelSize(int(size));
        f.setBold(true);
        p.setFont(f);
        p.setPen(c);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, text);
    };
    switch (number) {
    case 19: // the effects themselves
        glyph(QStringLiteral("fx"), warm, 15);
        break;
    case 21: // turn
        p.setPen(QPen(ink, 2.2));
        // Qt angles are in sixteenths of a degree: the arc starts at 60° and runs 270°.
        p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 270 * 16);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(14, 2), QPointF(19, 6), QPointF(13, 9)}));
        break;
    case 22: // subtitle
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe0, 0xe0, 0xe0));
        p.drawRect(QRectF(2, 4, 20, 16));
        glyph(QStringLiteral("T"), ink, 14);
        break;
    case 23: // reverse
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(12, 6), QPointF(12, 18), QPointF(3, 12)}));
        p.drawPolygon(QPolygonF({QPointF(21, 6), QPointF(21, 18), QPointF(12, 12)}));
        break;
    case 24: // flip
        p.setPen(QPen(ink, 1.2, Qt::DashLine));
        p.drawLine(QPointF(12, 3), QPointF(12, 21));
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({QPointF(10, 6), QPointF(10, 18), QPointF(3, 18)}));
        p.setBrush(QColor(0xa0, 0xb4, 0xd8));
        p.drawPolygon(QPolygonF({QPointF(14, 6), QPointF(14, 18), QPointF(21, 18)}));
        break;
    case 25: // borders
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRect(QRectF(2, 4, 20, 16));
        p.setBrush(QColor(0x80, 0xb0, 0xe8));
        p.drawRect(QRectF(6, 8, 12, 8));
        break;
    case 26: // crop
        p.setPen(QPen(ink, 2.2));
        p.drawPolyline(QPolygonF({QPointF(7, 2), QPointF(7, 17), QPointF(22, 17)}));
        p.drawPolyline(QPolygonF({QPointF(2, 7), QPointF(17, 7), QPointF(17, 22)}));
        break;
    case 27: // letterbox
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x80, 0xb0, 0xe8));
        p.drawRect(QRectF(2, 4, 20, 16));
        p.setBrush(Qt::black);
        p.drawRect(QRectF(2, 4, 20, 4));
        p.drawRect(QRectF(2, 16, 20, 4));
        break;
    case 28: { // blur
        QRadialGradient g(QPointF(12, 12), 10);
        g.setColorAt(0, ink);
        g.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QRectF(2, 2, 20, 20));
        break;
    }
    case 29: // sharpen
        p.setPen(QPen(ink, 1.5));
        p.setBrush(QColor(0xa0, 0xb4, 0xd8));
        p.drawPolygon(QPolygonF({QPointF(12, 2), QPointF(21, 21), QPointF(3, 21)}));
        break;
    case 30: { // fade
        QLinearGradient g(QPointF(2, 0), QPointF(22, 0));
        g.setColorAt(0, Qt::black);
        g.setColorAt(1, QColor(0xd0, 0xe4, 0xff));
        p.setPen(QPen(Qt::gray, 1));
        p.setBrush(g);
        p.drawRect(QRectF(2, 5, 20, 14));
        break;
    }
    case 17: // the sound track
        glyph(QString(QChar(0x266B)), warm, 18);
        break;
    default:
        break;
    }
    return pm;
}

} // namespace

// Each id is drawn once; later calls return the cached icon from the function-local table.
QIcon gavs_frmMain::EffectImage(int number) {
    static QHash<int, QIcon> cache;
    auto it = cache.find(number);
    if (it == cache.end()) it = cache.insert(number, QIcon(drawEffectImage(number)));
    return *it;
}

// Builds the window before applying the colour and title look, which need the widgets to exist.
// The timer is started and also run once at once, so the strip is right before the first tick;
// with the check as it stands, that first run already stops the timer.
gavs_frmMain::gavs_frmMain(QWidget* parent) : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("gavs_frmMain"));
    setWindowTitle(QStringLiteral("Video Effects"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    SetFormIcon(this, QStringLiteral("VideoEffects"));
    buildWindow();
    // Load: the application's colour behind everything, as in every other tool window.
    if (!AppColour.isEmpty()) SetBackColour(this, ColorFromValue(AppColour.toLongLong()));
    m_picTitle->applyLook(m_lblTitle);
    // The description under the title reads in the title's colour.
    if (auto* sub = findChild<QLabel*>(QStringLiteral("lblDescription")))
        sub->setPalette(m_lblTitle->palette());
    sbStatusBar->showMessage(kReady);
    tmrMsg->start();
    tmrMsg_Timer();
    refreshHints();
}

gavs_frmMain::~gavs_frmMain() = default;

void gavs_frmMain::buildWindow() {
    // No taller than the screen (a small laptop's 600 pixels): the lists give up the height.
    QSize size(640, 620);
    // On a screen whose available area is 1366×600, for example, the window becomes 640×600.
    if (QScreen* s = QGuiApplication::primaryScreen()) size = size.boundedTo(s->availableGeometry().size());
    setFixedSize(size);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(6);

    m_picTitle = new TitleStrip(this);
    m_picTitle->setObjectName(QStringLiteral("picTitle"));
    m_picTitle->setFixedHeight(50);
    auto* strip = new QHBoxLayout(m_picTitle);
    strip->setContentsMargins(10, 2, 10, 2);
    auto* icon = new QLabel(m_picTitle);
    icon->setPixmap(EffectImage(19).pixmap(32, 32));
    strip->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_lblTitle = boldLabel(QStringLiteral("Video Effects (AVS File Creator)"), m_picTitle);
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont tf = m_lblTitle->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.2);
    m_lblTitle->setFont(tf);
    titles->addWidget(m_lblTitle);
    auto* sub =
        new QLabel(QStringLiteral("Add many effects to your destination video files using this fast AVS "
                                  "(AviSynth) File Creator."),
                   m_picTitle);
    sub->setObjectName(QStringLiteral("lblDescription"));
    titles->addWidget(sub);
    strip->addLayout(titles, 1);
    root->addWidget(m_picTitle);

    // The warning strip: shown only while the script reader is missing from the build.
    picMsg = new QWidget(this);
    picMsg->setObjectName(QStringLiteral("picMsg"));
    auto* msgLay = new QHBoxLayout(picMsg);
    msgLay->setContentsMargins(10, 2, 10, 2);
    auto* msgIcon = new QLabel(picMsg);
    msgIcon->setObjectName(QStringLiteral("imgMsg"));
    msgIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    msgLay->addWidget(msgIcon);
    auto* msgLink = new QLabel(
        QStringLiteral("AviSynth is not installed on this machine. Click here for more details..."), picMsg);
    msgLink->setObjectName(QStringLiteral("lblMsg"));
    msgLink->setToolTip(QStringLiteral(
        "This functionality of the software may not work correctly. Click here for more details..."));
    msgLink->setCursor(Qt::PointingHandCursor);
    msgLay->addWidget(msgLink, 1);
    for (QWidget* w :
         {static_cast<QWidget*>(picMsg), static_cast<QWidget*>(msgIcon), static_cast<QWidget*>(msgLink)})
        w->installEventFilter(new ClickFilter(w, [this] { ShowRequirementsHelp(); }));
    picMsg->hide();
    root->addWidget(picMsg);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    body->setSpacing(4);
    root->addLayout(body, 1);

    body->addWidget(boldLabel(QStringLiteral("Video List:"), this));
    m_tlbrTop = new QToolBar(QStringLiteral("tlbrTop"), this);
    m_tlbrTop->setObjectName(QStringLiteral("tlbrTop"));
    m_tlbrTop->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_tlbrTop->setIconSize(QSize(16, 16));
    // index is the button's position with separators counted, and each gap in it becomes a
    // separator: 0, 1, a separator, 3, 4, a separator, then 6. The same index names the action and
    // is passed to tlbrTop_ButtonClick.
    const struct {
        int index;
        const char* caption;
        const char* tip;
        int icon;
    } top[] = {{0, "Add Video File(s)", "Add Direct Show Video File(s)", 2},
               {1, "Remove", "Remove Item", 3},
               {3, "Move Up", "Move Item Up", 0},
               {4, "Move Down", "Move Item Down", 1},
               {6, "Help", "Help", 12}};
    int next = 0;
    for (const auto& b : top) {
        while (next < b.index) {
            m_tlbrTop->addSeparator();
            ++next;
        }
        QAction* a = m_tlbrTop->addAction(ListsMenuImage(b.icon), QString::fromLatin1(b.caption));
        a->setToolTip(QString::fromLatin1(b.tip));
        a->setObjectName(QStringLiteral("tlbrTop") + QString::number(b.index));
        connect(a, &QAction::triggered, this, [this, i = b.index] { tlbrTop_ButtonClick(i); });
        ++next;
    }
    body->addWidget(m_tlbrTop);

    cGrid1 = new cGrid(this);
    cGrid1->setObjectName(QStringLiteral("cGrid1"));
    cGrid1->SetStandardRowHeight(28);
    cGrid1->SetShowLines(true);
    cGrid1->SetMultiRowSelect(true);
    // The video list shows number, name, time, size and range; the item's other columns stay
    // hidden, and column 8 keeps the source path.
    for (int c = 0; c < cGrid1->ColumnCount(); ++c)
        cGrid1->setColumnHidden(c, c + 1 != ColInc && c + 1 != ColFile && c + 1 != ColTime &&
                                       c + 1 != ColSize && c + 1 != ColRange);
    cGrid1->setColumnWidth(ColInc - 1, 26);
    cGrid1->setColumnWidth(ColFile - 1, 180);
    cGrid1->setColumnWidth(ColTime - 1, 60);
    cGrid1->setColumnWidth(ColSize - 1, 80);
    cGrid1->setColumnWidth(ColRange - 1, 120);
    // Files dropped on the list go through the same path as the Add dialog.
    connect(cGrid1, &cGrid::FilesDropped, this, [this](const QStringList& files) { AddVideoPaths(files); });
    body->addWidget(cGrid1, 1);
    picEmptyMsg = hint(QStringLiteral("picEmptyMsg"), QStringLiteral("Add video files to here."), cGrid1);

    body->addWidget(boldLabel(QStringLiteral("Effects List:"), this));
    m_cToolbar1 = new QToolBar(QStringLiteral("cToolbar1"), this);
    m_cToolbar1->setObjectName(QStringLiteral("cToolbar1"));
    m_cToolbar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_cToolbar1->setIconSize(QSize(16, 16));
    buildEffectsMenu();
    m_effectsButton = new QToolButton(m_cToolbar1);
    m_effectsButton->setObjectName(QStringLiteral("cToolbar10"));
    m_effectsButton->setText(QStringLiteral("Effects"));
    m_effectsButton->setToolTip(QStringLiteral("Effects List"));
    m_effectsButton->setIcon(EffectImage(19));
    m_effectsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_effectsButton->setMenu(mnuEffects);
    // The button and its arrow alike show the menu.
    m_effectsButton->setPopupMode(QToolButton::InstantPopup);
    m_cToolbar1->addWidget(m_effectsButton);
    const struct {
        int index;
        const char* caption;
        const char* tip;
        int icon;
    } fx[] = {{1, "Edit", "Edit Effect", 32},
              {2, "Remove", "Remove Effect", 3},
              {4, "Run", "Test", 38},
              {6, "Save As AVS", "Save As...", 6}};
    // Counting starts at 1 because position 0 is the Effects menu button: Edit 1, Remove 2, a
    // separator, Run 4, a separator, Save As 6.
    next = 1;
    for (const auto& b : fx) {
        while (next < b.index) {
            m_cToolbar1->addSeparator();
            ++next;
        }
        QAction* a = m_cToolbar1->addAction(ListsMenuImage(b.icon), QString::fromLatin1(b.caption));
        a->setToolTip(QString::fromLatin1(b.tip));
        a->setObjectName(QStringLiteral("cToolbar1") + QString::number(b.index));
        connect(a, &QAction::triggered, this, [this, i = b.index] { cToolbar1_ButtonClick(i); });
        ++next;
    }
    body->addWidget(m_cToolbar1);

    // Column 0 holds the icon, with its id in UserRole, column 1 the effect line, and column 2 an
    // empty hidden cell.
    cGrid2 = new QTableWidget(0, 3, this);
    cGrid2->setObjectName(QStringLiteral("cGrid2"));
    cGrid2->setHorizontalHeaderLabels({QStringLiteral(" "), QStringLiteral("Effect"), QString()});
    cGrid2->setColumnHidden(2, true);
    cGrid2->setColumnWidth(0, 32);
    cGrid2->setColumnWidth(1, 400);
    cGrid2->horizontalHeader()->setStretchLastSection(false);
    cGrid2->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    cGrid2->verticalHeader()->hide();
    cGrid2->verticalHeader()->setDefaultSectionSize(24);
    cGrid2->setShowGrid(true);
    cGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    cGrid2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(cGrid2, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        // The double-clicked row is made current first, because EditCurrentEffect reads the
        // current row.
        cGrid2->setCurrentCell(row, 1);
        EditCurrentEffect(true);
    });
    body->addWidget(cGrid2, 1);
    picEmptyEffects =
        hint(QStringLiteral("picEmptyEffects"), QStringLiteral("Add video effects to here."), cGrid2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cmdAdd = new QPushButton(QStringLiteral("Add"), this);
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    QFont bf = cmdAdd->font();
    bf.setBold(true);
    cmdAdd->setFont(bf);
    connect(cmdAdd, &QPushButton::clicked, this, &gavs_frmMain::cmdAdd_Click);
    auto* cmdExit = new QPushButton(QStringLiteral("Exit"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(cmdAdd);
    buttons->addWidget(cmdExit);
    body->addLayout(buttons);

    sbStatusBar = new QStatusBar(this);
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    sbStatusBar->setSizeGripEnabled(false);
    // While the reader check fails, the status bar carries the warning, and a click on it opens
    // the requirements page.
    sbStatusBar->installEventFilter(new ClickFilter(sbStatusBar, [this] {
        if (sbStatusBar->currentMessage() != kReady) ShowRequirementsHelp();
    }));
    root->addWidget(sbStatusBar);

    tmrMsg = new QTimer(this);
    tmrMsg->setObjectName(QStringLiteral("tmrMsg"));
    tmrMsg->setInterval(1000);
    connect(tmrMsg, &QTimer::timeout, this, &gavs_frmMain::tmrMsg_Timer);
    tmrDisplayEffectsMenu = new QTimer(this);
    tmrDisplayEffectsMenu->setObjectName(QStringLiteral("tmrDisplayEffectsMenu"));
    tmrDisplayEffectsMenu->setSingleShot(true);
    tmrDisplayEffectsMenu->setInterval(10);
    // Showing the menu through a 10 ms single shot lets it open from the event loop after the
    // toolbar click handler has returned.
    connect(tmrDisplayEffectsMenu, &QTimer::timeout, this, [this] { m_effectsButton->showMenu(); });
}

void gavs_frmMain::buildEffectsMenu() {
    mnuEffects = new QMenu(this);
    mnuEffects->setObjectName(QStringLiteral("mnuEffects"));
    for (const effects::EffectPage& p : effects::EffectPages()) {
        const QString name = QString::fromLatin1(p.name);
        QAction* a = mnuEffects->addAction(EffectImage(p.icon), name);
        a->setData(name);
        a->setObjectName(QStringLiteral("mnuEffects") + name);
        // Each entry opens a modal editor on the page of its own name, to append a new line.
        connect(a, &QAction::triggered, this, [this, name] { OpenEffectEditor(name, true); });
    }
}

void gavs_frmMain::resizeEvent(QResizeEvent* ev) {
    QWidget::resizeEvent(ev);
    placeHints();
}

void gavs_frmMain::placeHints() {
    // Each hint starts 24 pixels down, clear of the header, and fills the rest of its list; qMax
    // keeps the height from going negative on a list shorter than that.
    for (auto [h, over] : {std::pair<QWidget*, QWidget*>{picEmptyMsg, cGrid1}, {picEmptyEffects, cGrid2}})
        h->setGeometry(0, 24, over->width(), qMax(0, over->height() - 24));
}

// Each hint is shown only while its list is empty; the window calls this after every change to the
// lists.
void gavs_frmMain::refreshHints() {
    placeHints();
    picEmptyMsg->setVisible(cGrid1->RowCount() == 0);
    picEmptyEffects->setVisible(cGrid2->rowCount() == 0);
}

bool gavs_frmMain::IsAviSynthInstalled() {
    // The scripts this window writes are read by the program's own reader, which every build
    // has; the strip and its requirements page stay for a build that would lack it.
    return true;
}

void gavs_frmMain::tmrMsg_Timer() {
    // Once the reader is found, the strip hides, the status resets, and the timer stops for good.
    if (IsAviSynthInstalled()) {
        picMsg->hide();
        sbStatusBar->showMessage(kReady);
        tmrMsg->stop();
        return;
    }
    picMsg->show();
    sbStatusBar->showMessage(kNoAviSynth);
}

int gavs_frmMain::GetIconEffectIdByName(const QString& sName) {
    return effects::GetIconEffectIdByName(sName);
}

// Sources are given in list order, rows 1 to RowCount, which is their order in the script.
QStringList gavs_frmMain::VideoSources() const {
    QStringList out;
    for (int row = 1; row <= cGrid1->RowCount(); ++row)
        out << cGrid1->CellText(row, ColSource);
    return out;
}

// A row with no line item still gives an empty entry, so each row keeps its own place in the
// script.
QStringList gavs_frmMain::EffectLines() const {
    QStringList out;
    for (int row = 0; row < cGrid2->rowCount(); ++row)
        out << (cGrid2->item(row, 1) ? cGrid2->item(row, 1)->text() : QString());
    return out;
}

QString gavs_frmMain::CreateAVS() const {
    return effects::CreateAVS(VideoSources(), EffectLines(), g_bAudioDubEx);
}

// Each line comes back ended with CRLF, so "a\r\nb" returns as "a\r\nb\r\n". Both lists are
// replaced by the script's sources and effect lines, and the AudioDubEx flag by the script's own.
QString gavs_frmMain::GetAVSFile(const QString& sFile) {
    const QString text = ReadTextFile(sFile);
    QString returned;
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        returned += line + QStringLiteral("\r\n");
    const effects::AvsContents c = effects::ReadAVS(text);
    cGrid1->ClearAll();
    if (!c.sources.isEmpty()) AddVideoFilesToList(c.sources, cGrid1, this);
    cGrid2->setRowCount(0);
    for (int i = 0; i < c.effects.size(); ++i)
        setEffectRow(i, c.effects[i]);
    g_bAudioDubEx = c.audioDubEx;
    refreshHints();
    return returned;
}

// Grows the table when the row is at or past the end, and replaces all three cells, storing the
// line's icon id in UserRole.
void gavs_frmMain::setEffectRow(int row, const QString& line) {
    if (row >= cGrid2->rowCount()) cGrid2->setRowCount(row + 1);
    auto* iconItem = new QTableWidgetItem(EffectImage(GetIconEffectIdByName(line)), QString());
    iconItem->setData(Qt::UserRole, GetIconEffectIdByName(line));
    cGrid2->setItem(row, 0, iconItem);
    cGrid2->setItem(row, 1, new QTableWidgetItem(line));
    cGrid2->setItem(row, 2, new QTableWidgetItem(QString()));
}

void gavs_frmMain::AddVideoFiles() {
    DialogRequest& req = Request();
    req.title = QStringLiteral("Add video files");
    req.filter = SupportedFormatPairs();
    req.defaultExt.clear();
    const DialogResult r = ShowOpenDialog(this, true);
    if (r.cancelled) return;
    QStringList paths;
    for (const QString& name : r.names) {
        if (name.isEmpty()) continue;
        // An empty folder makes the name resolve under the root "/". Only names naming an existing
        // file are kept.
        const QString full = JoinPath(r.folder.isEmpty() ? QStringLiteral("/") : r.folder, name);
        if (full.size() > 0 && FileExists(full)) paths << full;
    }
    AddVideoPaths(paths);
}

void gavs_frmMain::AddVideoPaths(const QStringList& paths) {
    if (!paths.isEmpty()) AddVideoFilesToList(paths, cGrid1, this);
    refreshHints();
}

// Deletes the selected rows, then puts the current row where the next work goes on: row 1
// when none was current, else one row down unless it is already the last.
template <typename Count, typename Selected, typename Remove, typename Current, typename SetCurrent>
static void removeSelectedRows(Count count, Selected selected, Remove remove, Current current,
                               SetCurrent setCurrent) {
    // Rows count from 1. Each removal shifts later rows up one, so row - deleted is where an
    // original row now sits. With rows 1 to 5 and rows 2 and 4 selected, the calls are remove(2)
    // and then remove(3).
    int deleted = 0;
    const int rows = count();
    for (int row = 1; row <= rows; ++row)
        if (selected(row)) {
            remove(row - deleted);
            ++deleted;
        }
    // The current row is read after the deletions. For example, with 3 rows left and current row
    // 2, row 3 becomes current; with current row 3, it stays 3.
    const int left = count();
    const int cur = current();
    if (cur < 1) {
        if (left > 0) setCurrent(1);
    } else if (cur >= left) {
        if (left > 0) setCurrent(left);
    } else {
        setCurrent(cur + 1);
    }
}

void gavs_frmMain::RemoveSelectedVideos() {
    // Drawing is suspended while rows are deleted. The selection is read before any deletion, so
    // it names the original rows.
    cGrid1->DrawingOn(false);
    const QList<int> selected = cGrid1->SelectedRows();
    removeSelectedRows([this] { return cGrid1->RowCount(); }, [&](int row) { return selected.contains(row); },
                       [this](int row) { cGrid1->DeleteRow(row); }, [this] { return cGrid1->CurrentRow(); },
                       [this](int row) { cGrid1->SetCurrentRow(row); });
    cGrid1->DrawingOn(true);
}

void gavs_frmMain::RemoveSelectedEffects() {
    // Converts the table's 0-based rows to the helper's 1-based rows. A current row of -1, meaning
    // none, becomes 0 and so counts as none.
    QList<int> selected;
    for (const QModelIndex& i : cGrid2->selectionModel()->selectedRows())
        selected << i.row() + 1;
    removeSelectedRows([this] { return cGrid2->rowCount(); }, [&](int row) { return selected.contains(row); },
                       [this](int row) { cGrid2->removeRow(row - 1); },
                       [this] { return cGrid2->currentRow() + 1; },
                       [this](int row) { cGrid2->setCurrentCell(row - 1, 1); });
}

void gavs_frmMain::MoveVideoRow(int direction) {
    // Up needs a current row of 2 or more; down needs one from 1 up to one before the last.
    // Otherwise nothing moves.
    const int n = cGrid1->RowCount();
    const int cur = cGrid1->CurrentRow();
    if (n == 0) return;
    if (direction < 0 && cur < 2) return;
    if (direction > 0 && (cur < 1 || cur >= n)) return;
    cGrid1->ReplaceRow(direction);
}

void gavs_frmMain::tlbrTop_ButtonClick(int index) {
    // While the warning strip is shown, every top button opens the requirements page instead of
    // acting.
    if (picMsg->isVisible()) {
        ShowRequirementsHelp();
        return;
    }
    switch (index) {
    case 0:
        AddVideoFiles();
        // After videos are added, the Effects menu opens by itself as the next step.
        if (cGrid1->RowCount() > 0) tmrDisplayEffectsMenu->start();
        break;
    case 1:
        RemoveSelectedVideos();
        break;
    case 3:
        MoveVideoRow(-1);
        break;
    case 4:
        MoveVideoRow(1);
        break;
    case 6:
        ShowHelpPage(kAboutPage);
        break;
    default:
        break;
    }
    refreshHints();
}

void gavs_frmMain::cToolbar1_ButtonClick(int index) {
    switch (index) {
    case 0:
        m_effectsButton->showMenu();
        break;
    case 1:
        // Edit on an empty effects list does nothing.
        if (cGrid2->rowCount() > 0) EditCurrentEffect(false);
        break;
    case 2:
        RemoveSelectedEffects();
        break;
    case 4:
        cmdRun_Click();
        break;
    case 6:
        cmdSaveAs_Click();
        break;
    default:
        break;
    }
    refreshHints();
}

gavs_frmFilters* gavs_frmMain::OpenEffectEditor(const QString& page, bool modal) {
    // The editor appends rather than replaces. A modal editor deletes itself on close, so only the
    // non-modal call returns a live pointer.
    auto* editor = new gavs_frmFilters(this);
    editor->g_bEdit = false;
    editor->ShowPage(page);
    if (modal) {
        editor->exec();
        return nullptr; // gone once closed
    }
    editor->show();
    return editor;
}

gavs_frmFilters* gavs_frmMain::EditCurrentEffect(bool modal) {
    // With no current row, row 0 is edited and made current, so that the editor's OK replaces it
    // rather than appending. An empty table returns null.
    const int row = cGrid2->currentRow() >= 0 ? cGrid2->currentRow() : 0;
    if (row >= cGrid2->rowCount()) return nullptr;
    if (cGrid2->currentRow() < 0) cGrid2->setCurrentCell(row, 1);
    auto* editor = new gavs_frmFilters(this);
    editor->g_bEdit = true;
    editor->SetFunction(cGrid2->item(row, 1) ? cGrid2->item(row, 1)->text() : QString());
    if (modal) {
        editor->exec();
        return nullptr;
    }
    editor->show();
    return editor;
}

void gavs_frmMain::ApplyEffectLine(const QString& line, int icon, bool edit) {
    Q_UNUSED(icon);
    // Replaces the current row when editing and a row is current; otherwise appends the line and
    // makes the new row current.
    if (edit && cGrid2->currentRow() >= 0) {
        setEffectRow(cGrid2->currentRow(), line);
        cGrid2->item(cGrid2->currentRow(), 0)->setIcon(EffectImage(icon));
        cGrid2->item(cGrid2->currentRow(), 0)->setData(Qt::UserRole, icon);
    } else {
        const int row = cGrid2->rowCount();
        setEffectRow(row, line);
        cGrid2->item(row, 0)->setIcon(EffectImage(icon));
        cGrid2->item(row, 0)->setData(Qt::UserRole, icon);
        cGrid2->setCurrentCell(row, 1);
    }
    refreshHints();
}

void gavs_frmMain::cmdRun_Click() {
    // Any open preview is closed before the file is written again.
    const QString path = QDir(DataDir()).filePath(QStringLiteral("effects.avs"));
    // The script plays in the program's own preview, which reads it as the converter does.
    auto* preview = findChild<QWidget*>(QStringLiteral("frmEffectsPreview"));
    if (preview) preview->close();
    // A script that did not reach the disk (a full disk, a folder that cannot be written)
    // leaves the one before it in the file: playing that would show other effects than these.
    if (!SaveScriptAs(path)) return;
    preview = new QWidget(this, Qt::Window);
    preview->setObjectName(QStringLiteral("frmEffectsPreview"));
    preview->setWindowTitle(QStringLiteral("Video Effects - ") + QFileInfo(path).fileName());
    preview->setAttribute(Qt::WA_DeleteOnClose);
    auto* lay = new QVBoxLayout(preview);
    lay->setContentsMargins(4, 4, 4, 4);
    auto* player = new PlayerPanel(preview);
    player->setObjectName(QStringLiteral("picPreview"));
    // The preview's source is always this path.
    player->setItemSource([path] { return path; }, [] { return true; });
    lay->addWidget(player);
    preview->resize(480, 400);
    CentreOn(preview, this);
    preview->show();
    player->PlayStart();
}

// Returns an empty path on a cancel or a declined overwrite, and SaveScriptAs writes nothing for
// an empty path.
QString gavs_frmMain::choosePath() {
    DialogRequest& req = Request();
    req.title = QStringLiteral("Save as AVS file");
    req.filter = {{QStringLiteral("AviSynth File (*.avs)"), QStringLiteral("*.avs")}};
    req.defaultExt = QStringLiteral("avs");
    const DialogResult r = ShowSaveDialog(this, QString(), true);
    if (r.cancelled || r.names.isEmpty()) return QString();
    const QString path = r.names.first();
    if (QFileInfo::exists(path) &&
        Ask(QStringLiteral("The file ") + path + QStringLiteral(" is already exists, overwrite it?"),
            PromptButtons::YesNo) != PromptAnswer::Yes)
        return QString();
    return path;
}

bool gavs_frmMain::SaveScriptAs(const QString& path) {
    if (path.isEmpty()) return false;
    QString error;
    // Writes the script built from both lists as they stand now; a failure is reported with the
    // writer's error text.
    if (!WriteTextFile(CreateAVS(), path, &error)) {
        MsgBox(QStringLiteral("The file ") + path + QStringLiteral(" cannot be written: ") + error);
        return false;
    }
    return true;
}

void gavs_frmMain::cmdSaveAs_Click() {
    SaveScriptAs(choosePath());
}

void gavs_frmMain::cmdAdd_Click() {
    // While the warning is shown, OK opens the requirements page and stops, while Cancel goes on
    // with the save.
    if (picMsg->isVisible()) {
        const PromptAnswer a =
            Ask(QStringLiteral(
                    "AviSynth is not installed on this machine. The AVS script file may not be converted by "
                    "the program. \r\n\r\nClick OK for more details..."),
                PromptButtons::OkCancel);
        if (a == PromptAnswer::Ok) {
            ShowRequirementsHelp();
            return;
        }
    }
    if (cGrid1->RowCount() == 0) {
        MsgBox(QStringLiteral("Files list is empty."));
        return;
    }
    AddWithPath(choosePath());
}

void gavs_frmMain::AddWithPath(const QString& path) {
    // The window passes the path on and closes only after the script was written; a failed or
    // cancelled save leaves it open.
    if (!SaveScriptAs(path)) return;
    if (m_addToList) m_addToList({path});
    close();
}

void gavs_frmMain::ShowRequirementsHelp() {
    ShowHelpPage(kRequirementsPage);
}

void gavs_frmMain::ShowHelpPage(const QString& page) {
    // Each help request opens a new window that deletes itself on close.
    auto* help = new frmHelp(this);
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->ShowPage(page);
    CentreOn(help, this);
    help->show();
}

} // namespace rb::gui
