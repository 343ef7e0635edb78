#pragma once

#include "Models/AppLibrary/ApplicationDrawerSection.hpp"
#include "Views/AppLibrary/ApplicationDrawerSectionGrid.hpp"

#include <QSet>

#include <functional>
#include <optional>

namespace quaymark {

struct ApplicationDrawerDocumentEnvironment;

// The scrolling document of the application drawer's sections: one value per update of the
// drawer view, carrying the sections, the metrics and the host's callbacks (all main thread).
struct ApplicationDrawerAppListView {
    class DrawerScrollView;
    class DocumentView;

    QList<ApplicationDrawerSection> sections;
    double itemWidth = 54;
    double itemHeight = 54;
    double gridWidth = 54;
    int columnCount = 1;
    double columnSpacing = 6;
    double rowSpacing = 4;
    double headerSpacing = 8;
    double groupSpacing = 12;
    double iconSize = 42;
    bool showsTitle = false;
    double titleFontSize = 11;
    double headerFontSize = 13;
    double tooltipFontSize = 11;
    double tooltipMeasurementFontSize = 11;
    QSet<QString> removalAnimationAppIDs;
    std::optional<QString> selectedAppID;
    bool isRecentExpanded = false;
    std::function<ApplicationDrawerGridApp(const LaunchpadAppInfo&)> gridApp;
    std::function<QString(const LaunchpadAppInfo&, const QString& sectionID)> tooltipText;
    std::function<QList<ApplicationDrawerHoverAction>(const LaunchpadAppInfo&)> hoverActions;
    std::function<bool(const LaunchpadAppInfo&)> openApp;
    std::function<ActionMenu(const LaunchpadAppInfo&, const QString& sectionID)> makeMenu;
    std::function<ActionMenu()> makeBlankMenu;
    std::function<void()> noteScrollActivity;
    std::function<void()> toggleRecentExpansion;
    std::function<void(const QStringList& ids)> commitPinnedOrder;
    std::function<void(const QStringList& ids)> commitAllOrder;
    std::function<void(const LaunchpadAppInfo& app, const std::optional<QString>& beforeID)> pinApp;
    std::function<std::optional<LaunchpadAppInfo>(const QString& dockTileKey)> dockTileApp;
    std::function<void(const QString& dockTileKey, const std::optional<QString>& beforeID)> pinDockTile;
    int scrollResetToken = 0;

    // The embedded view: make creates the scroll view, update hands it a new value.
    DrawerScrollView* make(QWidget* parent, const ApplicationDrawerDocumentEnvironment& environment) const;
    void update(DrawerScrollView& view) const;
};

} // namespace quaymark
