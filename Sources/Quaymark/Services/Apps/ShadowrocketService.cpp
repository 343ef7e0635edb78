#include "Services/Apps/ShadowrocketService.hpp"

#include "Platform/System/NetworkConfigurationTool.hpp"

#include <QRegularExpression>

namespace quaymark {

ShadowrocketService::ShadowrocketService(std::shared_ptr<platform::NetworkConfigurationTool> tool)
    : m_tool(std::move(tool))
{
}

bool ShadowrocketService::listShowsConnected(const QString& connectionList)
{
    // Every line break the platform knows: LF, VT, FF, CR, CR LF, NEL, LS, PS.
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|[\n\v\f\r\u0085\u2028\u2029]"));
    const QStringList lines = connectionList.split(lineBreaks, Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.contains(QLatin1String("(Connected)"))
            && line.contains(vpnServiceName(), Qt::CaseInsensitive)
            && line.contains(clientBundleIdentifier(), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QStringList ShadowrocketService::toggleArguments(bool isConnected)
{
    return {QStringLiteral("--nc"), isConnected ? QStringLiteral("stop") : QStringLiteral("start"), vpnServiceName()};
}

bool ShadowrocketService::isConnected() const
{
    if (!m_tool)
        return false;
    return listShowsConnected(m_tool->run({QStringLiteral("--nc"), QStringLiteral("list")}, toolTimeout));
}

void ShadowrocketService::toggle(bool isConnected) const
{
    if (m_tool)
        m_tool->run(toggleArguments(isConnected), toolTimeout);
}

} // namespace quaymark
