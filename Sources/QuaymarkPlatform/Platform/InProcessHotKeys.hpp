#pragma once

#include "Platform/HotKeys.hpp"

#include <QHash>
#include <QPointer>

namespace quaymark::platform {

// The registrar of this build. A system-wide key grab is not available here (Wayland sessions
// refuse it), so shortcuts fire while one of the program's own windows has the keyboard, and
// tests deliver keys directly.
class InProcessHotKeys final : public HotKeys {
    Q_OBJECT
public:
    // Watches the application's key events when an application object exists.
    explicit InProcessHotKeys(QObject* parent = nullptr);

    void setShortcut(const QString& name, std::optional<HotKeyShortcut> shortcut) override;
    std::optional<HotKeyShortcut> shortcut(const QString& name) const override;
    void setKeyDownAction(const QString& name, QObject* context, std::function<void()> action) override;
    void setKeyUpAction(const QString& name, QObject* context, std::function<void()> action) override;

    // A key pressed (or released) with these modifiers; true when it belonged to a shortcut.
    bool deliver(QKeyCombination combination, bool pressed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Action {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void()> run;
        bool isLive() const { return run && (!hasContext || context); }
    };
    struct Entry {
        std::optional<HotKeyShortcut> shortcut;
        Action keyDown;
        Action keyUp;
    };
    QHash<QString, Entry> m_entries;
};

} // namespace quaymark::platform
