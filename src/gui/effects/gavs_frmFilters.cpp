/*
 * The effect editor builds one stacked page per effect kind, each holding text boxes, radio
 * options or the AudioDub file row, and registers every box, option and page by name in maps that
 * Fields and SetFields read and write. A page is chosen by name through the hidden tree, and each
 * choice sets the title, m_page and the window's size for that page. OK collects the fields, lets
 * effects::CheckFields refuse them, and otherwise hands the line from effects::BuildEffectLine to
 * the builder window. Colour boxes take no typing: a mouse release on one, caught by the dialog's
 * own event filter, opens the colour dialog.
 */
#include "gavs_frmFilters.h"

#include "gavs_frmMain.h"

#include "core/settings/Prompt.h"
#include "core/text/TextHelpers.h"
#include "gui/lists/ListImages.h"
#include "gui/widgets/CommDialog.h"
#include "gui/widgets/NumbersOnlyKeyFilter.h"
#include "gui/widgets/TitleStrip.h"
#include "gui/widgets/WindowHelpers.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace rb::gui {

namespace {

// Decides the key handling addBox gives a box: Text takes any key, Whole the number-only filter,
// Fraction the FractionKeyFilter, and Colour no typing but a click that picks.
enum BoxKind { Text, Whole, Fraction, Colour };

// Between the pages and the window's sides.
constexpr int kPageMargin = 10;

// The key filter of the fractional boxes (amounts, fps): the number keys of the other boxes
// and one decimal point, so that "0.5" and "29.97" can be typed.
class FractionKeyFilter : public QObject {
public:
    // Parented to the box, so the filter is deleted along with it.
    explicit FractionKeyFilter(QLineEdit* box) : QObject(box), m_box(box) {}

protected:
    // Only a key press that would insert printable text is judged; Backspace, Ctrl/Alt/Meta
    // shortcuts and keys with no printable text pass through untouched.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Backspace) return false;
        if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        const QString text = ke->text();
        if (text.isEmpty() || !text.at(0).isPrint()) return false;
        // Judges the text as it would stand after the keystroke replaces any selection. For
        // example, with "2.5" in the box and ".5" selected, kept is "2", so a typed "." is
        // allowed.
        QString kept = m_box->text();
        if (m_box->hasSelectedText()) kept.remove(m_box->selectionStart(), m_box->selectedText().size());
        bool point = kept.contains(QLatin1Char('.'));
        for (const QChar c : text) {
            // point is updated after each character is checked, so a key text carrying two points
            // has its second one refused even when the box holds none.
            const bool ok = IsNumbersOnlyKey(c.unicode()) || (c == QLatin1Char('.') && !point);
            if (c == QLatin1Char('.')) point = true;
            if (!ok) {
                // The tip appears just under the middle of the box. Returning true swallows the
                // whole key event, so no character of it is inserted.
                QToolTip::showText(m_box->mapToGlobal(QPoint(m_box->width() / 2, m_box->height())),
                                   NumbersOnlyKeyFilter::TipText(), m_box);
                return true;
            }
        }
        // Every character passed, so the line edit inserts the text itself.
        return false;
    }

private:
    QLineEdit* m_box;
};

} // namespace

