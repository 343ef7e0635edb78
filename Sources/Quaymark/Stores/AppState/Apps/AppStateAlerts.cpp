#include "Stores/AppState/AppState.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Platform/Workspace/ApplicationPresence.hpp"
#include "Support/Widgets/VisibleAlert.hpp"

#include <QMessageBox>
#include <QRectF>

#include <cmath>

namespace quaymark {

int AppStateTabPermissions::runVisibleAlert(QMessageBox& alert)
{
    if (!m_env.applicationPresence)
        m_env.applicationPresence = std::make_shared<platform::InMemoryApplicationPresence>();
    return VisibleAlert::run(alert, *m_env.applicationPresence, m_env.runModalAlert);
}

void AppState::showEmptyTrashFailure()
{
    QMessageBox alert;
    alert.setIcon(QMessageBox::Warning);
    alert.setText(QuaymarkL10n::string(QStringLiteral("trash.error.empty.title"), QStringLiteral("Couldn’t Empty Trash")));
    alert.setInformativeText(QuaymarkDesktopWords::text(QStringLiteral("trash.error.empty.message"),
                                                  QStringLiteral("Finder did not empty Trash. Try again later."),
                                                  QStringLiteral("The Trash could not be emptied. Try again later.")));
    alert.addButton(QuaymarkL10n::string(QStringLiteral("common.ok"), QStringLiteral("OK")), QMessageBox::AcceptRole);
    runVisibleAlert(alert);
}

void AppState::showOpenTrashFailure()
{
    QMessageBox alert;
    alert.setIcon(QMessageBox::Warning);
    alert.setText(QuaymarkL10n::string(QStringLiteral("trash.error.open.title"), QStringLiteral("Couldn’t Open Trash")));
    alert.setInformativeText(QuaymarkDesktopWords::text(QStringLiteral("trash.error.open.message"),
                                                  QStringLiteral("Finder did not open Trash. Try again later."),
                                                  QStringLiteral("{fileManager} did not open the Trash. Try again later.")));
    alert.addButton(QuaymarkL10n::string(QStringLiteral("common.ok"), QStringLiteral("OK")), QMessageBox::AcceptRole);
    runVisibleAlert(alert);
}

void AppState::showVolumeEjectAlert(const MountedVolumeInfo& volume, const std::optional<QString>& blockingApplicationName)
{
    QMessageBox alert;
    alert.setIcon(QMessageBox::Information);
    if (volume.icon && !volume.icon->isNull())
        alert.setIconPixmap(volume.icon->pixmap(64, 64));
    if (blockingApplicationName) {
        alert.setText(QuaymarkL10n::format(QStringLiteral("volume.eject.blocked.title"),
                                           QStringLiteral("The disk “%@” couldn't be ejected because “%@” is using it."),
                                           volume.name, *blockingApplicationName));
        alert.setInformativeText(QuaymarkL10n::string(QStringLiteral("volume.eject.blocked.message"),
                                                      QStringLiteral("Quit that app, then try ejecting the disk again.")));
    } else {
        alert.setText(QuaymarkL10n::format(QStringLiteral("volume.eject.failure.title"),
                                           QStringLiteral("The disk “%@” couldn't be ejected."), volume.name));
        alert.setInformativeText(QuaymarkL10n::string(QStringLiteral("volume.eject.failure.message"),
                                                      QStringLiteral("Quit any apps using the disk, then try ejecting it again.")));
    }
    alert.addButton(QuaymarkL10n::string(QStringLiteral("common.ok"), QStringLiteral("OK")), QMessageBox::AcceptRole);
    runVisibleAlert(alert);
}

bool AppState::isConversationApp(const RunningAppInfo& app)
{
    return BrowserProgramClassification::isConversationApp(app.bundleIdentifier);
}

bool AppState::framesAreClose(const QRectF& a, const QRectF& b, double tolerance)
{
    const QRectF na = a.normalized();
    const QRectF nb = b.normalized();
    // Written so that a NaN anywhere gives false.
    const auto close = [tolerance](double x, double y) { return std::fabs(x - y) <= tolerance; };
    return close(a.x(), b.x()) && close(a.y(), b.y()) && close(na.width(), nb.width()) && close(na.height(), nb.height());
}

} // namespace quaymark
