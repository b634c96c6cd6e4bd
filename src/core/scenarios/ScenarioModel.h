#pragma once
// The current scenario as the editor holds it: list fields can only hold an item of their
// list, and setting one runs its change rule, which may set other fields. The editor window
// binds its controls to a model; the batch tools and the command line read the same values
// without a window.
#include "Scenario.h"

#include <QObject>
#include <QString>

namespace rb {

class ScenarioModel : public QObject {
    Q_OBJECT
public:
    // Starts as the editor does: the controls' design values, then position 0 of every list
    // with its rule.
    explicit ScenarioModel(QObject* parent = nullptr);

    Scenario current() const { return m_s; }
    QString value(const QString& element) const { return m_s.value(element); }

    // Selects the item whose text equals `text` exactly and runs the field's rule. Returns
    // false, changing nothing, when the element is not a list field or the text no item.
    bool setListItem(const QString& element, const QString& text);
    // The same by position (0 = first item).
    bool setListPosition(const QString& element, int position);
    // Position of the selected item (0 = first); -1 for an element that is no list field.
    int listPosition(const QString& element) const;
    // The position the conversion control takes: the list position + 1.
    int controlPosition(const QString& element) const { return listPosition(element) + 1; }

    // Number fields take any text as typed (pasted text is not filtered); no rule runs.
    bool setNumberText(const QString& element, const QString& text);
    // The "Manual" check: shows the X and Y boxes over the resolution list.
    void setManualRes(bool on);
    bool manualRes() const { return m_s.ManualRes == QLatin1String("1"); }

    // Sets a field from a stored text the way loading a scenario file does: a list field
    // only when the text is an item (then its rule runs), a number field verbatim, the
    // check only for "0" or "1" as a number. Returns whether the field was set.
    bool setStoredValue(const QString& element, const QString& text);
    // All 24 fields from a record, in file order, each as setStoredValue does.
    void setScenario(const Scenario& s);

    // The rules of the sample, video rate and audio rate lists run again, so the number
    // fields they derive show the presets of the selected items.
    void rerunPresetRules();

    // Enabled state of the controls that depend on the codecs.
    bool videoDetailsEnabled() const { return m_videoEnabled; }
    bool audioDetailsEnabled() const { return m_audioEnabled; }
    bool audioProfileEnabled() const { return m_profileEnabled; }

    // The destination formats that carry no video stream by themselves.
    static bool IsAudioOnlyDestination(const QString& convertTo);

signals:
    // A field's text changed (by a setter or by a rule).
    void fieldChanged(const QString& element);
    // One of the enabled flags changed.
    void enabledChanged();

private:
    void put(QString Scenario::*member, const QString& element, const QString& text);
    void runRule(const QString& element);
    void setEnabled(bool video, bool audio, bool profile);

    Scenario m_s;
    bool m_videoEnabled = true;
    bool m_audioEnabled = true;
    bool m_profileEnabled = false;
};

} // namespace rb