// The builder is the Qt parent, and the dialog deletes itself on close. SetFields runs only after
// buildWindow, because it fills boxes through the name maps that building creates and picks the
// starting page.
gavs_frmFilters::gavs_frmFilters(gavs_frmMain* builder) : QDialog(builder), m_builder(builder) {
    setObjectName(QStringLiteral("gavs_frmFilters"));
    setWindowTitle(QStringLiteral("Effects"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(false);
    buildWindow();
    m_picTitle->applyLook(m_lblTitle);
    SetFields(effects::InitialFields());
}

// The form comes from the "form" property that buildPage sets, so only pages made by buildPage can
// take boxes. The box is keyed by its object name in m_boxes, and a repeated name replaces the
// earlier entry.
QLineEdit* gavs_frmFilters::addBox(QWidget* page, const QString& name, const QString& label, int kind) {
    auto* form = static_cast<QFormLayout*>(page->property("form").value<QObject*>());
    auto* box = new QLineEdit(page);
    box->setObjectName(name);
    if (kind == Whole) NumbersOnlyKeyFilter::Install(box);
    if (kind == Fraction) box->installEventFilter(new FractionKeyFilter(box));
    if (kind == Colour) {
        // Picked, never typed.
        box->setReadOnly(true);
        box->setCursor(Qt::PointingHandCursor);
        // The dialog itself filters the box, so a click reaches eventFilter and then PickColour.
        box->installEventFilter(this);
    }
    form->addRow(label, box);
    m_boxes.insert(name, box);
    return box;
}

// Options share their page as parent, and Qt's auto-exclusive radio buttons then allow one checked
// option per page. Fields relies on this when it reads one option per group.
QRadioButton* gavs_frmFilters::addOption(QWidget* page, const QString& name, const QString& caption) {
    auto* form = static_cast<QFormLayout*>(page->property("form").value<QObject*>());
    auto* option = new QRadioButton(caption, page);
    option->setObjectName(name);
    form->addRow(option);
    m_options.insert(name, option);
    return option;
}

// Builds a page with a bold heading, a wrapped description and an empty form. The stretch keeps
// the fields at the top. The page is stored under `name`, which must equal the tree node's text
// for treeNodeClick to find it.
QWidget* gavs_frmFilters::buildPage(const QString& name, const QString& heading, const QString& description) {
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("fra") + name);
    auto* lay = new QVBoxLayout(page);
    auto* head = new QLabel(heading, page);
    head->setObjectName(QStringLiteral("lblHeading") + name);
    QFont f = head->font();
    f.setBold(true);
    head->setFont(f);
    lay->addWidget(head);
    auto* desc = new QLabel(description, page);
    desc->setObjectName(QStringLiteral("lblDescription") + name);
    desc->setWordWrap(true);
    lay->addWidget(desc);
    auto* form = new QFormLayout;
    lay->addLayout(form);
    lay->addStretch(1);
    // The form is attached to the page so that addBox and addOption can find it later from the
    // page alone.
    page->setProperty("form", QVariant::fromValue<QObject*>(form));
    m_pages->addWidget(page);
    m_pageByName.insert(name, page);
    return page;
}

// Lays out the title strip, the hidden kind tree, the stacked pages and the Cancel/OK row. The
// root layout has margin only at the bottom, so the title strip runs edge to edge.
void gavs_frmFilters::buildWindow() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    m_picTitle = new TitleStrip(this);
    m_picTitle->setObjectName(QStringLiteral("picTitle"));
    m_picTitle->setFixedHeight(36);
    auto* strip = new QHBoxLayout(m_picTitle);
    strip->setContentsMargins(10, 2, 10, 2);
    m_lblTitle = new QLabel(m_picTitle);
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont tf = m_lblTitle->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.2);
    m_lblTitle->setFont(tf);
    strip->addWidget(m_lblTitle, 1);
    root->addWidget(m_picTitle);

    // The kind tree stays hidden: pages are chosen through it by name.
    m_cTreeView1 = new QTreeWidget(this);
    m_cTreeView1->setObjectName(QStringLiteral("cTreeView1"));
    m_cTreeView1->setHeaderHidden(true);
    m_cTreeView1->hide();
    // The tree's nodes come from effects::EffectPages. A node whose name has no page built below
    // still sets the title and m_page, but leaves the shown page as it was.
    for (const effects::EffectPage& p : effects::EffectPages()) {
        auto* node = new QTreeWidgetItem(m_cTreeView1, {QString::fromLatin1(p.name)});
        node->setIcon(0, gavs_frmMain::EffectImage(p.icon));
    }

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("picPages"));
    m_pages->setContentsMargins(kPageMargin, 0, kPageMargin, 0);
    root->addWidget(m_pages, 1);

    // The first argument is the lookup name and the second the heading shown. "Borders", for
    // example, is looked up by that name but headed "AddBorders".
    QWidget* p =
        buildPage(QStringLiteral("Rotates"), QStringLiteral("Rotates"),
                  QStringLiteral("Rotates the clip 90 degrees counter-clockwise / 90 degrees clockwise."));
    addOption(p, QStringLiteral("ptnTurnLeft"), QStringLiteral("Turn Left"));
    addOption(p, QStringLiteral("ptnTurnRight"), QStringLiteral("Turn Right"));
    addOption(p, QStringLiteral("ptnTurn180"), QStringLiteral("Turn 180"));

    p = buildPage(QStringLiteral("SubTitle"), QStringLiteral("SubTitle"),
                  QStringLiteral("Adds a single line of anti-aliased text to a range of frames. "));
    addBox(p, QStringLiteral("txtSubTitleText"), QStringLiteral("Text"), Text);
    addBox(p, QStringLiteral("txtSubTitleX"), QStringLiteral("X:"), Whole);
    addBox(p, QStringLiteral("txtSubTitleY"), QStringLiteral("Y:"), Whole);
    addBox(p, QStringLiteral("txtSubTitleFont"), QStringLiteral("Font:"), Text);
    addBox(p, QStringLiteral("txtSubTitleSize"), QStringLiteral("Size:"), Whole);
    addBox(p, QStringLiteral("txtSubTitleColor"), QStringLiteral("Color:"), Colour);
    addBox(p, QStringLiteral("txtSubTitleFirstFrame"), QStringLiteral("First Frame:"), Whole);
    addBox(p, QStringLiteral("txtSubTitleLastFrame"), QStringLiteral("Last Frame:"), Whole);

    // Reverse has no fields: choosing the page alone decides the line.
    buildPage(QStringLiteral("Reverse"), QStringLiteral("Reverse"),
              QStringLiteral("This filter makes a clip play in reverse. "));

    p = buildPage(QStringLiteral("Flip"), QStringLiteral("Flip"),
                  QStringLiteral("Flips the video from left to right/upside-down. "));
    addOption(p, QStringLiteral("ptnFlipHorizontal"), QStringLiteral("Flip Horizontal"));
    addOption(p, QStringLiteral("ptnFlipVertical"), QStringLiteral("Flip Vertical "));

    p = buildPage(
        QStringLiteral("Borders"), QStringLiteral("AddBorders"),
        QStringLiteral("AddBorders adds black (or specified color) borders around the image, with the "
                       "specified widths (in pixels). "));
    // These object names are the keys of EffectFields::text, so renaming a box changes the key the
    // effect rules read.
    addBox(p, QStringLiteral("txtBroderLeft"), QStringLiteral("Left:"), Whole);
    addBox(p, QStringLiteral("txtBroderTop"), QStringLiteral("Top:"), Whole);
    addBox(p, QStringLiteral("txtBroderRight"), QStringLiteral("Right:"), Whole);
    addBox(p, QStringLiteral("txtBroderBottom"), QStringLiteral("Bottom:"), Whole);
    addBox(p, QStringLiteral("txtBroderColor"), QStringLiteral("Color:"), Colour);

    p = buildPage(QStringLiteral("Crop"), QStringLiteral("Crop"),
                  QStringLiteral("Crops excess pixels off of each frame. "));
    addBox(p, QStringLiteral("txtCropLeft"), QStringLiteral("Left:"), Whole);
    addBox(p, QStringLiteral("txtCropTop"), QStringLiteral("Top:"), Whole);
    addBox(p, QStringLiteral("txtCropWidth"), QStringLiteral("Width:"), Whole);
    addBox(p, QStringLiteral("txtCropHeight"), QStringLiteral("Height:"), Whole);

    p = buildPage(
        QStringLiteral("Letterbox"), QStringLiteral("Letterbox"),
        QStringLiteral("Letterbox simply blackens out the top and the bottom and optionally left and right "
                       "side of each frame. "));
    addBox(p, QStringLiteral("txtLetterboxTop"), QStringLiteral("Top:"), Whole);
    addBox(p, QStringLiteral("txtLetterboxBottom"), QStringLiteral("Bottom:"), Whole);
    addBox(p, QStringLiteral("txtLetterboxX1"), QStringLiteral("X1:"), Whole);
    addBox(p, QStringLiteral("txtLetterboxX2"), QStringLiteral("X2:"), Whole);
    addBox(p, QStringLiteral("txtLetterboxColor"), QStringLiteral("Color:"), Colour);

    p = buildPage(QStringLiteral("Blur"), QStringLiteral("Blur"),
                  QStringLiteral("This a simple 3x3-kernel blurring filter"));
    // Fraction boxes accept number keys plus one decimal point; the range in the label is not
    // enforced while typing.
    addBox(p, QStringLiteral("txtBlurAmount"), QStringLiteral("Amount (-1 to 1.58) :"), Fraction);

    p = buildPage(QStringLiteral("Sharpen"), QStringLiteral("Sharpen"),
                  QStringLiteral("This a simple 3x3-kernel sharpening filter"));
    addBox(p, QStringLiteral("txtSharpenAmount"), QStringLiteral("Sharpen Amount (-1.58 to 1):"), Fraction);

    p = buildPage(QStringLiteral("Fade"), QStringLiteral("Fade"),
                  QStringLiteral("Causes the video stream to fade linearly to black at the start or end."));
    addOption(p, QStringLiteral("ptnFadeIn"), QStringLiteral("Fade In"));
    addOption(p, QStringLiteral("ptnFadeOut"), QStringLiteral("Fade Out"));
    addBox(p, QStringLiteral("txtFadeFrames"), QStringLiteral("Frames :"), Whole);
    addBox(p, QStringLiteral("txtFadeColor"), QStringLiteral("Color :"), Colour);
    addBox(p, QStringLiteral("txtFadeFps"), QStringLiteral("Fps:"), Fraction);

    p = buildPage(
        QStringLiteral("AudioDub"), QStringLiteral("Audio Dub"),
        QStringLiteral("AudioDub takes the video stream from the first argument and the audio stream from "
                       "the second argument and combines them."));
    {
        // The AudioDub row is built by hand. Its path box gets no key filter but is still
        // registered in m_boxes so that Fields carries it. The check box sits outside the maps and
        // is read on its own.
        auto* form = static_cast<QFormLayout*>(p->property("form").value<QObject*>());
        form->addRow(new QLabel(QStringLiteral("WAV file (standard PCM format)"), p));
        auto* row = new QHBoxLayout;
        auto* path = new QLineEdit(p);
        path->setObjectName(QStringLiteral("txtAudioDubWavFile"));
        m_boxes.insert(path->objectName(), path);
        row->addWidget(path, 1);
        auto* browse = new QPushButton(QStringLiteral("..."), p);
        browse->setObjectName(QStringLiteral("cmdAudioDubWavFile"));
        browse->setToolTip(QStringLiteral("Select WAV file destination."));
        browse->setMaximumWidth(32);
        connect(browse, &QPushButton::clicked, this, &gavs_frmFilters::cmdWavFile_Click);
        row->addWidget(browse);
        form->addRow(row);
        m_chkAudioDubEx = new QCheckBox(QStringLiteral("AudioDubEx"), p);
        m_chkAudioDubEx->setObjectName(QStringLiteral("chkAudioDubEx"));
        form->addRow(m_chkAudioDubEx);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 10, 0);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cancel, &QPushButton::clicked, this, &gavs_frmFilters::cmdCancel_Click);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &gavs_frmFilters::cmdOK_Click);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    root->addLayout(buttons);
    // Runs once before any page is chosen, sizing the window to the stack's current page, which is
    // the first one added.
    fitToPage();
}

