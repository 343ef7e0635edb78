#pragma once

#include "Models/AppLibrary/LaunchpadAppDragPayload.hpp"
#include "Models/Shortcuts/ShortcutDragPayload.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"
#include "Support/RunningAppsList/QuaymarkPasteboardTypes.hpp"

#include <QMimeData>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace quaymark {

// What the program's drags carry: the items dragged out of its views, and their readers. Entries
// are written in the order given; the plain-text form is never read back. Main thread.
namespace QuaymarkDragProvider {

inline const QString quaymarkRunningAppType = QuaymarkPasteboardTypes::runningApp;
inline const QString shortcutDragTextPrefix = ShortcutDragPayload::textPrefix;
// Entries of these extensions (letter case aside) are application bundles: the desktop's own
// entries and the simulated desktop's bundles.
inline const QStringList applicationBundleExtensions{QStringLiteral("desktop"), QStringLiteral("app")};

// Marks an application drag as running (the drawer's hold starts, the session holds the payload)
// and gives the payload's drag text.
QString launchpadAppDragText(const LaunchpadAppDragPayload& payload,
                             QuaymarkDragSession& session = QuaymarkDragSession::shared());

// The drag text under the plain-text type, then under the application type.
std::unique_ptr<QMimeData> appPasteboardItem(const LaunchpadAppDragPayload& payload,
                                             QuaymarkDragSession& session = QuaymarkDragSession::shared());

// The application's id under the running-application type; then, for an application whose bundle
// is a local entry of an application extension, its drag text under the plain-text and the
// application types (an application drag is marked). Any other application marks nothing.
std::unique_ptr<QMimeData> runningAppPasteboardItem(const RunningAppInfo& app,
                                                    QuaymarkDragSession& session = QuaymarkDragSession::shared());

// The payload a running application's drag carries; none when it carries none.
std::optional<LaunchpadAppDragPayload> runningAppPayload(const RunningAppInfo& app);

// "quaymark-shortcut:" and the id under the plain-text type, then the id under the shortcut type.
std::unique_ptr<QMimeData> shortcutPasteboardItem(const QUuid& id);

// The text form: none unless the text starts with "quaymark-app:" and a payload's JSON follows.
std::optional<LaunchpadAppDragPayload> launchpadAppPayload(const QString& text);
// The item form: the application entry only.
std::optional<LaunchpadAppDragPayload> launchpadAppPayload(const QMimeData& data);

// The running-application identifier a payload carries; none without one.
std::optional<QString> runningAppString(const QMimeData& data);
// The shortcut a payload carries; none without one or when it is no UUID.
std::optional<QUuid> shortcutID(const QMimeData& data);

} // namespace QuaymarkDragProvider

} // namespace quaymark
