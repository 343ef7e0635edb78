#pragma once

#include "Views/Panel/PanelBarSegmentLook.hpp"
#include "Views/Panel/List/PanelListGroup.hpp"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// What the list toolbar is built from: the list's groups, the navigator's page and filters, the
// recently closed filter options and the toolbar's own hover, tray and drag state.
struct VerticalListToolbarInputs {
    QList<PanelListGroup> groups;
    bool isTimeMode = true;
    bool isShowingClosed = false;
    std::optional<QString> timeFilterGroupID;
    std::optional<QString> closedFilterID;
    QList<PanelClosedFilterOption> closedOptions; // read only on the closed page
    std::optional<QStringList> barOrderDraft;
    std::optional<QString> draggedBarGroupID;
    bool isBarHovering = false;
    bool isBarExpanded = false;
    bool isClosedPulseVisible = false;
    std::optional<QString> spySelectedGroupID;
};

// The toolbar as its inputs have it: the derived values and which control shows. Pure.
struct VerticalListToolbarLayout {
    QList<PanelListGroup> contentGroups;
    std::optional<QString> timeFilter;
    QList<PanelClosedFilterOption> closedOptions;
    std::optional<QString> activeFilter;
    int itemCount = 0;
    QList<PanelListGroup> barGroups;
    bool trayOpen = false;
    std::optional<QString> currentID;

    bool showsClosedButton = false;
    bool showsFilterButton = false;
    bool showsTitle = false;    // else the page dots
    double centreOpacity = 1;   // of the title or the page dots
    bool centreTakesClicks = true;
    double hoverInset = 5;
    // Cells of the tray's content, "All" included.
    int trayCellCount = 0;

    static VerticalListToolbarLayout derive(const VerticalListToolbarInputs& inputs);
};

namespace VerticalListToolbarRules {

constexpr double segmentWidth = 26;
constexpr double toolbarHeight = 30;

// The time filter when a content group still has that id, else none.
std::optional<QString> activeTimeFilterGroupID(const std::optional<QString>& filter,
                                               const QList<PanelListGroup>& contentGroups);
// The closed filter when an option still has that id, else none.
std::optional<QString> activeClosedFilterID(const std::optional<QString>& filter,
                                            const QList<PanelClosedFilterOption>& options);

// Geometry of the tray bar inside a toolbar `width` wide.
struct TrayGeometry {
    double trailingReserve = 0; // room for the filter button
    double separatorWidth = 0;
    double leadingPadding = 0;
    double scrollWidth = 0;
    static constexpr double outset = 4;
};
TrayGeometry trayGeometry(int cellCount, double width, bool isTimeMode);

// Which cell of the segment row a pointer is over: (x − row's left edge) / 26 toward zero,
// clamped to the ids of the draft; none for an empty draft.
std::optional<int> dragIndex(double pointerX, double rowLeft, int count);

// One pointer move of a segment drag. `order` is the draft; `appOf` maps group ids to their
// application. Answers the new draft (none: unchanged) and the new sibling pause.
struct DragMove {
    std::optional<QStringList> order;
    bool siblingMovesPaused = false;
};
DragMove dragMoved(const QStringList& order, const QString& dragged, double pointerX, double rowLeft,
                   const QHash<QString, QString>& appOf, bool siblingMovesPaused);

// Group id → application id over `groups`; the first entry wins for a repeated id.
QHash<QString, QString> appOfGroups(const QList<PanelListGroup>& groups);
QStringList ids(const QList<PanelListGroup>& groups);

// A click on a segment: none when the group has no rows (it is activated instead).
enum class Selection { scroll, filter, activate };
Selection selectionFor(const PanelListGroup& group, bool isTimeMode);
// The time filter after a click on `groupID` in time mode: cleared when it was that group.
std::optional<QString> toggledFilter(const std::optional<QString>& current, const QString& groupID);

} // namespace VerticalListToolbarRules

} // namespace quaymark
