#pragma once

#include "Foundation/Scheduler.hpp"
#include "Support/RunningAppsList/IconDropZone.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppListView.hpp"

#include <QHash>
#include <QSizeF>

#include <map>
#include <memory>

namespace quaymark {

class IconDragController;
class QuaymarkDragSession;

// What the document view needs from the rest of the program, joined at start-up.
struct ApplicationDrawerDocumentEnvironment {
    ApplicationDrawerSectionGridFactory makeGrid;
    // The time-bucket subsections of an expanded recent section (its apps, the group id, now);
    // empty: the section's own subsections stay.
    std::function<QList<ApplicationDrawerGridSubsectionInfo>(const QList<LaunchpadAppInfo>&, const QString& groupID,
                                                             const QDateTime& now)>
        recentSubsections;
    Scheduler* scheduler = nullptr;          // null: a Qt scheduler of the model's own
    IconDragController* dragController = nullptr; // null: the shared one
    QuaymarkDragSession* dragSession = nullptr;   // null: the shared one
    // The drawer's hover action bar and its context-menu hold.
    std::function<void()> hideHoverActions;
    std::function<void()> beginContextMenu;
    std::function<void()> endContextMenu;
    std::function<QPointF()> pointerLocation; // Qt global; empty: the cursor
};

// The window side of the document: sizes, coordinates and drawing. Screen coordinates are Qt
// global ones; document coordinates have a top-left origin.
class ApplicationDrawerDocumentHost {
public:
    virtual ~ApplicationDrawerDocumentHost() = default;
    virtual QWidget* gridParent() = 0;
    // The width proposed to the document: its superview's, else its own.
    virtual double proposedWidth() const = 0;
    // ceil(ascender − descender + leading) of the header font, before the 2-point margin.
    virtual double headerLineHeight(double headerFontSize) const = 0;
    virtual void documentLaidOut(QSizeF size) = 0;
    virtual void placeGrid(ApplicationDrawerSectionGrid& grid, const QRectF& frame) = 0;
    virtual void needsDisplay() = 0;
    virtual bool gridHasWindow(const ApplicationDrawerSectionGrid& grid) const = 0;
    virtual QRectF gridToScreen(const ApplicationDrawerSectionGrid& grid, const QRectF& rect) const = 0;
    // None without a window.
    virtual std::optional<QPointF> screenToDocument(QPointF point) const = 0;
    // The visible part of the document on screen while it is shown in a visible window.
    virtual std::optional<QRectF> visibleFrameOnScreen() const = 0;
    virtual QPointF pointerOnScreen() const = 0;
    virtual void scrollGridRectToVisible(ApplicationDrawerSectionGrid& grid, const QRectF& rect) = 0;
    virtual void hideAppNameTooltip() = 0;
};

// The drawer document's rules without a window: sections, cell models, layout, what each grid
// shows and hides, the drag machine, and the pin and unpin flights. Main thread only.
class ApplicationDrawerDocumentModel final : public IconDropZone {
public:
    struct SectionLayout {
        ApplicationDrawerSection section;
        QRectF headerRect;
        QRectF gridRect;
        QRectF bandRect;
    };
    struct Target {
        ApplicationDrawerSection::Role role = ApplicationDrawerSection::Role::pinned;
        int index = 0;
        bool operator==(const Target&) const = default;
    };
    struct Drag {
        ApplicationDrawerGridApp item;
        std::optional<ApplicationDrawerSection::Role> source; // none: from the dock row
        std::optional<QString> dockKey;
        int originIndex = 0;
        std::optional<QString> pinnedID;
        std::optional<Target> target;
    };
    struct VanishingPin {
        ApplicationDrawerGridApp item;
        int index = 0;
    };
    static constexpr double kVanishSeconds = 0.45;
    static inline const QString pinnedLinkPrefix = QStringLiteral("quaymark-link:");

    ApplicationDrawerDocumentModel(ApplicationDrawerDocumentHost& host, ApplicationDrawerDocumentEnvironment environment);
    ~ApplicationDrawerDocumentModel() override;

    void update(const ApplicationDrawerAppListView& value);
    void layoutForWidth(double width);
    void relayout();

