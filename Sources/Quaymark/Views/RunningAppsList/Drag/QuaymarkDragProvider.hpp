#pragma once

#include "Models/Apps/RunningAppInfo.hpp"

#include <QMimeData>
#include <QString>

#include <memory>
#include <optional>

namespace quaymark {

// What the panel's drags carry: the payload types and the items dragged out of the panel.
namespace QuaymarkDragProvider {

// The running-application payload type: the application's identifier as UTF-8 text.
inline const QString quaymarkRunningAppType = QStringLiteral("com.quaymark.running-app");

// The payload of a running application's tile drag.
std::unique_ptr<QMimeData> runningAppPasteboardItem(const RunningAppInfo& app);

// The running-application identifier a payload carries; none without one.
std::optional<QString> runningAppString(const QMimeData& data);

} // namespace QuaymarkDragProvider

} // namespace quaymark
