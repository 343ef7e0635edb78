#include "Views/Finder/FinderDrawerConfirmations.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace quaymark {

namespace {

FinderDrawerConfirmation::Button cancelButton(std::function<void()> action = {})
{
    return {QuaymarkL10n::string("common.cancel", "Cancel"), FinderDrawerConfirmation::Role::cancel, std::move(action)};
}

FinderDrawerConfirmation::Button gotItButton()
{
    return {QuaymarkL10n::string("common.gotIt", "Got It"), FinderDrawerConfirmation::Role::cancel, {}};
}

} // namespace

FinderDrawerConfirmation FinderDrawerConfirmation::reset(std::function<void()> resetToDefault)
{
    return {{},
            QuaymarkDesktopWords::text(QStringLiteral("finder.folders.reset.message"), QStringLiteral("Reset folders to match the Finder sidebar?"),
                                       QStringLiteral("Reset folders to match your bookmarks, or the standard folders if you have none?")),
            {cancelButton(),
             {QuaymarkL10n::string("common.reset", "Reset"), Role::destructive, std::move(resetToDefault)}}};
}

FinderDrawerConfirmation FinderDrawerConfirmation::reorderHint()
{
    return {QuaymarkL10n::string("finder.folders.reorder", "Reorder Folders"),
            QuaymarkL10n::string("finder.folders.reorder.message", "Drag a folder title to change its position."),
            {gotItButton()}};
}

FinderDrawerConfirmation FinderDrawerConfirmation::recentFolderUnavailable(const std::optional<QString>& message)
{
    return {QuaymarkL10n::string("finder.recent.unavailable.title", "Recent Folder Unavailable"),
            message.value_or(QuaymarkL10n::string("finder.recent.unavailable.message",
                                                  "This recent folder can't be opened and was removed from the list.")),
            {gotItButton()}};
}

FinderDrawerConfirmation FinderDrawerConfirmation::removeFolder(std::function<void()> confirmDelete,
                                                                std::function<void()> cancel)
{
    return {{},
            QuaymarkL10n::string("finder.folder.remove.message", "Remove this folder from Quaymark?"),
            {cancelButton(std::move(cancel)),
             {QuaymarkL10n::string("common.delete", "Delete"), Role::destructive, std::move(confirmDelete)}}};
}

QMessageBox* FinderDrawerConfirmation::present(QWidget* parent, std::function<void()> dismissed) const
{
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    if (!title.isEmpty())
        box->setText(title);
    if (title.isEmpty())
        box->setText(message);
    else
        box->setInformativeText(message);
    for (const Button& button : buttons) {
        QAbstractButton* made = box->addButton(
            button.text, button.role == Role::destructive ? QMessageBox::DestructiveRole : QMessageBox::RejectRole);
        QObject::connect(made, &QAbstractButton::clicked, box, [action = button.action, dismissed] {
            if (action)
                action();
            if (dismissed)
                dismissed();
        });
        if (button.role == Role::cancel)
            box->setEscapeButton(made);
    }
    box->setWindowModality(parent ? Qt::WindowModal : Qt::NonModal);
    box->open();
    return box;
}

} // namespace quaymark
