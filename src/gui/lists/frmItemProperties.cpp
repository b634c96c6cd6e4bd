/*
 * A dialog that shows and edits one item of a grid's list on three tabs: file information, the
 * range to convert, and tags. The item is tracked by its id as well as its row, so applying writes
 * to whatever row holds the item now and writes nothing if the item has gone. loadRow fills every
 * control while m_loading is set, so filling by code does not enable Apply. The user's edits and
 * option clicks do enable it, and Back and Next then ask whether to save. ApplyChanges runs
 * ApplyRange and ApplyTags on a copy of the record, stops at the first refusal, and only then
 * writes the copy back and calls the save callback.
 */
#include "frmItemProperties.h"

#include "ListImages.h"
#include "cGrid.h"
#include "core/lists/ItemRange.h"
#include "core/settings/Prompt.h"
#include "core/text/TextHelpers.h"
#include "gui/play/PlayerPanel.h"
#include "gui/widgets/LinkLabel.h"
#include "gui/widgets/WindowHelpers.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace rb::gui {

namespace {

constexpr int kSecondsADay = 24 * 3600;

// A duration as a time of day; invalid for a day or more (or a negative time).
QTime timeOfDay(int seconds) {
    // Example: 5400 seconds gives 01:30:00, while 86400 or more gives an invalid QTime.
    if (seconds < 0 || seconds >= kSecondsADay) return {};
    return QTime(0, 0).addSecs(seconds);
}

int seconds(const QTime& t) {
    // The picker's time goes to seconds through its HH:mm:ss text and TimeTextToSeconds.
    return TimeTextToSeconds(t.toString(QStringLiteral("HH:mm:ss")));
}

QTimeEdit* timePicker(const QString& name, QWidget* parent) {
    // A 24-hour HH:mm:ss picker that starts at midnight.
    auto* t = new QTimeEdit(parent);
    t->setObjectName(name);
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    t->setTime(QTime(0, 0));
    return t;
}

} // namespace

frmItemProperties::frmItemProperties(cGrid* grid, std::function<bool()> save, QWidget* parent)
    : QDialog(parent), m_grid(grid), m_list(grid->list()), m_save(std::move(save)) {
    setObjectName(QStringLiteral("frmItemProperties"));
    setWindowTitle(QStringLiteral("Item Properties"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetFormIcon(this, QStringLiteral("AAA"), false);

    auto* lay = new QVBoxLayout(this);
    cTabControl1 = new QTabWidget(this);
    cTabControl1->setObjectName(QStringLiteral("cTabControl1"));
    lay->addWidget(cTabControl1);
    buildInfoTab();
    buildRangeTab();
    buildTagsTab();

    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& name, const QString& text, const QString& tip = QString()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // setAutoDefault(false) stops a focused button from becoming the dialog's default button.
        b->setAutoDefault(false);
        if (!tip.isEmpty()) b->setToolTip(tip);
        return b;
    };
    cmdBack = button(QStringLiteral("cmdBack"), QStringLiteral("<<"), QStringLiteral("Previous item"));
    cmdNext = button(QStringLiteral("cmdNext"), QStringLiteral(">>"), QStringLiteral("Next item"));
    cmdOK = button(QStringLiteral("cmdOK"), QStringLiteral("OK"));
    cmdApply = button(QStringLiteral("cmdApply"), QStringLiteral("Apply"));
    cmdCancel = button(QStringLiteral("cmdCancel"), QStringLiteral("Cancel"));
    cmdBack->setFixedWidth(40);
    cmdNext->setFixedWidth(40);
    // Apply stays off until the user edits something or picks a range option.
    cmdApply->setEnabled(false);
    buttons->addWidget(cmdBack);
    buttons->addWidget(cmdNext);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdCancel);
    lay->addLayout(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &frmItemProperties::cmdOK_Click);
    connect(cmdApply, &QPushButton::clicked, this, &frmItemProperties::cmdApply_Click);
    // Cancel closes the dialog without applying anything.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdBack, &QPushButton::clicked, this, &frmItemProperties::cmdBack_Click);
    connect(cmdNext, &QPushButton::clicked, this, &frmItemProperties::cmdNext_Click);

    setRangeEnabledStates();
    l_lGridRowNum = m_grid->CurrentRow();
    loadRow(l_lGridRowNum, false);
}

void frmItemProperties::showEvent(QShowEvent* event) {
    // Only now is the window's own size known: centred on the window it belongs to, once.
    if (!m_placed && parentWidget()) CentreOn(this, parentWidget()->window());
    m_placed = true;
    QDialog::showEvent(event);
}

