#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QMessageBox;
class QWidget;

namespace quaymark {

// The drawer's alerts: their texts and buttons, and a modeless message box that shows one.
struct FinderDrawerConfirmation {
    enum class Role { cancel, destructive };
    struct Button {
        QString text;
        Role role = Role::cancel;
        std::function<void()> action;
    };

    QString title;
    QString message;
    QList<Button> buttons;

    // Asks before resetting the folders to the sidebar's.
    static FinderDrawerConfirmation reset(std::function<void()> resetToDefault);
    static FinderDrawerConfirmation reorderHint();
    // A recent folder that could not be opened; none: the standard message.
    static FinderDrawerConfirmation recentFolderUnavailable(const std::optional<QString>& message);
    // Asks before removing a folder; cancel clears the pending folder.
    static FinderDrawerConfirmation removeFolder(std::function<void()> confirmDelete, std::function<void()> cancel);

    // A window-modal box over `parent`; a button runs its action, then `dismissed` runs.
    QMessageBox* present(QWidget* parent, std::function<void()> dismissed) const;
};

} // namespace quaymark
