#pragma once

#include "Models/AppLibrary/ApplicationDrawerGridApp.hpp"
#include "Models/AppLibrary/ApplicationDrawerHoverAction.hpp"
#include "Support/Menus/ActionMenu.hpp"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quaymark {

// Everything a section's grid is given by the drawer's document view at each update.
struct ApplicationDrawerSectionGridConfiguration {
    QString groupID; // the section id
    bool allowsDrag = true;
    QList<ApplicationDrawerGridSubsectionInfo> subsections;
    double itemWidth = 54;
    double itemHeight = 54;
    int columnCount = 1;
    double columnSpacing = 6;
    double rowSpacing = 4;
    double iconSize = 42;
    bool showsTitle = false;
    double titleFontSize = 11;
    double tooltipFontSize = 11;
    double tooltipMeasurementFontSize = 11;
    std::optional<QString> selectedAppID;
    std::function<QString(const LaunchpadAppInfo&, const QString& groupID)> tooltipText;
    std::function<QList<ApplicationDrawerHoverAction>(const LaunchpadAppInfo&)> hoverActions;
    std::function<bool(const LaunchpadAppInfo&)> openApp;
    std::function<ActionMenu(const LaunchpadAppInfo&)> makeMenu; // the section id is bound
    std::function<ActionMenu()> makeBlankMenu;
    // A press on the cell at this index became a drag.
    std::function<void(const LaunchpadAppInfo&, int index)> beginDrag;
};

// Where each shown item's cell is now (item id to grid-relative frame), taken before a change so
// that the grid can glide the items that moved.
using ApplicationDrawerGridReorderFrames = QHash<QString, QRectF>;

// One section's icon grid as the drawer's document view drives it. Rectangles are in the grid's
// own coordinates (top-left origin, y down). Main thread only.
class ApplicationDrawerSectionGrid {
public:
    virtual ~ApplicationDrawerSectionGrid() = default;

    // The widget the document view places; null for a grid that draws nothing.
    virtual QWidget* widget() = 0;
    virtual void configure(const ApplicationDrawerSectionGridConfiguration& configuration) = 0;
    // The item left as an empty slot (a drag's placeholder, a flying or vanishing icon).
    virtual void setActiveAppID(const std::optional<QString>& id) = 0;
    virtual ApplicationDrawerGridReorderFrames reorderFrames() const = 0;
    // Shows these cells; items in `animatedRemovalIDs` that left fade out, the others that moved
    // glide from `previousFrames`.
    virtual void updateApps(const QList<ApplicationDrawerGridApp>& items, const QSet<QString>& animatedRemovalIDs,
                            const ApplicationDrawerGridReorderFrames& previousFrames) = 0;
    virtual QList<ApplicationDrawerGridApp> apps() const = 0;
    virtual QRectF rectForItem(int index) const = 0;
    virtual QRectF iconRect(const QRectF& cellRect) const = 0;
    // The index of the item under a point, none between cells.
    virtual std::optional<int> itemIndex(QPointF point) const = 0;
    virtual QImage dragImage(const LaunchpadAppInfo& app) const = 0;
    // Forgets a press in progress (mouse-down point and id, drag-started flag).
    virtual void resetMouseDown() = 0;
};

// Makes the grid of one section, its widget a child of `parent`.
using ApplicationDrawerSectionGridFactory =
    std::function<std::unique_ptr<ApplicationDrawerSectionGrid>(QWidget* parent)>;

} // namespace quaymark