void frmItemProperties::buildInfoTab() {
    auto* page = new QWidget(cTabControl1);
    page->setObjectName(QStringLiteral("TabInfo"));
    auto* g = new QGridLayout(page);
    g->setColumnStretch(1, 1);
    int row = 0;
    // Adds a caption in column 0 and a selectable value label in column 1, then moves on to the
    // next grid row.
    auto value = [&](const QString& caption, const QString& name) {
        g->addWidget(new QLabel(caption, page), row, 0);
        auto* v = new QLabel(page);
        v->setObjectName(name);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        g->addWidget(v, row++, 1);
        return v;
    };
    g->addWidget(new QLabel(QStringLiteral("File Name:"), page), row, 0);
    lblFileName = new LinkLabel(QString(), page);
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    lblFileName->setToolTip(QStringLiteral("Open file with the external player"));
    lblFileName->setLinkColor(Qt::blue);
    connect(lblFileName, &LinkLabel::clicked, this, [this] {
        // The item is looked up by id on each click, so the link follows the item if its row
        // moved. If the item is gone, nothing opens.
        const int row = m_list->indexOf(m_id);
        if (row >= 0) PlayerPanel::OpenInExternalPlayer(m_list->at(row).Source);
    });
    g->addWidget(lblFileName, row++, 1);
    lblTotalTime = value(QStringLiteral("Total Time:"), QStringLiteral("lblTotalTime"));
    lblVideoCodec = value(QStringLiteral("Video Codec:"), QStringLiteral("lblVideoCodec"));
    lblVideoResolution = value(QStringLiteral("Video Resolution:"), QStringLiteral("lblVideoResolution"));
    lblVideoFPS = value(QStringLiteral("Video FPS:"), QStringLiteral("lblVideoFPS"));
    lblBitrate = value(QStringLiteral("Bitrate:"), QStringLiteral("lblBitrate"));
    lblAudioCodec = value(QStringLiteral("Audio Codec:"), QStringLiteral("lblAudioCodec"));
    lblAudioSample = value(QStringLiteral("Audio Sample:"), QStringLiteral("lblAudioSample"));
    lblAudioBitrate = value(QStringLiteral("Audio Bitrate:"), QStringLiteral("lblAudioBitrate"));
    // Kept and filled, never shown: it lies outside the window's visible area.
    lblAudioChannels = new QLabel(page);
    lblAudioChannels->setObjectName(QStringLiteral("lblAudioChannels"));
    lblAudioChannels->hide();
    g->setRowStretch(row, 1);
    const int tab = cTabControl1->addTab(page, ListsMenuImage(24), QStringLiteral("Information"));
    // Tab data holds the keys that SelectTab and CurrentTab use. These keys can differ from the
    // visible captions.
    cTabControl1->tabBar()->setTabData(tab, QStringLiteral("Information"));
}

