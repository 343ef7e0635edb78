#include "Views/TabHistory/BrowserHistoryMenuAlert.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Platform/Workspace/ApplicationPresence.hpp"
#include "Support/Widgets/VisibleAlert.hpp"

#include <QMessageBox>

namespace quaymark::BrowserHistoryMenuAlert {

void show(const QString& title, const QString& message, const std::function<int(QMessageBox&)>& runner)
{
    QMessageBox alert;
    alert.setIcon(QMessageBox::Information);
    alert.setText(title);
    alert.setInformativeText(message);
    alert.addButton(QuaymarkL10n::string(QStringLiteral("common.gotIt"), QStringLiteral("Got It")), QMessageBox::AcceptRole);
    if (runner) {
        runner(alert);
        return;
    }
    static platform::InMemoryApplicationPresence presence;
    VisibleAlert::run(alert, presence);
}

} // namespace quaymark::BrowserHistoryMenuAlert
