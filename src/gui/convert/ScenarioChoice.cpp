/*
 * Keeps the window's scenario list, its "Set as default" link and the main window's list in step.
 * A change in either list calls showDefaultLink, which compares the window's choice with mainName:
 * the main list's text, or the saved default when there is no main list. setControls must run
 * before setMainList or any other call, since these read the window's list and the link.
 */
#include "ScenarioChoice.h"

#include "core/scenarios/mdlScens.h"
#include "core/settings/AppOptions.h"
#include "gui/scenarios/ScensCombo.h"
#include "gui/scenarios/frmConvertProperites.h"

#include <QApplication>
#include <QComboBox>

namespace rb::gui {

ScenarioChoice::ScenarioChoice(QWidget* window, MissingName missing) : m_window(window), m_missing(missing) {}

void ScenarioChoice::setControls(QComboBox* scens, QWidget* setAsDefault) {
    m_scens = scens;
    m_link = setAsDefault;
    QObject::connect(scens, &QComboBox::currentIndexChanged, m_window, [this](int) { showDefaultLink(); });
}

void ScenarioChoice::setMainList(QComboBox* list) {
    // Cuts every connection from the old main list to the window, so a replaced list no longer
    // moves the link.
    if (m_mainScens) QObject::disconnect(m_mainScens, nullptr, m_window, nullptr);
    m_mainScens = list;
    if (list) QObject::connect(list, &QComboBox::currentTextChanged, m_window, [this] { showDefaultLink(); });
    showDefaultLink();
}

QString ScenarioChoice::mainName() const {
    return m_mainScens ? m_mainScens->currentText() : ReadMainScen();
}

void ScenarioChoice::setAsDefault() {
    const QString name = m_scens->currentText();
    SaveMainScen(name);
    if (m_mainScens) {
        // Exact, case-sensitive match: "Mp4" against "MP4" counts as missing and follows
        // m_missing.
        const int pos = m_mainScens->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (pos >= 0)
            m_mainScens->setCurrentIndex(pos);
        else if (m_missing == MissingName::TypedIn && m_mainScens->isEditable())
            m_mainScens->setEditText(name);
    }
    showDefaultLink();
}

void ScenarioChoice::showDefaultLink() {
    m_link->setEnabled(m_scens->currentText() != mainName());
}

void ScenarioChoice::OpenEditor(QWidget* window, int position) {
    frmConvertProperites* editor = frmConvertProperites::instance();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    editor->openAt(position);
    QApplication::restoreOverrideCursor();
    QWidget* before = editor->parentWidget();
    if (before != window) editor->setParent(window, editor->windowFlags());
    editor->exec();
    // Handed back only while still parented here, so a move made meanwhile by the editor itself is
    // kept.
    if (editor->parentWidget() == window) editor->setParent(before, editor->windowFlags());
}

void ScenarioChoice::edit() {
    OpenEditor(m_window, m_scens->currentIndex());
    const int mainPos = m_mainScens ? m_mainScens->currentIndex() : ListScens().indexOf(ReadMainScen());
    FillScensCombo(m_scens, mainPos);
    setAsDefault();
}

} // namespace rb::gui
