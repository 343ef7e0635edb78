#pragma once

#include "Persistence/QuaymarkSetting.hpp"
#include "Views/RunningAppsList/Groups/PanelGroupHeader.hpp"
#include "Views/RunningAppsList/Groups/PanelGroupReorder.hpp"
#include "Views/RunningAppsList/Groups/PanelGroupReorderOverlay.hpp"
#include "Views/Panel/List/PanelStickyGroup.hpp"
#include "Views/RunningAppsList/Drag/RunningAppsGroupDrag.hpp"

#include <QObject>
#include <QPointer>

class QScrollArea;

namespace quaymark {

class RunningAppsListModel;
class RunningAppsVerticalList;

// What the panel lays over its list for the groups: the group drag with its frosted overlay (the
// drag's coordinate space is the list's area), and the sticky copy of the header pinned at the
// top of the list. The panel attaches it to each list it builds.
class PanelGroupLayer final : public QObject {
    Q_OBJECT
public:
    PanelGroupLayer(QWidget* panel, RunningAppsListModel* model, Scheduler& scheduler,
                    NotificationCenter* notifications = &NotificationCenter::shared());
    // The overlay and the sticky header go with the layer (their animations run on its scheduler).
    ~PanelGroupLayer() override;

    // The list area and its list (none without the browser module); `inset` is how far the list's
    // rows stand in from the area's left and right edges.
    void attach(QScrollArea* area, RunningAppsVerticalList* list, int inset);
    void setScrollSpy(PanelScrollSpyLink* spy);
    void setHeaderHooks(PanelGroupHeaderHooks hooks);
    const PanelGroupHeaderHooks& headerHooks() const { return m_hooks; }

    PanelGroupReorder& reorder() { return m_reorder; }
    RunningAppsGroupDrag& drag() { return m_drag; }
    PanelGroupReorderOverlay* overlay() const { return m_overlay; }
    PanelStickyGroup* stickyHeader() const { return m_sticky; }
    // The mask of the list's rows under the pinned header.
    PanelStickyHeaderMask mask() const;

    // The sticky header for a group: the group's header when more than one group has content
    // and the group is one of them, else none.
    QWidget* stickyGroupHeader(const QString& groupID, QWidget* parent);

Q_SIGNALS:
    // The pinned header came or went: the list's mask changes.
    void maskChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    QString stickyHeaderKey(const QString& groupID) const;

    QPointer<QWidget> m_panel;
    QPointer<RunningAppsListModel> m_model;
    PanelGroupReorder m_reorder;
    RunningAppsGroupDrag m_drag;
    QPointer<PanelGroupReorderOverlay> m_overlay;
    QPointer<PanelStickyGroup> m_sticky;
    QPointer<QScrollArea> m_area;
    // The same area, untyped, for comparisons that must not cast an object being destroyed.
    QPointer<QObject> m_areaObject;
    QPointer<RunningAppsVerticalList> m_list;
    QPointer<PanelScrollSpyLink> m_spy;
    PanelGroupHeaderHooks m_hooks;
    int m_inset = 0;
    QuaymarkSetting<double> m_panelFontSize{QStringLiteral("Quaymark.panelFontSize"), 14};
};

} // namespace quaymark
