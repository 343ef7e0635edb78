#pragma once

#include "Services/AppUninstall/AppUninstallService.hpp"

#include <QPointer>

namespace quaymark {

class AppBackgroundActivityService;
class AppTrashHelperClient;

// The uninstaller's helper through the program's Trash helper client and the helper daemon's
// service. Both must outlive the bridge.
class AppUninstallHelperBridge final : public AppUninstallHelper {
public:
    AppUninstallHelperBridge(AppTrashHelperClient& client, AppBackgroundActivityService& service);

    QCoro::Task<AppUninstallHelperResult> trashItem(QString path) override;
    QCoro::Task<bool> askAboutItems(QStringList paths) override;
    QCoro::Task<bool> checkHealth() override;
    bool isEnabled() const override;

private:
    QPointer<AppTrashHelperClient> m_client;
    QPointer<AppBackgroundActivityService> m_service;
};

} // namespace quaymark
