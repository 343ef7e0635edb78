#include "Services/Browsers/BrowserProgramAccessPolicy.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/Browsers/BrowserCapabilityCatalog.hpp"

#include <utility>

namespace quaymark::BrowserProgramAccessPolicy {

std::optional<BrowserProgramKind> kind(const std::optional<QString>& bundleIdentifier, bool isCachedChromiumBrowser)
{
    if (bundleIdentifier) {
        static const std::pair<const char*, BrowserProgramKind> assistants[] = {
            {"com.openai.dived", BrowserProgramKind::dived},
            {"com.anthropic.claudefordesktop", BrowserProgramKind::claude},
            {"com.tencent.workbuddy.mac", BrowserProgramKind::workBuddy},
            {"com.deepseek.dsh", BrowserProgramKind::dsh},
        };
        const QString key = bundleIdentifier->trimmed().toLower();
        for (const auto& [identifier, assistant] : assistants) {
            if (key == QLatin1String(identifier))
                return assistant;
        }
    }
    if (const auto row = BrowserCapabilityCatalog::knownBrowser(bundleIdentifier))
        return row->programKind;
    if (isCachedChromiumBrowser)
        return BrowserProgramKind::otherBrowser;
    return std::nullopt;
}

QString guideTitle(BrowserProgramKind kind)
{
    return isBrowserKind(kind)
               ? QuaymarkL10n::string(QStringLiteral("appMenu.showTabs"), QStringLiteral("Show Tab List"))
               : QuaymarkL10n::string(QStringLiteral("appMenu.showConversations"), QStringLiteral("Show Conversation List"));
}

QList<QuaymarkPermission> permissions(const BrowserProgramDescriptor& descriptor)
{
    if (isConversationKind(descriptor.kind))
        return {QuaymarkPermission::accessibility()};
    QList<QuaymarkPermission> result{QuaymarkPermission::accessibility(), QuaymarkPermission::fullDiskAccess()};
    if (const auto target =
            BrowserCapabilityCatalog::inventoryAutomationTarget(descriptor.bundleIdentifier, descriptor.appName))
        result.append(QuaymarkPermission::automation(target->bundleIdentifier, target->name));
    return result;
}

} // namespace quaymark::BrowserProgramAccessPolicy
