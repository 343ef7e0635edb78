#pragma once

#include "Models/TabHistory/BrowserHistoryMenuSnapshot.hpp"
#include "Support/Widgets/DeferredMenu.hpp"

#include <QKeySequence>
#include <QObject>

#include <functional>

namespace quaymark {

// The target of one mirrored item: arms the panel's action protection, then runs the action.
class BrowserHistoryMenuActionTarget : public QObject {
    Q_OBJECT
public:
    BrowserHistoryMenuActionTarget(std::function<void()> action, std::function<void()> beforeAction, QObject* parent);

    void run();

private:
    std::function<void()> m_action;
    std::function<void()> m_beforeAction;
};

// A menu built from History-menu nodes: titles, key equivalents, marks, submenus, separators and
// disabled items, nothing filtered out. It keeps the targets of its own items.
class BrowserHistoryMenuMirror : public DeferredMenu {
    Q_OBJECT
public:
    using NodeAction = std::function<void(const BrowserHistoryMenuNode&)>;

    explicit BrowserHistoryMenuMirror(const QString& title, QWidget* parent = nullptr);

    virtual void add(const QList<BrowserHistoryMenuNode>& nodes, const NodeAction& onAction);

    // Run before every item's action (the panel's action protection); submenus share it.
    void setBeforeAction(std::function<void()> hook) { m_beforeAction = std::move(hook); }

    const QList<BrowserHistoryMenuActionTarget*>& retainedTargets() const { return m_retainedTargets; }

    // The key equivalent the browser shows: a lower-case character, else the key of the virtual
    // key code, else of the glyph; empty when there is none.
    static QString keyEquivalent(const std::optional<BrowserHistoryMenuShortcut>& shortcut);
    // Shift for bit 0, Option (Alt) for bit 1, Control (Meta) for bit 2, Command (Control here)
    // unless bit 3 is set; none without a shortcut.
    static Qt::KeyboardModifiers modifierMask(const std::optional<BrowserHistoryMenuShortcut>& shortcut);
    // Both as a key sequence for the item; empty without a key equivalent.
    static QKeySequence keySequence(const std::optional<BrowserHistoryMenuShortcut>& shortcut);

protected:
    void clearMirroredItems();

private:
    QList<BrowserHistoryMenuActionTarget*> m_retainedTargets;
    std::function<void()> m_beforeAction;
};

} // namespace quaymark