void gavs_frmFilters::fitToPage() {
    // Only the page shown counts toward the window's size: a page of two options makes a
    // small window, the subtitle's eight boxes a tall one.
    for (int i = 0; i < m_pages->count(); ++i) {
        QWidget* page = m_pages->widget(i);
        const QSizePolicy::Policy p =
            page == m_pages->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        page->setSizePolicy(p, p);
    }
    // Clears the fixed height left by the previous page, so the layout measures the new page
    // afresh.
    m_pages->setMinimumHeight(0);
    m_pages->setMaximumHeight(QWIDGETSIZE_MAX);
    QLayout* lay = layout();
    lay->invalidate();
    // Every page reads at the same width, wide enough for its description in a few lines;
    // the height is what the page needs at that width. The stack would ask every page for
    // its height, so the page shown is asked alone.
    const int width = qMax(fontMetrics().averageCharWidth() * 56, lay->totalMinimumSize().width());
    if (QWidget* page = m_pages->currentWidget()) {
        // The stack's contents margins take kPageMargin on each side, so the page itself gets the
        // width minus both margins.
        const int pageWidth = width - 2 * kPageMargin;
        m_pages->setFixedHeight(page->hasHeightForWidth() ? page->heightForWidth(pageWidth)
                                                          : page->sizeHint().height());
    }
    lay->invalidate();
    const int height =
        lay->hasHeightForWidth() ? lay->totalHeightForWidth(width) : lay->totalSizeHint().height();
    // The window is fixed in size and never shorter than the layout's minimum height.
    setFixedSize(width, qMax(height, lay->totalMinimumSize().height()));
}

