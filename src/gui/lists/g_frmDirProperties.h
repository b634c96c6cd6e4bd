#pragma once
// The Items List Properties window: the name of a list (which may be edited, renaming its
// file), what it holds and where its file is.
#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace rb::gui {

class g_frmDirProperties : public QDialog {
    Q_OBJECT
public:
    explicit g_frmDirProperties(QWidget* parent = nullptr);

    // The list shown: its node text and key (the list file's path).
    void SetList(const QString& nodeText, const QString& nodeKey);
    QString NodeKey() const { return m_nodeKey; }

    // Whether OK may rename the list.
    bool bEditFolderName = false;
    // Called after the list file was renamed (or the rename failed: the list is then still
    // known by its new name and path, and the next save makes the file).
    std::function<void(const QString& oldKey, const QString& newPath, const QString& name)> onRenamed;

    QLabel* lblTitle = nullptr;
    QTabWidget* cTabControl1 = nullptr;
    QLineEdit* txtFolderName = nullptr;
    QLabel* lblContain = nullptr;
    QPlainTextEdit* txtPath = nullptr;
    QLabel* lblOpenDestFolder = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    // Opens the folder that holds the list file, offering to make it when it is missing.
    void lblOpenDestFolder_Click();

private:
    QString m_nodeText;
    QString m_nodeKey;
};

} // namespace rb::gui
