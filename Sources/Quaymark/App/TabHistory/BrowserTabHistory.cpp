#include "App/TabHistory/BrowserTabHistory.hpp"
#include "Platform/System/SystemLog.hpp"
#include "Support/Widgets/OwnWindowFrames.hpp"

#include <QApplication>
#include <QWidget>

namespace quaymark {

namespace browser_tab_history_detail {

// One after the other, in the order the closures were noticed.
QCoro::Task<void> storeClosedTabFavicons(std::shared_ptr<TabPreviewSeam> previews,
                                         QList<BrowserClosedTabStore::FaviconCapture> captures)
{
    for (const BrowserClosedTabStore::FaviconCapture& capture : captures)
        co_await previews->storeFavicon(capture.data, capture.key, capture.source, capture.title);
}

} // namespace browser_tab_history_detail

BrowserTabHistory::BrowserTabHistory(const platform::Platform& platform, Scheduler& scheduler,
                                     QuaymarkRuntimeStore* runtime)
{
    BrowserTabRecentStore::Dependencies recent;
    recent.scheduler = &scheduler;
    recent.runtime = runtime;
    recent.eventMonitor = platform.eventMonitor;
    recent.workspace = platform.workspace;
    recent.windowServer = platform.windowServer;
    recent.accessibility = platform.accessibility;
    recent.isOnOwnWindow = &BrowserTabHistory::isOnProgramWindow;
    m_recent = std::make_unique<BrowserTabRecentStore>(std::move(recent));

    BrowserClosedTabStore::Dependencies closed;
    closed.scheduler = &scheduler;
    closed.runtime = runtime;
    closed.workspace = platform.workspace;
    closed.recentStore = m_recent.get();
    closed.storeFavicons = [this](QList<BrowserClosedTabStore::FaviconCapture> captures) {
        if (std::shared_ptr<TabPreviewSeam> previews = m_previews ? m_previews() : nullptr)
            browser_tab_history_detail::storeClosedTabFavicons(std::move(previews), std::move(captures));
    };
    if (const std::shared_ptr<platform::SystemLog> systemLog = platform.systemLog) {
        closed.log = [systemLog](const QString& line) {
            if (systemLog->isEnabled(platform::SystemLogType::Debug))
                systemLog->write(platform::SystemLogType::Debug, QLatin1String(BrowserClosedTabStore::logCategory), line);
        };
    }
    m_closed = std::make_unique<BrowserClosedTabStore>(std::move(closed));

    m_timelineClosed = std::make_unique<TimelineClosedItemStore>(TimelineClosedItemStore::Dependencies{&scheduler, runtime});

    BrowserTabRecentStore::installShared(m_recent.get());
    BrowserClosedTabStore::installShared(m_closed.get());
    TimelineClosedItemStore::installShared(m_timelineClosed.get());
}

BrowserTabHistory::~BrowserTabHistory()
{
    flush();
}

bool BrowserTabHistory::isOnProgramWindow(QPointF point)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && OwnWindowFrames::outline(*widget).contains(point.toPoint()))
            return true;
    }
    return false;
}

void BrowserTabHistory::noteOpenTabs(const QHash<QString, QString>& recentKeysByStableID, const QDateTime& at)
{
    m_recent->noteOpenTabs(recentKeysByStableID, at);
}

void BrowserTabHistory::noteClosedTabTrackingTabs(const QList<BrowserOpenTab>& tabs, const QSet<QString>& completeBundles,
                                                  const QDateTime& at)
{
    m_closed->noteOpenTabs(tabs, completeBundles, at);
}

void BrowserTabHistory::noteFocusedTabs(const QSet<QString>& keys, const QDateTime& at)
{
    m_recent->noteFocusedTabs(keys, at);
}

void BrowserTabHistory::noteAudibleTabs(const QSet<QString>& keys, const QDateTime& at)
{
    m_recent->noteAudibleTabs(keys, at);
}

void BrowserTabHistory::markUpdated(const QStringList& keys, const QDateTime& at)
{
    m_recent->markUpdated(keys, at);
}

void BrowserTabHistory::flush()
{
    m_recent->flush();
    m_closed->flush();
    m_timelineClosed->flush();
}

} // namespace quaymark
