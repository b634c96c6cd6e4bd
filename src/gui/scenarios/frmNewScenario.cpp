/*
 * Asks for a name in a small modal dialog of fixed size, owned by the converting scenarios editor,
 * and saves the editor's current values under that name with SaveScenAs. The name is checked in
 * order: empty, then already present (ScenExists), then whether the editor can save it. Each
 * failure puts focus back in the name box and keeps the dialog open. Only a save that succeeds
 * accepts the dialog.
 */
#include "frmNewScenario.h"

#include "core/scenarios/mdlScens.h"
#include "core/settings/Prompt.h"
#include "frmConvertProperites.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace rb::gui {

// The editor is both the Qt parent, so this dialog is deleted along with it, and the target of the
// save.
frmNewScenario::frmNewScenario(frmConvertProperites* editor) : QDialog(editor), m_editor(editor) {
    setObjectName(QStringLiteral("frmNewScenario"));
    setWindowTitle(QStringLiteral("New Scenrario"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    auto* lay = new QVBoxLayout(this);
    auto* lbl = new QLabel(QStringLiteral("Scenario Name:"), this);
    lbl->setObjectName(QStringLiteral("lblScenarioName"));
    txtScenarioName = new QLineEdit(this);
    txtScenarioName->setObjectName(QStringLiteral("txtScenarioName"));
    txtScenarioName->setMinimumWidth(300);
    lbl->setBuddy(txtScenarioName);
    lay->addWidget(lbl);
    lay->addWidget(txtScenarioName);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter in the name box is handled by the box itself: it does nothing while the box is empty.
    for (QPushButton* b : {cmdOK, cmdCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        buttons->addWidget(b);
    }
    lay->addLayout(buttons);
    // SetFixedSize fixes the dialog at its layout's size hint, so the user cannot resize it.
    lay->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmNewScenario::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Since neither button is default, Enter reaches only this handler. An empty box is ignored
    // here without the message that OK shows.
    connect(txtScenarioName, &QLineEdit::returnPressed, this, [this] {
        if (!txtScenarioName->text().isEmpty()) cmdOK_Click();
    });
}

void frmNewScenario::cmdOK_Click() {
    const QString name = txtScenarioName->text();
    if (name.isEmpty()) {
        MsgBox(QStringLiteral("Scenario name is empty."));
        txtScenarioName->setFocus();
        return;
    }
    // The duplicate check comes first, so SaveScenAs is only asked to write under a name not
    // already in use.
    if (ScenExists(name)) {
        MsgBox(QStringLiteral("Scenario name is already exists."));
        txtScenarioName->setFocus();
        return;
    }
    // A name that cannot be saved may be changed for another.
    if (!m_editor->SaveScenAs(name)) {
        // SaveScenAs has already told the user why it failed, so the typed name stays in the box
        // to be edited.
        txtScenarioName->setFocus();
        return;
    }
    // Accepting only after the save means a caller that sees Accepted knows the scenario was
    // written and selected in the editor.
    accept();
}

} // namespace rb::gui
