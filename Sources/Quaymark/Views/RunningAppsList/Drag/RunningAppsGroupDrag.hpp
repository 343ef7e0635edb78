#pragma once

#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Views/RunningAppsList/Groups/PanelGroupReorder.hpp"
#include "Views/Panel/List/PanelScrollSpyLink.hpp"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace quaymark {

class RunningAppsListModel;

// Drives the group drag from the group headers and stores the order it gives: the saved
// application order and window order of the vertical list. A finished drag scrolls to the dragged
// group and removes the overlay 0.30 s later. Main thread.
class RunningAppsGroupDrag : public QObject {
    Q_OBJECT
public:
    static constexpr Duration dismissDelay = Duration(300); // the model's 0.24 s of settling, plus 0.06 s
    // A header's press becomes a drag after this many points.
    static constexpr double minimumDistance = 3;

    RunningAppsGroupDrag(PanelGroupReorder& reorder, Scheduler& scheduler, RunningAppsListModel* model,
                         QObject* parent = nullptr);

    PanelGroupReorder& reorder() const { return m_reorder; }
    // The widget whose top is Y 0 of every drag position: the area holding the list and the overlay.
    void setSpace(QWidget* space) { m_space = space; }
    QWidget* space() const { return m_space; }
    double yInSpace(const QPointF& globalPosition) const;
    // The list's scroll spy; none leaves the scroll out.
    void setScrollSpy(PanelScrollSpyLink* spy);
    void setExclusionHover(std::function<void(bool)> hover) { m_exclusionHover = std::move(hover); }
    // Where the orders are stored: the store of the owner's widget tree, else the set one, else
    // the shared one.
    void setConfigurationStore(QuaymarkConfigurationStore* store) { m_store = store; }
    void setSettingsOwner(QObject* owner) { m_settingsOwner = owner; }

    // One change of a header's drag: starts the session on the first one, then follows the pointer.
    void dragChanged(const QString& groupID, double startY, double currentY, double fontSize);
    // Follows the pointer from here on, whatever widget it is over, until the left button is
    // released: the header that started the drag may be rebuilt under it.
    void track(const QString& groupID, double startY, double fontSize);
    bool isTracking() const { return m_tracking.has_value(); }
    // The release: stores a changed order and schedules the scroll and the overlay's removal.
    void dragEnded(const QString& groupID);

    // Stores the application and window orders of `groups`, all groups of the list in their new order.
    void saveBarOrder(const QList<PanelListGroup>& groups);

Q_SIGNALS:
    // After a changed order was stored.
    void orderSaved(const QStringList& groupOrder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QuaymarkConfigurationStore& store() const;
    void stopTracking();

    struct Tracking {
        QString groupID;
        double startY = 0;
        double fontSize = 0;
    };
    std::optional<Tracking> m_tracking;

    PanelGroupReorder& m_reorder;
    Scheduler& m_scheduler;
    QPointer<RunningAppsListModel> m_model;
    QPointer<QWidget> m_space;
    QPointer<PanelScrollSpyLink> m_spy;
    QPointer<QuaymarkConfigurationStore> m_store;
    QPointer<QObject> m_settingsOwner;
    std::function<void(bool)> m_exclusionHover;
    ScheduledTask m_dismissTask;
};

} // namespace quaymark
