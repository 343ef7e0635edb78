#pragma once

#include "Platform/Workspace/HotKeys.hpp"

#include <QHash>
#include <QList>
#include <QPointer>

namespace quaymark::platform {

// The bookkeeping every HotKeys backend shares: which shortcut each name and identifier holds,
// and what runs when one is pressed. Backends add how keys are taken and delivered.
class HotKeyRegistry {
public:
    // True when the name's shortcut changed.
    bool setShortcut(const QString& name, std::optional<HotKeyShortcut> shortcut);
    std::optional<HotKeyShortcut> shortcut(const QString& name) const;
    void setKeyDownAction(const QString& name, QObject* context, std::function<void()> action);

    // The shortcut the identifier held before, if any.
    std::optional<HotKeyShortcut> addHotKey(HotKeyID id, HotKeyShortcut shortcut, QObject* context, HotKeyHandler handler);
    std::optional<HotKeyShortcut> removeHotKey(HotKeyID id);
    bool containsHotKey(HotKeyID id) const;

    // Whether a name or a live identifier still holds the shortcut (its key must stay taken).
    bool uses(const HotKeyShortcut& shortcut) const;
    // Every shortcut in use, each once.
    QList<HotKeyShortcut> shortcutsInUse() const;

    // The key of a shortcut went down or up. Identified hot keys answer a press first; one that
    // declines leaves the press to a named shortcut, whose action runs on the press. True when
    // something took the key.
    bool dispatch(const HotKeyShortcut& shortcut, bool pressed);

private:
    struct Action {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void()> run;
        bool isLive() const { return run && (!hasContext || context); }
    };
    struct NamedEntry {
        std::optional<HotKeyShortcut> shortcut;
        Action keyDown;
    };
    struct HotKeyEntry {
        HotKeyShortcut shortcut;
        QPointer<QObject> context;
        bool hasContext = false;
        HotKeyHandler handler;
        bool isLive() const { return handler && (!hasContext || context); }
    };
    QHash<QString, NamedEntry> m_named;
    QHash<HotKeyID, HotKeyEntry> m_hotKeys;
};

} // namespace quaymark::platform
