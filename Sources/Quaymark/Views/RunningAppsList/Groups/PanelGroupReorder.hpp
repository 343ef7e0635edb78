#pragma once

#include "Foundation/NotificationCenter.hpp"
#include "Views/Panel/List/PanelListGroup.hpp"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace quaymark {

// The state of one group drag.
struct PanelGroupReorderSession {
    QList<PanelListGroup> groups;
    QStringList order;
    QString draggedID;
    double fontSize = 0;
    double stackTop = 0;   // top of the first chip slot, fixed for the drag
    double startY = 0;
    double mouseY = 0;     // centre line of the lifted chip; while settling, its slot's centre
    bool hasMoved = false; // the pointer has been 15 points or more away from the start
    bool siblingMovesPaused = false;
    bool isSettling = false;

    bool operator==(const PanelGroupReorderSession&) const = default;
};

// The group drag of the vertical list: the chips' order while a group header is dragged, the slot
// under the pointer, and the order handed back on release. Every Y is measured in the area that
// holds the list and the overlay (0 at its top). Main thread.
class PanelGroupReorder : public QObject {
    Q_OBJECT
public:
    using Session = PanelGroupReorderSession;

    static inline const QString space = QStringLiteral("Quaymark.panelGroupReorder");
    static constexpr double chipHeight = 26;
    static constexpr double slotPitch = 30;
    static constexpr double halfChip = 13;
    static constexpr double stackMargin = 8;
    static constexpr double chipInset = 5;
    static constexpr double moveThreshold = 15;

    // Drops a running drag when the panel hides.
    explicit PanelGroupReorder(NotificationCenter* notifications = &NotificationCenter::shared(),
                               QObject* parent = nullptr);

    const std::optional<Session>& session() const { return m_session; }
    double areaHeight() const { return m_areaHeight; }
    // Written by the overlay when it is shown and whenever the area's height changes.
    void setAreaHeight(double height) { m_areaHeight = height; }
    // Run when a drag begins: a scroll to a group asked for before the drag must not run after it.
    void setPendingScrollReset(std::function<void()> reset) { m_pendingScrollReset = std::move(reset); }

    void begin(const QString& draggedID, const QList<PanelListGroup>& groups, double fontSize, double mouseY);
    void move(double mouseY);
    // The new order when it differs from the starting one; the lifted chip then settles.
    std::optional<QStringList> finish();
    // Removes the overlay after settling.
    void dismiss();

    static int slot(double mouseY, double stackTop, int count);

Q_SIGNALS:
    // Every change of the session; `animated` when the change is to be shown in motion (a new
    // order, the settling chip).
    void sessionChanged(bool animated);

private:
    void store(Session session, bool animated);
    void clear();

    std::optional<Session> m_session;
    double m_areaHeight = 0;
    std::function<void()> m_pendingScrollReset;
};

} // namespace quaymark
