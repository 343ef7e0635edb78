#include "Views/PanelTimelineEntry.hpp"

namespace quaymark::PanelTimelineIDs {

QString chrome(const ChromeTabInfo& tab)
{
    return QStringLiteral("chrome:") + tab.id;
}

QString generic(const GenericTabInfo& tab)
{
    return QStringLiteral("generic:") + tab.id;
}

QString thread(const QString& threadID)
{
    return QStringLiteral("thread:") + threadID;
}

QString note(const QUuid& noteID)
{
    return QStringLiteral("notion:") + noteID.toString(QUuid::WithoutBraces).toUpper();
}

QString closedTab(const QString& url)
{
    return QStringLiteral("tab:") + url;
}

} // namespace quaymark::PanelTimelineIDs
