#pragma once

#include "Foundation/RefreshGate.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsViewCallbacks.hpp"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace quaymark {

class LockedProgramsRow;
class PanelTimelineView;
class PanelSwipeMonitor;
class RunningAppsListModel;
class RunningAppsState;
class VerticalListToolbar;

// The one view of the running-apps area, drawing the part its scope names.
class RunningAppsView : public QWidget {
    Q_OBJECT
public:
    RunningAppsView(RunningAppsContentScope scope, RunningAppsListModel* model, RunningAppsState* state,
                    RunningAppsViewCallbacks callbacks = {}, QWidget* parent = nullptr);

    RunningAppsContentScope scope() const { return m_scope; }
    HorizontalTileStrip* tileStrip() const { return m_strip; }
    RunningAppsVerticalList* verticalList() const { return m_list; }
    // The toolbar above the list (the toolbar scope with a central state), else null.
    VerticalListToolbar* verticalToolbar() const { return m_toolbar; }
    // Below the list: the card of the programs that wait for access (hidden when none does).
    LockedProgramsRow* lockedProgramsRow() const { return m_lockedRow; }

    // Finds which window of the frontmost application is in front, after the delay, and keeps it
    // as the list's active window. Cleared at once when the frontmost application is not among
    // `apps` or has no window. Only the scopes with the vertical list do this.
    void refreshActiveVerticalWindow(const QList<RunningAppInfo>& apps, int delayMilliseconds);
    const std::optional<quint32>& activeVerticalWindowID() const { return m_activeVerticalWindowID; }

    // Switches the list between the "time" and "app" modes under a page slide; dropped while a
    // slide started less than 1.5 s ago shows.
    void switchVerticalListMode(const QString& mode, bool towardNext);
    // Behind the page shown (the applications or the time page): a horizontal swipe over it
    // switches the mode.
    PanelSwipeMonitor* swipeMonitor() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateVisibility();
    void applyIconSize();
    bool showsVerticalList() const;
    void refreshActiveVerticalWindowSoon(int delayMilliseconds);
    void listedWindowsMayHaveChanged();
    void setActiveVerticalWindowID(std::optional<quint32> windowID);
    QCoro::Task<void> runActiveWindowRefresh(TaskSlot::Token token, QSet<quint32> windowIDs, QString bundleIdentifier,
                                             int delayMilliseconds);

    RunningAppsContentScope m_scope;
    QPointer<RunningAppsListModel> m_model;
    QPointer<RunningAppsState> m_state;
    std::optional<quint32> m_activeVerticalWindowID;
    TaskSlot m_activeWindowRefreshTask;
    QList<quint32> m_listedWindowIDs; // every window of the list's applications, in order
    RunningAppsViewCallbacks m_callbacks;
    HorizontalTileStrip* m_strip = nullptr;
    RunningAppsVerticalList* m_list = nullptr;
    PanelTimelineView* m_timeline = nullptr;
    LockedProgramsRow* m_lockedRow = nullptr;
    PanelSwipeMonitor* m_swipeMonitor = nullptr;
    PanelSwipeMonitor* m_timelineSwipeMonitor = nullptr;
    VerticalListToolbar* m_toolbar = nullptr;
    QuaymarkSetting<double> m_runningAppIconSize{QStringLiteral("Quaymark.runningAppIconSize"), 34};
};

} // namespace quaymark
