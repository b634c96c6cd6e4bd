#pragma once
// Stands between a run and the items and control it drives, passing every call on, and
// keeps count of the items that really converted: started, no error, an output at the end.
// Items skipped at the overwrite question, failed or aborted do not count.
#include "core/convert/ConvertPort.h"

#include <QSet>

namespace rb::gui {

class RunTally : public RunItems, public ConvertPort {
public:
    RunTally(RunItems& items, ConvertPort& control) : m_items(items), m_control(control) {}

    // Forgets the previous run's count.
    void reset();
    int converted() const { return int(m_converted.size()); }

    // RunItems
    void BeginRun() override { m_items.BeginRun(); }
    int ItemCount() const override { return m_items.ItemCount(); }
    QString Cell(int row, const QString& key) const override { return m_items.Cell(row, key); }
    void DrowProgress(int row, const QString& text, bool percent) override;

    // ConvertPort
    void ApplySettings(const ControlSettings& s) override { m_control.ApplySettings(s); }
    int OpenSource(const QString& path) override { return m_control.OpenSource(path); }
    int DurationSeconds() const override { return m_control.DurationSeconds(); }
    void SetSourceFile(const QString& path) override { m_control.SetSourceFile(path); }
    void SetDestinationFile(const QString& path) override { m_control.SetDestinationFile(path); }
    QString DestinationFile() const override { return m_control.DestinationFile(); }
    void SetRange(std::optional<int> start, std::optional<int> length, std::optional<int> sizeMB) override {
        m_control.SetRange(start, length, sizeMB);
    }
    void SetTags(const QString& title, const QString& author, const QString& comment) override {
        m_control.SetTags(title, author, comment);
    }
    void SetReplaceExisting(bool replace) override { m_control.SetReplaceExisting(replace); }
    bool DestinationTaken() const override { return m_control.DestinationTaken(); }
    void Prepare() override { m_control.Prepare(); }
    void Start() override;
    void Abort() override { m_control.Abort(); }

private:
    RunItems& m_items;
    ConvertPort& m_control;
    int m_preparing = 0; // the row the run is preparing or converting
    QSet<int> m_started, m_failed, m_converted;
};

} // namespace rb::gui