// A null node is ignored. m_page takes the node's text even when no page of that name exists.
void gavs_frmFilters::treeNodeClick(QTreeWidgetItem* node) {
    if (!node) return;
    const QString name = node->text(0);
    m_lblTitle->setText(name);
    if (QWidget* page = m_pageByName.value(name)) m_pages->setCurrentWidget(page);
    m_cTreeView1->setCurrentItem(node);
    m_page = name;
    fitToPage();
}

// Needs an exact match with a tree node. An unknown name changes nothing, including m_page.
void gavs_frmFilters::ShowPage(const QString& page) {
    const auto found = m_cTreeView1->findItems(page, Qt::MatchExactly);
    if (!found.isEmpty()) treeNodeClick(found.first());
}

// Records every box's text under its name. For each of the three option pages, the checked
// option's name is stored under the page's name; a page with none checked gets no entry.
effects::EffectFields gavs_frmFilters::Fields() const {
    effects::EffectFields f;
    f.page = m_page;
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it)
        f.text.insert(it.key(), it.value()->text());
    for (const char* group : {"Rotates", "Flip", "Fade"})
        for (auto it = m_options.begin(); it != m_options.end(); ++it)
            if (it.value()->isChecked() &&
                it.value()->parentWidget() == m_pageByName.value(QLatin1String(group)))
                f.option.insert(QLatin1String(group), it.key());
    // The check box is read whatever page is shown.
    f.audioDubEx = m_chkAudioDubEx->isChecked();
    return f;
}