void frmItemProperties::buildRangeTab() {
    auto* page = new QWidget(cTabControl1);
    page->setObjectName(QStringLiteral("TabRange"));
    auto* g = new QGridLayout(page);
    g->setColumnMinimumWidth(0, 18);
    g->setColumnStretch(4, 1);
    ptnAllFile = new QRadioButton(QStringLiteral("Convert all the file range"), page);
    ptnAllFile->setObjectName(QStringLiteral("ptnAllFile"));
    // Whole file is the starting choice. The three buttons share a parent, so checking one
    // unchecks the others.
    ptnAllFile->setChecked(true);
    ptnConvertByTime = new QRadioButton(QStringLiteral("Convert range by time"), page);
    ptnConvertByTime->setObjectName(QStringLiteral("ptnConvertByTime"));
    ptnConvertBySize = new QRadioButton(QStringLiteral("Convert range by size"), page);
    ptnConvertBySize->setObjectName(QStringLiteral("ptnConvertBySize"));

    lblStartAfter = new QLabel(QStringLiteral("Start after:"), page);
    lblStartAfter->setObjectName(QStringLiteral("lblStartAfter"));
    lblUntil = new QLabel(QStringLiteral("Until:"), page);
    lblUntil->setObjectName(QStringLiteral("lblUntil"));
    dtStartAfter = timePicker(QStringLiteral("dtStartAfter"), page);
    dtUntil = timePicker(QStringLiteral("dtUntil"), page);
    cmdGoTSoStart = new QPushButton(QStringLiteral("<<"), page);
    cmdGoTSoStart->setObjectName(QStringLiteral("cmdGoTSoStart"));
    cmdGoTSoStart->setToolTip(QStringLiteral("Go to start"));
    cmdGoTSoStart->setAutoDefault(false);
    cmdGoTSoStart->setFixedWidth(36);
    cmdGoToEnd = new QPushButton(QStringLiteral(">>"), page);
    cmdGoToEnd->setObjectName(QStringLiteral("cmdGoToEnd"));
    cmdGoToEnd->setToolTip(QStringLiteral("Go to end"));
    cmdGoToEnd->setAutoDefault(false);
    cmdGoToEnd->setFixedWidth(36);

    lblFileSizeLimit = new QLabel(QStringLiteral("File size limit (MB):"), page);
    lblFileSizeLimit->setObjectName(QStringLiteral("lblFileSizeLimit"));
    txtFileSizeLimit = new QLineEdit(page);
    txtFileSizeLimit->setObjectName(QStringLiteral("txtFileSizeLimit"));
    txtFileSizeLimit->setMaximumWidth(80);
    cboFileSize = new QComboBox(page);
    cboFileSize->setObjectName(QStringLiteral("cboFileSize"));
    for (const SizePreset& p : SizePresets())
        cboFileSize->addItem(p.caption, p.megabytes);
    cboFileSize->setCurrentIndex(-1);

    g->addWidget(ptnAllFile, 0, 0, 1, 5);
    g->addWidget(ptnConvertByTime, 1, 0, 1, 5);
    g->addWidget(lblStartAfter, 2, 1);
    g->addWidget(dtStartAfter, 2, 2);
    g->addWidget(cmdGoTSoStart, 2, 3);
    g->addWidget(lblUntil, 3, 1);
    g->addWidget(dtUntil, 3, 2);
    g->addWidget(cmdGoToEnd, 3, 3);
    g->addWidget(ptnConvertBySize, 4, 0, 1, 5);
    g->addWidget(lblFileSizeLimit, 5, 1);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(txtFileSizeLimit);
    sizeRow->addWidget(cboFileSize);
    sizeRow->addStretch(1);
    g->addLayout(sizeRow, 5, 2, 1, 3);
    g->setRowStretch(6, 1);

    for (QRadioButton* b : {ptnAllFile, ptnConvertByTime, ptnConvertBySize})
        connect(b, &QRadioButton::clicked, this, &frmItemProperties::choiceMade);
    connect(cmdGoTSoStart, &QPushButton::clicked, this, [this] { dtStartAfter->setTime(QTime(0, 0)); });
    connect(cmdGoToEnd, &QPushButton::clicked, this, [this] {
        // Until is moved to the total time only when that total is under a day.
        const QTime total = totalTime();
        if (total.isValid()) dtUntil->setTime(total);
    });
    // activated fires only on a user's pick. The chosen preset's megabytes are copied into the
    // text box, which does not emit textEdited, so edited is called directly.
    connect(cboFileSize, &QComboBox::activated, this, [this](int i) {
        txtFileSizeLimit->setText(QString::number(cboFileSize->itemData(i).toInt()));
        edited();
    });
    // timeChanged also fires when code sets the time. During loadRow, m_loading keeps those
    // changes from enabling Apply.
    connect(dtStartAfter, &QTimeEdit::timeChanged, this, &frmItemProperties::edited);
    connect(dtUntil, &QTimeEdit::timeChanged, this, &frmItemProperties::edited);
    connect(txtFileSizeLimit, &QLineEdit::textEdited, this, &frmItemProperties::edited);
    const int tab = cTabControl1->addTab(page, ListsMenuImage(23), QStringLiteral("Range To Convert"));
    cTabControl1->tabBar()->setTabData(tab, QStringLiteral("Range"));
}

void frmItemProperties::buildTagsTab() {
    auto* page = new QWidget(cTabControl1);
    page->setObjectName(QStringLiteral("TabIDvTags"));
    auto* g = new QGridLayout(page);
    auto box = [&](int row, const QString& caption, const QString& name) {
        g->addWidget(new QLabel(caption, page), row, 0);
        auto* t = new QLineEdit(page);
        t->setObjectName(name);
        // The filter lets a click in a tag field count as a choice. See eventFilter.
        t->installEventFilter(this);
        connect(t, &QLineEdit::textEdited, this, &frmItemProperties::edited);
        g->addWidget(t, row, 1);
        return t;
    };
    txtIDvTitle = box(0, QStringLiteral("Tag Title:"), QStringLiteral("txtIDvTitle"));
    txtIDvAuthor = box(1, QStringLiteral("Tag Author:"), QStringLiteral("txtIDvAuthor"));
    txtIDvComment = box(2, QStringLiteral("Tag Comment:"), QStringLiteral("txtIDvComment"));
    g->setRowStretch(3, 1);
    const int tab = cTabControl1->addTab(page, ListsMenuImage(14), QStringLiteral("IDv Tags"));
    cTabControl1->tabBar()->setTabData(tab, QStringLiteral("IDv Tags"));
}

