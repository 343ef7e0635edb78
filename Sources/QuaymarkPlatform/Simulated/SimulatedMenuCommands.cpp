#include "Simulated/SimulatedDesktop.hpp"

#include "Platform/KeyEvents.hpp"

namespace quaymark::platform {

namespace {
const QString kNewWindow = QStringLiteral("newWindow");

// Modifier bits of a menu item's key equivalent, as accessibility reports them: Command is implied
// unless the "no Command" bit is set.
constexpr int menuShift = 1;
constexpr int menuOption = 2;
constexpr int menuControl = 4;
constexpr int menuNoCommand = 8;

int menuModifiers(quint64 flags)
{
    const auto has = [flags](KeyModifier modifier) { return (flags & quint64(modifier)) != 0; };
    int modifiers = 0;
    if (has(KeyModifier::Shift))
        modifiers |= menuShift;
    if (has(KeyModifier::Option))
        modifiers |= menuOption;
    if (has(KeyModifier::Control))
        modifiers |= menuControl;
    if (!has(KeyModifier::Command))
        modifiers |= menuNoCommand;
    return modifiers;
}

// The first enabled command, in menu order, whose key equivalent is the key with those modifiers.
const SimulatedMenuItem* keyEquivalentItem(const QList<SimulatedMenuItem>& items, quint16 virtualKey, int modifiers)
{
    for (const auto& item : items) {
        if (!item.isEnabled)
            continue;
        if (!item.items.isEmpty()) {
            if (const auto* found = keyEquivalentItem(item.items, virtualKey, modifiers))
                return found;
            continue;
        }
        if (item.virtualKey && *item.virtualKey == virtualKey && item.keyModifiers == modifiers)
            return &item;
    }
    return nullptr;
}

QString freeTabID(const SimulatedApplication& app)
{
    QSet<QString> taken;
    for (const auto& browserWindow : app.browserWindows) {
        for (const auto& tab : browserWindow.tabs)
            taken.insert(tab.id);
    }
    for (int n = 1;; ++n) {
        const QString id = QStringLiteral("new-tab-%1").arg(n);
        if (!taken.contains(id))
            return id;
    }
}
} // namespace

bool SimulatedDesktop::performMenuCommand(qint32 pid, const QString& command)
{
    const auto guard = lock();
    const auto* app = runningApplication(pid);
    if (!app || command != kNewWindow)
        return false;
    if (app->browserKind != SimulatedBrowserKind::None) {
        SimulatedBrowserWindow browserWindow;
        browserWindow.tabs = {SimulatedTab{freeTabID(*app), QStringLiteral("New Tab"), QString(), false}};
        return openBrowserWindow(pid, std::move(browserWindow), QRectF()).has_value();
    }
    SimulatedWindow window;
    window.ownerPid = pid;
    window.title = app->info.bundleIdentifier == QLatin1String("com.apple.finder") ? QStringLiteral("Recents")
                                                                                    : QStringLiteral("Untitled");
    return openWindow(std::move(window)).has_value();
}

bool SimulatedDesktop::performKeyEquivalent(qint32 pid, quint16 virtualKey, quint64 flags)
{
    const auto guard = lock();
    const auto* app = runningApplication(pid);
    if (!app)
        return false;
    const auto* item = keyEquivalentItem(app->menuBar, virtualKey, menuModifiers(flags));
    if (!item || item->identifier.isEmpty())
        return false;
    const QString command = item->identifier; // the menu may change while the command runs
    return performMenuCommand(pid, command);
}

} // namespace quaymark::platform