// Keys with no matching box or option are ignored. Options are only ever checked, and
// auto-exclusivity unchecks the rest of their page. The page is shown last, and only when one is
// named.
void gavs_frmFilters::SetFields(const effects::EffectFields& f) {
    for (auto it = f.text.begin(); it != f.text.end(); ++it)
        if (QLineEdit* b = m_boxes.value(it.key())) b->setText(it.value());
    for (auto it = f.option.begin(); it != f.option.end(); ++it)
        if (QRadioButton* o = m_options.value(it.value())) o->setChecked(true);
    m_chkAudioDubEx->setChecked(f.audioDubEx);
    if (!f.page.isEmpty()) ShowPage(f.page);
}

// Works on a copy of the current fields, so the line overwrites only what it names. A refused line
// returns before SetFields, leaving the editor unchanged. The builder's AudioDubEx flag counts as
// false once the builder is gone.
void gavs_frmFilters::SetFunction(const QString& sFunValue) {
    effects::EffectFields f = Fields();
    if (!effects::SetFunction(sFunValue, &f, m_builder && m_builder->g_bAudioDubEx)) return;
    SetFields(f);
}

// On a refusal the dialog stays open. On the SubTitle page, focus goes to the text box when the
// text is empty or holds a double quote, and to the font box otherwise.
void gavs_frmFilters::cmdOK_Click() {
    const effects::EffectFields f = Fields();
    const QString refusal = effects::CheckFields(f);
    if (!refusal.isEmpty()) {
        MsgBox(refusal);
        if (m_page == QLatin1String("SubTitle")) {
            QLineEdit* focus =
                f.text.value(QStringLiteral("txtSubTitleText")).isEmpty() ||
                        f.text.value(QStringLiteral("txtSubTitleText")).contains(QLatin1Char('"'))
                    ? box(QStringLiteral("txtSubTitleText"))
                    : box(QStringLiteral("txtSubTitleFont"));
            focus->setFocus();
        }
        return;
    }
    const QString line = effects::BuildEffectLine(f);
    // The builder keeps the AudioDubEx choice only from an accepted AudioDub line.
    if (m_page == QLatin1String("AudioDub") && m_builder) m_builder->g_bAudioDubEx = f.audioDubEx;
    // Once the builder has been destroyed, the QPointer is null: no line is applied, yet the
    // dialog still accepts.
    if (m_builder) m_builder->ApplyEffectLine(line, effects::PageIcon(m_page), g_bEdit);
    accept();
}

