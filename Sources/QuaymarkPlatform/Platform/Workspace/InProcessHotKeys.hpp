#pragma once

#include "Platform/Workspace/HotKeyRegistry.hpp"
#include "Platform/Workspace/HotKeys.hpp"

namespace quaymark::platform {

// The registrar where no system-wide key grab is available (Wayland sessions refuse it, an
// offscreen run has no keyboard): shortcuts fire while one of the program's own windows has the
// keyboard, and tests deliver keys directly. A press a hot key declines goes on to the window.
class InProcessHotKeys final : public HotKeys {
    Q_OBJECT
public:
    // Watches the application's key events when an application object exists.
    explicit InProcessHotKeys(QObject* parent = nullptr);

    void setShortcut(const QString& name, std::optional<HotKeyShortcut> shortcut) override;
    std::optional<HotKeyShortcut> shortcut(const QString& name) const override;
    void setKeyDownAction(const QString& name, QObject* context, std::function<void()> action) override;
    bool registerHotKey(HotKeyID id, HotKeyShortcut shortcut, QObject* context, HotKeyHandler handler) override;
    void unregisterHotKey(HotKeyID id) override;
    bool isHotKeyRegistered(HotKeyID id) const override;

    // A key pressed (or released) with these modifiers; true when a shortcut took it.
    bool deliver(QKeyCombination combination, bool pressed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HotKeyRegistry m_registry;
};

} // namespace quaymark::platform
