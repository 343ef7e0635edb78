#pragma once

#include "Models/RunningAppsList/RunningChildListDensity.hpp"
#include "Views/Browsers/BrowserTabListModel.hpp"
#include "Views/Browsers/BrowserTabRow.hpp"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace quaymark {

class BrowserTabRowsController;

// The tab list of one browser window in the vertical list: a drop slot, then each tab's row with
// a slot above it, then the end slot, each at a fixed height from the top. Rows are kept by row
// id: new records of a shown tab go into its existing row, which redraws only when its model
// changed; only tabs that came are made and only tabs that went are removed. The rows of tabs that
// came are made at most `rowsPerTurn` a turn of the event loop (in all tab lists together), so that
// a window of hundreds of tabs does not hold up a frame; until then a tab stands as the space of
// its row, so the list's height and the slots' places are right at once. A change of the shown
// tabs keeps the list's selection and the tab keys' target in step, and is animated in 0.2 s when
// motion is allowed. When the list goes (or is retired), a selection in its window is released.
//
// For drops: `slotModels()` say where each slot stands and what it stands for, `slotGeometry(i)`
// where it is. While the controller's `slotWidgetsEnabled` is on (a drag may turn it on; a
// thousand rows build faster without them), `slotWidgets()` are empty, full-width widgets
// (property "slotOwnerID", and "acceptsDrops" false for a browser without tab moves) in those
// places; otherwise the slots are plain spacing. The rows carry their identity
// (`BrowserTabRow::chromeIdentity()` / `genericIdentity()`); `rowsChanged` tells when rows or
// slots were made, removed or moved.
class BrowserTabListView final : public QWidget {
    Q_OBJECT
public:
    BrowserTabListView(BrowserTabRowsController* controller, QWidget* parent = nullptr);
    ~BrowserTabListView() override;

    void setChrome(const ChromeWindowTabsInfo& window, const RunningAppInfo& app, const WindowInfo& systemWindow,
                   RunningChildListDensity density, const QFont& font);
    void setGeneric(const GenericWindowTabsInfo& window, const WindowInfo& systemWindow,
                    std::optional<BrowserTabMoveCapability> capability, const RunningAppInfo& app,
                    RunningChildListDensity density, const QFont& font);

    bool isChrome() const { return m_isChrome; }
    const std::optional<BrowserTabSelectionGroup>& group() const { return m_group; }
    const WindowInfo& systemWindow() const { return m_systemWindow; }
    // The shown tabs' ids, in order.
    const QStringList& tabIDs() const { return m_tabIDs; }
    // The rows made so far, in order: all shown tabs' once `pendingRowCount()` is 0.
    QList<BrowserTabRow*> rows() const;
    // Shown tabs whose rows are not made yet.
    qsizetype pendingRowCount() const { return m_pendingRows; }
    static constexpr int rowsPerTurn = 32;
    BrowserTabRow* row(const QString& rowID) const { return m_rows.value(rowID); }
    // Slot i stands above row i; the last one below the last row.
    const QList<BrowserTabListSlot>& slotModels() const { return m_slotModels; }
    // The slot's rectangle in the list's coordinates (empty for an index out of range).
    QRect slotGeometry(qsizetype index) const;
    // The slot widgets while the controller asks for them, else none.
    const QList<QWidget*>& slotWidgets() const { return m_slots; }
    // How many rows were made since the list was made (rows are made only for tabs that came).
    int rowBuildCount() const { return m_rowBuilds; }
    bool isAnimating() const;

    // The tab list a widget (a row, a slot) belongs to, if any.
    static BrowserTabListView* containing(const QWidget* widget);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void rowsChanged();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class RowBuildQueue;
    struct Entry {
        QString rowID;
        std::variant<ChromeTabRowIdentity, GenericTabRowIdentity> identity;
    };
    void apply(const QList<Entry>& entries, const QStringList& tabIDs, const QString& slotPrefix, bool acceptsDrops,
               RunningChildListDensity density, const QFont& font);
    void reconcile();
    bool syncSlotWidgets();
    void relayout();
    void placeAll();
    QRect rowRect(qsizetype index) const;
    // Makes rows of the pending tabs, as many as this turn still allows; true when it made any.
    bool makePendingRows();
    void slotWidgetsEnabledChanged();
    void animateFrom(int oldHeight);
    void refreshRows();
    void releaseSelection();

    QPointer<BrowserTabRowsController> m_controller;
    bool m_isChrome = true;
    bool m_shown = false;
    bool m_retired = false;
    std::optional<BrowserTabSelectionGroup> m_group;
    WindowInfo m_systemWindow;
    QStringList m_tabIDs;
    QList<QString> m_rowOrder;
    // Who each row of `m_rowOrder` stands for, for those still to be made.
    QList<Entry> m_entries;
    QHash<QString, BrowserTabRow*> m_rows;
    qsizetype m_pendingRows = 0;
    QFont m_font;
    int m_rowHeight = 0;
    QList<QWidget*> m_slots;
    QList<BrowserTabListSlot> m_slotModels;
    // Where each slot starts; the row after slot i starts below it.
    QList<int> m_slotTops;
    int m_contentHeight = 0;
    int m_rowBuilds = 0;
    QPointer<QVariantAnimation> m_animation;
    // The inputs of the last update: the same records again change nothing.
    struct Inputs {
        std::optional<ChromeWindowTabsInfo> chrome;
        std::optional<GenericWindowTabsInfo> generic;
        std::optional<BrowserTabMoveCapability> capability;
        WindowInfo systemWindow;
        QString appID;
        qint32 appPID = 0;
        QString appName;
        std::optional<QString> bundleIdentifier;
        std::optional<QUrl> bundleURL;
        qint64 iconKey = 0;
        RunningChildListDensity density{};
        QFont font;
        bool operator==(const Inputs&) const = default;
    };
    static Inputs inputsOf(const RunningAppInfo& app, const WindowInfo& systemWindow, RunningChildListDensity density,
                           const QFont& font);
    std::optional<Inputs> m_inputs;
    // What reconciliation uses to call the keys' target update with records.
    QList<ChromeTabInfo> m_chromeTabs;
    QList<GenericTabInfo> m_genericTabs;
};

} // namespace quaymark