    const QList<ApplicationDrawerSection>& sections() const { return m_sections; }
    const QHash<QString, ApplicationDrawerGridApp>& itemsByID() const { return m_itemsByID; }
    const QList<SectionLayout>& sectionLayouts() const { return m_sectionLayouts; }
    const SectionLayout* layout(ApplicationDrawerSection::Role role) const;
    ApplicationDrawerSectionGrid* grid(const QString& sectionID) const;
    int gridCount() const { return int(m_grids.size()); }
    QSizeF documentSize() const { return m_documentSize; }
    const ApplicationDrawerAppListView& metrics() const { return m_value; }
    bool isRecentExpanded() const { return m_value.isRecentExpanded; }
    // A recent section exists with more apps than one row holds.
    bool isRecentExpandable() const;
    ActionMenu blankMenu() const;
    void noteScrollActivity() const;
    void toggleRecentExpansion() const;

    double gridHeight(const ApplicationDrawerSection& section) const;
    QList<ApplicationDrawerGridApp> baseItems(const ApplicationDrawerSection& section) const;
    QList<ApplicationDrawerGridApp> displayedItems(const ApplicationDrawerSection& section) const;
    std::optional<QString> hiddenID(const ApplicationDrawerSection& section) const;

    // Drags.
    const std::optional<Drag>& drag() const { return m_drag; }
    const std::optional<QString>& flyingPinID() const { return m_flyingPinID; }
    const std::optional<VanishingPin>& vanishingPin() const { return m_vanishingPin; }
    void beginDrag(const LaunchpadAppInfo& app, int index, ApplicationDrawerSection::Role role,
                   ApplicationDrawerSectionGrid& grid);
    void endDrag(bool committed);
    std::optional<Target> dragTarget(QPointF documentPoint) const;
    void setDragTarget(const std::optional<Target>& target);
    void refreshDragDisplay();
    void replaceApps(ApplicationDrawerSection::Role role,
                     const std::function<QList<LaunchpadAppInfo>(QList<LaunchpadAppInfo>)>& transform);
    std::optional<QString> pinnedTwinID(const LaunchpadAppInfo& app) const;
    bool beginIncomingDrag(const QString& key);
    void cancelIncomingDrag();

    // IconDropZone
    QWidget* iconDropWindow() const override;
    std::optional<QRectF> iconDropFrameOnScreen() const override;
    std::optional<QSizeF> iconDragDisplaySize(const IconDragItem& item) const override;
    void iconDragMoved(const IconDragItem& item, QPointF screenPoint) override;
    void iconDragExited(const IconDragItem& item) override;
    std::optional<IconDrop> iconDragDropped(const IconDragItem& item, QPointF screenPoint) override;

    void flyPendingPin();
    void vanishPendingUnpin(const QList<ApplicationDrawerSection>& next);

    static bool isPinnedLinkID(const QString& id);
    // The standardised path of an application's entry.
    static QString appPath(const LaunchpadAppInfo& app);

private:
    void syncGrids();
    void configure(ApplicationDrawerSectionGrid& grid, const ApplicationDrawerSection& section);
    void refeed(ApplicationDrawerSectionGrid& grid, const ApplicationDrawerSection& section,
                const QSet<QString>& removalIDs);
    void refeedPinned();
    void resetGridMouseDown(const std::weak_ptr<int>& alive, const QString& sectionID);
    IconDragController& dragController() const;
    QuaymarkDragSession& dragSession() const;
    Scheduler& scheduler();
    const ApplicationDrawerSection* firstSection(ApplicationDrawerSection::Role role) const;

    ApplicationDrawerDocumentHost& m_host;
    ApplicationDrawerDocumentEnvironment m_environment;
    std::unique_ptr<Scheduler> m_ownScheduler;
    ApplicationDrawerAppListView m_value; // metrics and callbacks of the last update; sections unused
    QList<ApplicationDrawerSection> m_sections;
    QHash<QString, ApplicationDrawerGridApp> m_itemsByID;
    QList<SectionLayout> m_sectionLayouts;
    std::map<QString, std::unique_ptr<ApplicationDrawerSectionGrid>> m_grids;
    QSizeF m_documentSize{1, 1};
    std::optional<Drag> m_drag;
    std::optional<QString> m_flyingPinID;
    std::optional<VanishingPin> m_vanishingPin;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace quaymark