void gavs_frmFilters::cmdCancel_Click() {
    reject();
}

// Fills the shared request that ShowOpenDialog reads. Only the first chosen name is used; a cancel
// or an empty choice leaves the path box as it was.
void gavs_frmFilters::cmdWavFile_Click() {
    DialogRequest& req = Request();
    req.title = QStringLiteral("Add WAV file");
    req.filter = {{QStringLiteral("Audio Wav File (*.wav)"), QStringLiteral("*.wav")}};
    req.defaultExt = QStringLiteral("wav");
    const DialogResult r = ShowOpenDialog(this, true);
    if (r.cancelled || r.names.isEmpty()) return;
    box(QStringLiteral("txtAudioDubWavFile"))->setText(JoinPath(r.folder, r.names.first()));
}

void gavs_frmFilters::PickColour(QLineEdit* target) {
    // A negative value means no colour was chosen.
    const qint64 value = ShowColorDialog(this, true);
    if (value < 0) return;
    TakeColour(target, value);
}

// Paints the box in the colour and writes its number. For example, red 255, green 128, blue 0
// gives 255×65536 + 128×256 + 0 = 16744448.
void gavs_frmFilters::TakeColour(QLineEdit* target, qint64 value) {
    const QColor c = ColorFromValue(value);
    SetBackColour(target, c);
    target->setAutoFillBackground(true);
    QPalette pal = target->palette();
    pal.setColor(QPalette::Base, c);
    target->setPalette(pal);
    // The script writes colours as red x 65536 + green x 256 + blue.
    target->setText(QString::number(qint64(c.red()) * 65536 + c.green() * 256 + c.blue()));
}

// Only read-only line edits are colour boxes, so only they open the picker. The base filter's
// result is still returned, so the release continues as usual.
bool gavs_frmFilters::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease)
        if (auto* b = qobject_cast<QLineEdit*>(watched); b && b->isReadOnly()) PickColour(b);
    return QDialog::eventFilter(watched, event);
}

} // namespace rb::gui
