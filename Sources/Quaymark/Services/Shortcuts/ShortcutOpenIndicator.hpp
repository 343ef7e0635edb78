#pragma once

#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"
#include "Shortcuts/ShortcutItem.hpp"

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

namespace quaymark {

// Whether a shortcut's target is open now: computed once per update of the widget and shared by
// all its buttons as sets.
struct ShortcutOpenIndicator {
    // Hosts of the open browser tabs, lower-cased, without a leading "www.".
    QSet<QString> openHosts;
    // Standardised paths of the bundles of running applications.
    QSet<QString> runningAppPaths;
    // The shortcut whose drawer is showing.
    std::optional<QUuid> openToolID;
    // The open files and folders, as keys of `openItemKey`.
    QSet<QString> openPaths;
    // The key of a local file URL in `openPaths`; empty: its standardised path.
    std::function<QString(const QUrl&)> openItemKey;
    // The application that handles a link shortcut; empty: none.
    std::function<std::optional<QUrl>(const ShortcutItem&)> handlerAppURL;

    // In this order: a web shortcut whose host is open (or a subdomain of it), the shortcut whose
    // drawer shows, an open local target, a running handler application.
    bool isOpen(const ShortcutItem& shortcut) const;

    // The shortcut's web host: a url-kind value that is a web address with a host, lower-cased,
    // one leading "www." removed.
    static std::optional<QString> shortcutHost(const ShortcutItem& shortcut);
    // Some shortcut has a web host (only then are the tabs listed).
    static bool hasWebShortcut(const QList<ShortcutItem>& shortcuts);
    static QSet<QString> hostsOf(const QList<BrowserTabPreviewTarget>& tabs);
    // Some open host equals the shortcut's host or ends with "." and it.
    static bool isWebOpen(const ShortcutItem& shortcut, const QSet<QString>& openHosts);
};

} // namespace quaymark
