#pragma once

#include "Views/Browsers/BrowserTabRowHost.hpp"
#include "Views/Browsers/BrowserTabRowModel.hpp"
#include "Views/RunningAppsState.hpp"
#include "Views/RunningAppsViewCallbacks.hpp"

#include <QObject>
#include <QPointer>
#include <QPoint>

#include <functional>

namespace quaymark {

class BrowserTabActions;
class BrowserTabRow;
class PanelRowRemovalTransition;

// What all tab rows of the vertical list share: the list's one multi-selection, its active window
// and preview highlight, the loading and audible sets, the panel's callbacks and the central
// state the rows act through. Every change of the shared state emits listStateChanged, on which
// each tab list recomputes its rows' models and redraws only the rows whose model changed.
// Main thread.
class BrowserTabRowsController : public BrowserTabRowHost {
    Q_OBJECT
public:
    explicit BrowserTabRowsController(RunningAppsState* state, QObject* parent = nullptr);
    ~BrowserTabRowsController() override;

    RunningAppsState* state() const override { return m_state; }
    BrowserTabActions* actions() const;
    const BrowserTabRowListState& listState() const override { return m_list; }
    const RunningAppsViewCallbacks& callbacks() const { return m_callbacks; }

    void setCallbacks(RunningAppsViewCallbacks callbacks) { m_callbacks = std::move(callbacks); }
    // Restarts the list's active-window refresh after the delay (the running-apps view's).
    void setActiveWindowRefresh(std::function<void(int delayMilliseconds)> refresh) { m_refresh = std::move(refresh); }
    // The row-removal transition: the shared one the panel's wiring installs.
    PanelRowRemovalTransition& removalTransition() const;

    // Whether the tab lists place an empty widget at each drop slot (for drop targets), or plain
    // spacing; off by default.
    bool slotWidgetsEnabled() const { return m_slotWidgets; }
    void setSlotWidgetsEnabled(bool enabled);

    void setSelection(const BrowserTabSelectionState& selection);
    void setActiveWindowID(std::optional<quint32> windowID);
    void setPreviewHighlightID(std::optional<QString> rowID);

    // --- What a row asks for ----------------------------------------------------------------------
    // A plain click: the panel's callback, the row's tab alone as the anchor of a new selection,
    // the tab selected in its browser, the active window looked up again a little later.
    void plainClick(const BrowserTabRow& row) override;
    // A Command (Control on Linux) or Shift click: the multi-selection, then the keys' target.
    void modifiedClick(const BrowserTabRow& row, bool commandPressed, bool shiftPressed) override;
    // A right click or Control (Meta on Linux) click: the tabs the menu acts on go to the panel.
    void contextMenu(const BrowserTabRow& row, const QPoint& globalPosition) override;
    // The close button: the panel's callback, then the row animates away while the tab closes.
    void close(const BrowserTabRow& row) override;
    void hoverChanged(const BrowserTabRow& row, bool isHovering) override;

Q_SIGNALS:
    void listStateChanged();
    void slotWidgetsEnabledChanged();

private:
    QPointer<RunningAppsState> m_state;
    RunningAppsViewCallbacks m_callbacks;
    std::function<void(int)> m_refresh;
    BrowserTabRowListState m_list;
    bool m_slotWidgets = false;
};

} // namespace quaymark
