#pragma once

#include "Models/Browsers/BrowserTabQuickLinkPolicy.hpp"
#include "Models/Apps/RunningAppInfo.hpp"

#include <QIcon>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class BrowserTabActions;
class ChromeTabExternalBrowserOpener;

// One way the desktop offers to pass a web address on.
struct BrowserTabSharingService {
    QString title;
    QIcon image;
    std::function<void(const QList<QUrl>&)> perform;
};

// What the tab menus act through: the central state's tab operations and the desktop's
// clipboard, sharing, other browsers and beep. Shared by a menu and all its submenus.
struct BrowserTabMenuEnvironment {
    BrowserTabActions* actions = nullptr;
    // The applications that open web pages; none lists no other browser.
    std::shared_ptr<const ChromeTabExternalBrowserOpener> externalBrowsers;
    // The sharing services offered for these addresses, in order.
    std::function<QList<BrowserTabSharingService>(const QList<QUrl>&)> sharingServices;
    // Stores a tab's icon as a new quick link's icon; empty: quick links get no icon.
    BrowserTabQuickLinkPolicy::IconImport importQuickLinkIcon;
    // Replaces the clipboard's content by plain text.
    std::function<void(const QString&)> copyText;
    std::function<void()> beep;
    // The browser application the generic tabs belong to, when known.
    std::optional<RunningAppInfo> sourceApplication;

    // The beep hook, else the desktop's beep.
    void soundBeep() const;

    // Copies with empty hooks filled by the desktop's: the clipboard, the beep, and "Copy Link".
    static std::shared_ptr<const BrowserTabMenuEnvironment> withDesktopDefaults(BrowserTabMenuEnvironment environment);
};

} // namespace quaymark
