#pragma once

#include "Platform/Platform.hpp"
#include "Services/TabHistory/BrowserClosedTabStore.hpp"
#include "Services/TabHistory/BrowserTabRecentStore.hpp"
#include "Services/Timeline/TimelineClosedItemStore.hpp"
#include "Stores/AppState/AppStateSeams.hpp"

#include <functional>
#include <memory>

namespace quaymark {

// The program's two tab-history stores behind the central state's seam: the recent-activity store
// and the closed-tab store, fed in that order; beside them the store of threads and notes closed
// from the time list. All three are installed as the shared instances the list rows read, for as
// long as this object lives, and written at once by flush(). Main thread.
class BrowserTabHistory final : public TabHistorySeam {
public:
    BrowserTabHistory(const platform::Platform& platform, Scheduler& scheduler, QuaymarkRuntimeStore* runtime);
    ~BrowserTabHistory() override;

    // Where the preview cache that keeps the favicons of closed tabs is found when one closes;
    // none: they are not kept.
    using TabPreviewsSource = std::function<std::shared_ptr<TabPreviewSeam>()>;
    void setTabPreviews(TabPreviewsSource previews) { m_previews = std::move(previews); }

    BrowserTabRecentStore& recentStore() { return *m_recent; }

    void noteOpenTabs(const QHash<QString, QString>& recentKeysByStableID, const QDateTime& at) override;
    void noteClosedTabTrackingTabs(const QList<BrowserOpenTab>& tabs, const QSet<QString>& completeBundles,
                                   const QDateTime& at) override;
    void noteFocusedTabs(const QSet<QString>& keys, const QDateTime& at) override;
    void noteAudibleTabs(const QSet<QString>& keys, const QDateTime& at) override;
    void markUpdated(const QStringList& keys, const QDateTime& at) override;
    void flush() override;

    // Whether a global point lies on one of the program's visible top-level windows.
    static bool isOnProgramWindow(QPointF point);

private:
    TabPreviewsSource m_previews;
    std::unique_ptr<BrowserTabRecentStore> m_recent;
    std::unique_ptr<BrowserClosedTabStore> m_closed;
    std::unique_ptr<TimelineClosedItemStore> m_timelineClosed;
};

} // namespace quaymark
