/*
 * Lays out the countdown window and leaves the counting to a TurnOffCountdown it owns: each
 * secondsShown tick rewrites the big number, and shutDown ends the window. Cancel, Escape and the
 * close box stop the countdown and reject the dialog until a shutdown has been asked. Once
 * shutDown arrives, the flag and the disabled buttons block further requests, the dialog finishes
 * as Accepted and closeApplicationRequested follows. Nothing counts until StartShutDown is called.
 */
#include "frmTurnOff.h"

#include "core/convert/TurnOffCountdown.h"
#include "core/settings/Identity.h"
#include "gui/widgets/WindowHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace rb::gui {

namespace {

// The window's picture: a power symbol.
QPixmap powerPicture() {
    QPixmap pm(96, 96);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing uses a 48-unit grid, doubled to fill the 96-pixel map.
    p.scale(2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc8, 0x2a, 0x2a));
    p.drawEllipse(QRectF(2, 2, 44, 44));
    QPen pen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The open ring, its gap at the top, and the bar through the gap.
    p.drawArc(QRectF(12, 12, 24, 24), 120 * 16, 300 * 16);
    // The arc's angles are in sixteenths of a degree: starting at 120 and turning 300 ends at 60,
    // leaving a 60-degree gap centred on 90, the top; this bar at the ring's centre x of 24 runs
    // from y 9 to just above the centre, through that gap.
    p.drawLine(QPointF(24, 9), QPointF(24, 23));
    return pm;
}

} // namespace

frmTurnOff::frmTurnOff(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmTurnOff"));
    setWindowTitle(QStringLiteral("Turn Off Computer"));
    // Fixed border, no minimise or maximise button, on top of every window; showing it does
    // not take the activation away from the window the user works in.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    SetFormIcon(this, QStringLiteral("AAA"), false);

    // Owned by the window as its parent, so it is deleted with it.
    m_countdown = new TurnOffCountdown(this);

    auto* root = new QVBoxLayout(this);
    // With a fixed-size constraint the window takes its layout's size hint and cannot be resized
    // by hand.
    root->setSizeConstraint(QLayout::SetFixedSize);
    root->setContentsMargins(14, 14, 14, 10);
    root->setSpacing(10);

    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(powerPicture());
    picture->setAlignment(Qt::AlignTop);
    body->addWidget(picture);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    lblStatus = new QLabel(QStringLiteral("Computer will shutdown in"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setAlignment(Qt::AlignCenter);
    texts->addWidget(lblStatus);
    lblSecToShutDown = new QLabel(this);
    lblSecToShutDown->setObjectName(QStringLiteral("lblSecToShutDown"));
    lblSecToShutDown->setAlignment(Qt::AlignCenter);
    QFont big = lblSecToShutDown->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 2.2);
    lblSecToShutDown->setFont(big);
    // Room for four digits keeps the label, and so the fixed-size window, from changing width as
    // the count drops, for example from 100 to 99.
    lblSecToShutDown->setMinimumWidth(lblSecToShutDown->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
    texts->addWidget(lblSecToShutDown);
    lblSeconds = new QLabel(QStringLiteral("Seconds"), this);
    lblSeconds->setObjectName(QStringLiteral("lblSeconds"));
    lblSeconds->setAlignment(Qt::AlignCenter);
    texts->addWidget(lblSeconds);
    body->addLayout(texts, 1);
    root->addLayout(body);

    auto* buttons = new QHBoxLayout;
    lblApplInfo = new QLabel(AppTitle(), this);
    lblApplInfo->setObjectName(QStringLiteral("lblApplInfo"));
    QFont small = lblApplInfo->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    lblApplInfo->setFont(small);
    lblApplInfo->setEnabled(false);
    buttons->addWidget(lblApplInfo, 1, Qt::AlignBottom);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter does not press a button just because it has focus.
    cmdCancel->setAutoDefault(false);
    buttons->addWidget(cmdCancel);
    cmdTurnOffNow = new QPushButton(QStringLiteral("Shutdown Now"), this);
    cmdTurnOffNow->setObjectName(QStringLiteral("cmdTurnOffNow"));
    cmdTurnOffNow->setAutoDefault(false);
    buttons->addWidget(cmdTurnOffNow);
    root->addLayout(buttons);

    connect(cmdCancel, &QPushButton::clicked, this, &frmTurnOff::cmdCancel_Click);
    connect(cmdTurnOffNow, &QPushButton::clicked, this, &frmTurnOff::cmdTurnOffNow_Click);
    connect(m_countdown, &TurnOffCountdown::secondsShown, this,
            [this](int s) { lblSecToShutDown->setText(QString::number(s)); });
    connect(m_countdown, &TurnOffCountdown::shutDown, this, &frmTurnOff::ShutDown);
}

frmTurnOff::~frmTurnOff() = default;

void frmTurnOff::StartShutDown(int lNumOfSec) { m_countdown->StartShutDown(lNumOfSec); }

void frmTurnOff::cmdCancel_Click() {
    m_countdown->Cancel();
    // The base reject, not the override: the override calls this method and would loop.
    QDialog::reject();
}

void frmTurnOff::reject() {
    // After the shutdown was asked, Escape and the close box no longer cancel.
    if (m_shutDownAsked) return;
    cmdCancel_Click();
}

void frmTurnOff::cmdTurnOffNow_Click() {
    // Once the shutdown was asked, the button does nothing more.
    if (m_shutDownAsked) return;
    m_countdown->ShutdownNow();
}

void frmTurnOff::ShutDown(bool) {
    // Whatever the system answered, this window closes and then the program.
    m_shutDownAsked = true;
    // The buttons go grey as well, so nothing invites a second request.
    cmdCancel->setEnabled(false);
    cmdTurnOffNow->setEnabled(false);
    done(QDialog::Accepted);
    emit closeApplicationRequested();
}

} // namespace rb::gui
