#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/RunningAppsList/HorizontalAppHoverAction.hpp"

#include <QString>

#include <optional>

namespace quaymark {

// The utility tiles of the dock row whose hover drawer this room builds. Elsewhere a utility tile
// is known by the pseudo application identifier "quaymark.utility." followed by the raw value.
enum class DockUtilityItem { trash };

namespace DockUtility {

inline const QString appIDPrefix = QStringLiteral("quaymark.utility.");

QString rawValue(DockUtilityItem item);
QString appID(DockUtilityItem item);
// The item an identifier names: the prefix, then a raw value exactly (case-sensitive); none else.
std::optional<DockUtilityItem> item(const std::optional<QString>& appID);

// The pseudo application a utility tile hands to the window-preview drawer.
RunningAppInfo pseudoApp(DockUtilityItem item, const QString& name);
// The Trash tile's header action: it asks for the empty-trash confirmation (disabled while the
// Trash is empty).
inline const QString emptyTrashActionID = QStringLiteral("quaymark.utility.trash:empty");
HorizontalAppHoverAction emptyTrashAction(bool hasItems);

} // namespace DockUtility

} // namespace quaymark