bool frmItemProperties::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == txtIDvTitle || watched == txtIDvAuthor || watched == txtIDvComment))
        choiceMade();
    return QDialog::eventFilter(watched, event);
}

void frmItemProperties::SelectTab(const QString& key) {
    // Every tab whose key matches is made current. An unknown key leaves the current tab
    // unchanged.
    for (int i = 0; i < cTabControl1->count(); ++i)
        if (cTabControl1->tabBar()->tabData(i).toString() == key) cTabControl1->setCurrentIndex(i);
}

QString frmItemProperties::CurrentTab() const {
    return cTabControl1->tabBar()->tabData(cTabControl1->currentIndex()).toString();
}

void frmItemProperties::loadRow(int row, bool moving) {
    // An out-of-range row changes nothing, not even the remembered item. With moving true, the
    // grid's current row follows the dialog.
    if (row < 1 || row > m_grid->RowCount()) return;
    if (moving) m_grid->SetCurrentRow(row);
    setWindowTitle(m_grid->CellText(row, ColumnKey::File));
    lItem = row;
    m_id = m_list->idAt(row - 1);
    // setRangeEnabledStates runs before GetRangeOptions, and GetRangeOptions calls choiceMade only
    // for options it newly turns on. m_loading keeps all of this from enabling Apply.
    m_loading = true;
    GetFileInfo();
    SetIDvTags();
    setRangeEnabledStates();
    GetRangeOptions();
    m_loading = false;
    cmdNext->setEnabled(row < m_grid->RowCount());
    cmdBack->setEnabled(row > 1);
}

QTime frmItemProperties::totalTime() const {
    // An empty or unparsable label, or one of a day or more, gives an invalid time.
    return timeOfDay(TimeTextToSeconds(lblTotalTime->text()));
}

void frmItemProperties::setPickerTime(QTimeEdit* picker, int s) {
    // A time of a day or more cannot be shown: the picker keeps what it had.
    const QTime t = timeOfDay(s);
    if (t.isValid()) picker->setTime(t);
}

void frmItemProperties::GetFileInfo() {
    const ItemRecord& r = m_grid->Row(lItem);
    // Names longer than 40 characters are cut to 40 and followed by "...".
    lblFileName->setText(r.ItemName.size() > 40 ? r.ItemName.left(40) + QStringLiteral("...") : r.ItemName);
    lblTotalTime->setText(r.Time);
    lblVideoCodec->setText(r.VidCodec);
    lblVideoResolution->setText(r.VidResolution);
    lblVideoFPS->setText(r.VidFPS);
    lblBitrate->setText(r.VidBitrate);
    lblAudioCodec->setText(r.AudCodec);
    lblAudioSample->setText(r.AudSamples);
    lblAudioBitrate->setText(r.AudBitrate);
    // Only "2" is shown as STEREO. Any other value, empty included, shows MONO.
    lblAudioChannels->setText(r.AudChannels == QLatin1String("2") ? QStringLiteral("STEREO")
                                                                  : QStringLiteral("MONO"));
    // Neither picker goes past the total time (a total of a day or more sets no bound).
    const QTime total = totalTime();
    // Without a valid total, the pickers are bounded at 23:59:59. The bounds are set before the
    // times, so the new times fall within the new bounds.
    const QTime bound = total.isValid() ? total : QTime(23, 59, 59);
    dtStartAfter->setMaximumTime(bound);
    dtUntil->setMaximumTime(bound);
    dtStartAfter->setTime(QTime(0, 0));
    setPickerTime(dtUntil, TimeTextToSeconds(r.Time));
}

void frmItemProperties::SetIDvTags() {
    const ItemRecord& r = m_grid->Row(lItem);
    txtIDvTitle->setText(r.TagTitle);
    txtIDvAuthor->setText(r.TagAuth);
    txtIDvComment->setText(r.TagComment);
}

