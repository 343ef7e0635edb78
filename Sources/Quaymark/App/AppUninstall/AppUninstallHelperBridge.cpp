#include "App/AppUninstall/AppUninstallHelperBridge.hpp"

#include "Services/AppUninstall/Helper/AppBackgroundActivityService.hpp"
#include "Services/AppUninstall/Helper/AppTrashHelperClient.hpp"

namespace quaymark {

AppUninstallHelperBridge::AppUninstallHelperBridge(AppTrashHelperClient& client, AppBackgroundActivityService& service)
    : m_client(&client), m_service(&service)
{
}

QCoro::Task<AppUninstallHelperResult> AppUninstallHelperBridge::trashItem(QString path)
{
    AppUninstallHelperResult answer;
    answer.isConnectionFailure = true;
    if (!m_client)
        co_return answer;
    const AppTrashHelperClientResult result = co_await m_client->trashItem(std::move(path));
    answer.success = result.success;
    answer.destinationPath = result.destinationPath;
    answer.errorCode = int(result.errorCode);
    answer.message = result.message;
    answer.didTimeOut = result.didTimeOut;
    answer.isConnectionFailure = result.isConnectionFailure;
    co_return answer;
}

QCoro::Task<bool> AppUninstallHelperBridge::askAboutItems(QStringList paths)
{
    if (!m_client)
        co_return false;
    co_return co_await m_client->askAboutItems(std::move(paths));
}

QCoro::Task<bool> AppUninstallHelperBridge::checkHealth()
{
    if (!m_service)
        co_return false;
    co_return co_await m_service->checkHealth();
}

bool AppUninstallHelperBridge::isEnabled() const
{
    return m_service && m_service->isEnabled();
}

} // namespace quaymark
