#include "Services/Permissions/Alerts/SystemPermissionAlertService.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace quaymark {

QMessageBox* SystemPermissionAlertService::makeAlert(const QString& message, const QString& primaryButtonTitle, QWidget* parent)
{
    auto* alert = new QMessageBox(parent);
    alert->setIcon(QMessageBox::Information);
    alert->setText(QuaymarkL10n::text(QStringLiteral("systemPermission.title"), QStringLiteral("Permission Required")));
    alert->setInformativeText(message);
    QPushButton* primary = alert->addButton(primaryButtonTitle, QMessageBox::AcceptRole);
    alert->addButton(QuaymarkL10n::text(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), QMessageBox::RejectRole);
    alert->setDefaultButton(primary);
    return alert;
}

QMessageBox* SystemPermissionAlertService::showLoginItemsApproval(QWidget* window, std::function<void()> openLoginItems)
{
    QMessageBox* alert = makeAlert(
        QuaymarkL10n::text(QStringLiteral("systemPermission.loginItems.message"),
                           QStringLiteral("To launch at login, turn on Quaymark under Allow in the Background in System Settings")),
        QuaymarkL10n::text(QStringLiteral("common.goToSettings"), QStringLiteral("Open Settings")), window);
    alert->setAttribute(Qt::WA_DeleteOnClose, true);
    QObject::connect(alert, &QMessageBox::buttonClicked, alert, [alert, open = std::move(openLoginItems)](QAbstractButton* button) {
        if (alert->buttonRole(button) == QMessageBox::AcceptRole && open)
            open();
    });
    // A sheet: modal for its window only, answered later.
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
    return alert;
}

bool SystemPermissionAlertService::isAutomationPermissionError(const QString& text)
{
    // The error number on its own, not inside a longer one ("-17430").
    static const QRegularExpression notPermittedNumber(QStringLiteral("(^|[^0-9])-1743($|[^0-9])"));
    if (notPermittedNumber.match(text).hasMatch())
        return true;
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("not authorized")) || lower.contains(QLatin1String("not permitted")))
        return true;
    return text.contains(QStringLiteral("未获授权")) || text.contains(QStringLiteral("没有权限"));
}

} // namespace quaymark
