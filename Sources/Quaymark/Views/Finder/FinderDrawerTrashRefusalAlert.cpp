#include "Views/Finder/FinderDrawerTrashRefusalAlert.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/DisplayedFileName.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace quaymark::FinderDrawerTrashRefusalAlert {

QMessageBox* show(const QString& name, const QString& reason, std::function<void()> deleteImmediately)
{
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(),
                                  QuaymarkL10n::format(QStringLiteral("finder.trash.refused.title"),
                                                       QStringLiteral("“%@” Can't Be Moved to the Trash"), displayedFileName(name)));
    // A name is never markup.
    alert->setTextFormat(Qt::PlainText);
    alert->setObjectName(QLatin1String(alertName));
    alert->setInformativeText(reason + QLatin1Char('\n')
                              + QuaymarkL10n::string(QStringLiteral("finder.trash.refused.message"),
                                                     QStringLiteral("Do you want to delete it immediately? This can't be undone.")));
    QPushButton* remove = alert->addButton(
        QuaymarkL10n::string(QStringLiteral("finder.trash.refused.delete"), QStringLiteral("Delete Immediately")),
        QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("deleteImmediately"));
    QPushButton* cancel = alert->addButton(QMessageBox::Cancel);
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    QObject::connect(remove, &QAbstractButton::clicked, alert, [deleteImmediately = std::move(deleteImmediately)] {
        if (deleteImmediately)
            deleteImmediately();
    });
    QuaymarkWindowStyle::presentAlert(alert);
    return alert;
}

QMessageBox* showRenameRefusal(const QString& newName, const QString& reason)
{
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(),
                                  QuaymarkL10n::format(QStringLiteral("finder.rename.refused.title"),
                                                       QStringLiteral("The Name “%@” Can't Be Used"), displayedFileName(newName)));
    alert->setTextFormat(Qt::PlainText);
    alert->setObjectName(QLatin1String(renameAlertName));
    alert->setInformativeText(reason);
    alert->addButton(QMessageBox::Ok);
    QuaymarkWindowStyle::presentAlert(alert);
    return alert;
}

QMessageBox* showDeletionFailure(const QString& name, const QString& reason)
{
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(),
                                  QuaymarkL10n::format(QStringLiteral("finder.delete.failed.title"),
                                                       QStringLiteral("“%@” Couldn't Be Deleted"), displayedFileName(name)));
    alert->setTextFormat(Qt::PlainText);
    alert->setObjectName(QLatin1String(deletionFailureAlertName));
    alert->setInformativeText(reason);
    alert->addButton(QMessageBox::Ok);
    QuaymarkWindowStyle::presentAlert(alert);
    return alert;
}

} // namespace quaymark::FinderDrawerTrashRefusalAlert
