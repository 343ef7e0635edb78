#pragma once

#include "Models/AppUninstall/AppUninstallTarget.hpp"

#include <QImage>
#include <QRectF>

#include <functional>
#include <optional>

namespace quaymark {

// The uninstaller's window, opened over the drawer once its permissions are granted. The
// uninstaller is a program part of its own; until it stands, nothing implements this and the drawer
// offers the item without acting on it.
class AppUninstallWindowOpening {
public:
    virtual ~AppUninstallWindowOpening() = default;
    // Opens (or brings forward) the window of the target; onFinish runs after the uninstall.
    virtual void open(const AppUninstallTarget& target, const QImage& appIcon, const QRectF& drawerFrame,
                      std::function<void()> onFinish) = 0;
};

namespace AppUninstallService {

// The system's own applications, which cannot be uninstalled: "/System/Applications" and what lies
// under it or under "/System/Library/", and a desktop entry whose file id the desktop cannot do
// without.
bool isSystemApplication(const QUrl& appURL);

} // namespace AppUninstallService

} // namespace quaymark
