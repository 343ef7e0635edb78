#pragma once

#include "Foundation/Scheduler.hpp"

#include <QObject>
#include <QString>

#include <functional>
#include <limits>
#include <optional>

namespace quaymark {

class NotificationCenter;
class PanelListScrollSpy;
class PanelPageTransition;
class QuaymarkConfigurationStore;
class QuaymarkRuntimeStore;

// Which page and mode the vertical list shows, which filters are on and how many entries it builds
// so far. Pages: the normal page in the "time" or "app" mode, and the recently-closed page that
// only the "time" mode opens. A page or mode change builds the first screenful at once and then
// `step` more entries every 16 ms. Only the mode survives a restart. Main thread.
class PanelListNavigator : public QObject {
    Q_OBJECT
public:
    static constexpr int unlimited = std::numeric_limits<int>::max();
    static constexpr Duration renderInterval = Duration(16);
    static constexpr int timeStep = 20;
    static constexpr int appStep = 1;
    static inline const QString modeKey = QStringLiteral("Quaymark.verticalListMode.v1");
    static inline const QString timeMode = QStringLiteral("time");
    static inline const QString appMode = QStringLiteral("app");

    struct Environment {
        Scheduler* scheduler = nullptr;
        // The shared ones where none is given.
        QuaymarkRuntimeStore* runtimeStore = nullptr;
        QuaymarkConfigurationStore* configuration = nullptr;
        NotificationCenter* notifications = nullptr;
        PanelPageTransition* pageTransition = nullptr;
        PanelListScrollSpy* scrollSpy = nullptr;
        // Runs the save of the mode off the main thread; the global thread pool when empty.
        std::function<void(std::function<void()>)> background;
    };

    explicit PanelListNavigator(Environment environment, QObject* parent = nullptr);
    ~PanelListNavigator() override;

    // The process-wide navigator: the installed one, else one on the Qt timers made on first use.
    static PanelListNavigator& shared();
    static void installShared(PanelListNavigator* navigator);

    const QString& mode() const { return m_mode; }
    const std::optional<QString>& timeFilterGroupID() const { return m_timeFilterGroupID; }
    void setTimeFilterGroupID(std::optional<QString> groupID);
    bool isShowingClosed() const { return m_isShowingClosed; }
    const std::optional<QString>& closedFilterID() const { return m_closedFilterID; }
    void setClosedFilterID(std::optional<QString> filterID);
    int renderLimit() const { return m_renderLimit; }
    bool isRenderingComplete() const { return m_renderLimit == unlimited; }
    int closedPulse() const { return m_closedPulse; }
    // One more pulse of the closed button.
    void raiseClosedPulse();
    int timelineTotal() const { return m_timelineTotal; }

    // After a page change slid in: an open tab preview follows the row now under the pointer.
    // Nobody listens until the tab-preview drawer exists.
    void setListReplacedHandler(std::function<void()> handler) { m_listReplaced = std::move(handler); }
    void listReplaced() const;

    // Opens the recently-closed page (rows `closedTotal`), leaving the "time" page of `timelineTotal` rows.
    void showClosed(int closedTotal, int timelineTotal);
    // Back from the recently-closed page; `clearTimeFilter` drops the time filter as well.
    void leaveClosed(bool clearTimeFilter);
    // Another mode whose page has `total` rows; the caller wraps it in a page transition.
    void switchMode(const QString& mode, int total);

    PanelPageTransition& pageTransition() const;
    PanelListScrollSpy& scrollSpy() const;

Q_SIGNALS:
    void modeChanged();
    void timeFilterGroupIDChanged();
    void showingClosedChanged();
    void closedFilterIDChanged();
    void renderLimitChanged();
    void closedPulseChanged();

private:
    struct Published {
        QString mode;
        std::optional<QString> timeFilterGroupID;
        bool isShowingClosed = false;
        std::optional<QString> closedFilterID;
        int renderLimit = 0;
    };
    Published published() const;
    // Announces what differs from `before`, after all of it was set.
    void announce(const Published& before);
    void pushTransition(bool towardNext, std::function<void()> swap);
    void setClosedVisible(bool visible, int total, bool clearTimeFilter);
    void renderProgressively(int step, int total);
    void continueRendering(quint64 generation, int step, int total);
    void panelDidHide();

    Environment m_environment;
    QString m_mode;
    std::optional<QString> m_timeFilterGroupID;
    bool m_isShowingClosed = false;
    std::optional<QString> m_closedFilterID;
    int m_renderLimit = unlimited;
    ScheduledTask m_renderTask;
    quint64 m_renderGeneration = 0;
    int m_closedPulse = 0;
    int m_timelineTotal = 0;
    std::function<void()> m_listReplaced;
};

} // namespace quaymark
