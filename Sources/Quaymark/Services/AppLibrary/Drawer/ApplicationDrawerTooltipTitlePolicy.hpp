#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quaymark {

// The title line of an application's tooltip in the drawer.
namespace ApplicationDrawerTooltipTitlePolicy {

// The name (the given display name, else the application's), followed in parentheses by the
// first Chinese search name (only when Chinese is preferred, the name has no Chinese character and
// the alias does not already hold it) and the alias, two spaces apart.
QString title(const LaunchpadAppInfo& app, const std::optional<QString>& displayName, const std::optional<QString>& alias,
              bool prefersChinese);

// True when the interface language is simplified Chinese.
bool interfacePrefersChinese();

} // namespace ApplicationDrawerTooltipTitlePolicy

enum class ApplicationDrawerTooltipTimeKind { used, installed };

// The time line of an application's tooltip: "Used 3 hours ago", "Installed just now".
namespace ApplicationDrawerTooltipTimeFormatter {

std::optional<QString> text(const std::optional<QDateTime>& since, ApplicationDrawerTooltipTimeKind kind, const QDateTime& now);

} // namespace ApplicationDrawerTooltipTimeFormatter

} // namespace quaymark
