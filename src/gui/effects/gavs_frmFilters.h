#pragma once
// The effect editor: one page per effect kind, whose fields OK turns into an effect line of
// the effects window's list, and an existing line read back into its page (SetFunction). The
// rules of the lines are in core/effects/EffectLine.
#include "core/effects/EffectLine.h"

#include <QDialog>
#include <QMap>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace rb::gui {

class gavs_frmMain;
class TitleStrip;

class gavs_frmFilters : public QDialog {
    Q_OBJECT
public:
    explicit gavs_frmFilters(gavs_frmMain* builder);

    // True: OK changes the effects list's current row; false: it adds a row.
    bool g_bEdit = false;

    // Shows the page of that name ("Rotates", "SubTitle", ...), as the kind tree's node click.
    void ShowPage(const QString& page);
    QString CurrentPage() const { return m_page; }
    // Shows the line's page and fills the fields it names; a line of no known function leaves
    // the editor as it was.
    void SetFunction(const QString& sFunValue);
    // The fields as they stand, and setting them.
    effects::EffectFields Fields() const;
    void SetFields(const effects::EffectFields& f);

    void cmdOK_Click();
    void cmdCancel_Click();
    // "..." of the AudioDub page, and what it does with the chosen file.
    void cmdWavFile_Click();
    // A click on a colour box: the colour dialog, and the chosen colour (red in the low byte).
    void PickColour(QLineEdit* box);
    void TakeColour(QLineEdit* box, qint64 value);

    QLineEdit* box(const QString& name) const { return m_boxes.value(name); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    QWidget* buildPage(const QString& name, const QString& heading, const QString& description);
    QLineEdit* addBox(QWidget* page, const QString& name, const QString& label, int kind);
    QRadioButton* addOption(QWidget* page, const QString& name, const QString& caption);
    void treeNodeClick(QTreeWidgetItem* node);
    // Sizes the window to the page shown.
    void fitToPage();

    QPointer<gavs_frmMain> m_builder;
    TitleStrip* m_picTitle = nullptr;
    QLabel* m_lblTitle = nullptr;
    QTreeWidget* m_cTreeView1 = nullptr;
    QStackedWidget* m_pages = nullptr;
    QMap<QString, QWidget*> m_pageByName;
    QMap<QString, QLineEdit*> m_boxes;
    QMap<QString, QRadioButton*> m_options;
    QCheckBox* m_chkAudioDubEx = nullptr;
    QString m_page;
};

} // namespace rb::gui