void frmItemProperties::GetRangeOptions() {
    const ItemRecord& r = m_grid->Row(lItem);
    auto turnOn = [this](QRadioButton* b) {
        const bool wasOff = !b->isChecked();
        b->setChecked(true);
        if (wasOff) choiceMade();
    };
    // The three checks run in order and each can override the one before. A record with both a
    // start and a size limit ends with By size checked.
    if (r.RangeAll == QLatin1String("1")) turnOn(ptnAllFile);
    if (!r.RangeStart.isEmpty()) {
        turnOn(ptnConvertByTime);
        // The start is rounded to whole seconds, and Until is the start plus the rounded length. A
        // start that comes back as 90 s with a length of 30 s asks for 120 s (00:02:00). A sum of
        // a day or more leaves Until as it was.
        const int start = TimeTextToSeconds(SecondsAsTimeString(qRound(LeadingNumber(r.RangeStart))));
        setPickerTime(dtStartAfter, start);
        setPickerTime(dtUntil, start + qRound(LeadingNumber(r.RangeLen)));
    }
    // The size box shows this item's limit, or nothing: never the one of the item before.
    txtFileSizeLimit->setText(r.RangeMB);
    cboFileSize->setCurrentIndex(-1);
    if (!r.RangeMB.isEmpty()) turnOn(ptnConvertBySize);
}

void frmItemProperties::setRangeEnabledStates() {
    // The time controls are enabled only with By time checked, and the size controls only with By
    // size checked.
    const bool byTime = ptnConvertByTime->isChecked();
    const bool bySize = ptnConvertBySize->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{dtStartAfter, dtUntil, cmdGoTSoStart, cmdGoToEnd,
                                                      lblStartAfter, lblUntil})
        w->setEnabled(byTime);
    for (QWidget* w : std::initializer_list<QWidget*>{lblFileSizeLimit, txtFileSizeLimit, cboFileSize})
        w->setEnabled(bySize);
}

void frmItemProperties::choiceMade() {
    setRangeEnabledStates();
    // A row being shown turns its own option on: that is nothing to apply or to ask about.
    if (!m_loading) cmdApply->setEnabled(true);
}

void frmItemProperties::edited() {
    // Any change the user makes can be applied, and is asked about before back and next
    // move on, so that no edit goes unseen.
    if (!m_loading) cmdApply->setEnabled(true);
}

bool frmItemProperties::ApplyChanges() {
    // Returning true for a vanished item lets OK close the dialog, with nothing written.
    const int index = m_list->indexOf(m_id);
    if (index < 0) return true; // the item went meanwhile (another process removed it)
    RangeChoice choice;
    // With Whole file checked, the default RangeChoice goes to ApplyRange.
    if (ptnConvertByTime->isChecked())
        choice = RangeChoice::ByTime(seconds(dtStartAfter->time()), seconds(dtUntil->time()));
    else if (ptnConvertBySize->isChecked())
        choice = RangeChoice::BySize(txtFileSizeLimit->text());
    ItemRecord item = m_list->at(index);
    // Checked before anything is written: a refused entry leaves the item as it was.
    const QString refusal = ApplyRange(item, choice);
    if (!refusal.isEmpty()) {
        MsgBox(refusal);
        return false;
    }
    if (const QString tags =
            ApplyTags(item, txtIDvTitle->text(), txtIDvAuthor->text(), txtIDvComment->text());
        !tags.isEmpty()) {
        MsgBox(tags);
        return false;
    }
    m_list->setRecord(index, item);
    // The save callback is optional, and its result is ignored.
    if (m_save) m_save();
    return true;
}

void frmItemProperties::cmdOK_Click() {
    // OK closes the dialog only when applying succeeded.
    if (ApplyChanges()) accept();
}

void frmItemProperties::cmdApply_Click() {
    // Apply turns itself off only when applying succeeded, so a refused entry can be corrected and
    // applied again.
    if (ApplyChanges()) cmdApply->setEnabled(false);
}

void frmItemProperties::moveBy(int step) {
    // Pending edits are offered for saving. The result of ApplyChanges is not checked, and Apply
    // is turned off either way. Answering no drops the edits, because loadRow then overwrites
    // every control.
    if (cmdApply->isEnabled()) {
        if (Ask(QStringLiteral("Save changes?") + QString(27, QLatin1Char(' ')), PromptButtons::YesNo) ==
            PromptAnswer::Yes) {
            (void)ApplyChanges();
            cmdApply->setEnabled(false);
        }
    }
    // The dialog's row number moves even when loadRow then rejects the row. Back and Next are
    // disabled at the ends, so a click cannot normally go past them.
    l_lGridRowNum += step;
    loadRow(l_lGridRowNum, true);
}

void frmItemProperties::cmdBack_Click() {
    moveBy(-1);
}

void frmItemProperties::cmdNext_Click() {
    moveBy(1);
}

} // namespace rb::gui
