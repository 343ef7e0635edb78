#include "Views/Finder/FinderDrawerOpenFailureAlert.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QFileInfo>
#include <QMessageBox>

namespace quaymark::FinderDrawerOpenFailureAlert {

QMessageBox* show(const QUrl& item)
{
    // A name for display only.
    const QString name = item.isLocalFile() ? QFileInfo(item.toLocalFile()).fileName() : item.toDisplayString();
    auto* alert = new QMessageBox(QMessageBox::Warning, QString(),
                                  QuaymarkL10n::format(QStringLiteral("finder.open.failure.title"),
                                                       QStringLiteral("“%@” Couldn't Be Opened"), name));
    alert->setObjectName(QLatin1String(alertName));
    alert->setInformativeText(QuaymarkL10n::string(QStringLiteral("finder.open.failure.message"),
                                                   QStringLiteral("No application for this kind of file could be started. Choose one in Default Apps.")));
    alert->addButton(QMessageBox::Ok);
    QuaymarkWindowStyle::presentAlert(alert);
    return alert;
}

} // namespace quaymark::FinderDrawerOpenFailureAlert
