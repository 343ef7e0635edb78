#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"

#include <QDialog>
#include <QList>
#include <QString>

class QListWidget;
class QPushButton;

namespace quaymark {

// The window-modal chooser of the default player: the installed applications (desktop entries)
// by name and icon, the current choice selected. "Bind" reports the chosen application's path;
// cancelling reports nothing.
class DefaultPlayerChooser final : public QDialog {
    Q_OBJECT
public:
    // `currentPath` is the stored path with "~" expanded (empty: nothing selected).
    DefaultPlayerChooser(const QList<LaunchpadAppInfo>& applications, const QString& currentPath,
                         QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }
    QPushButton* bindButton() const { return m_bind; }
    // The path of the selected application; empty with none.
    QString selectedPath() const;
    // Selects the application at this path; false when the list has none.
    bool selectPath(const QString& path);

Q_SIGNALS:
    void chosen(const QString& path);

private:
    QListWidget* m_list;
    QPushButton* m_bind;
};

} // namespace quaymark
