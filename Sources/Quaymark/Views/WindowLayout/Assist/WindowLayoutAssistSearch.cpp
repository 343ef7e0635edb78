#include "Views/WindowLayout/Assist/WindowLayoutAssistSearch.hpp"

#include "Foundation/UnicodeText.hpp"

#include <QDir>
#include <QSet>

namespace quaymark {

QString WindowLayoutAssistSearch::standardizedPath(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

WindowLayoutAssistItem WindowLayoutAssistSearch::runningItem(const platform::RunningApplication& application)
{
    WindowLayoutAssistItem item;
    item.id = QStringLiteral("pid-") + QString::number(application.pid);
    item.name = application.name;
    item.icon = application.icon;
    item.running = application;
    if (!application.bundlePath.isEmpty())
        item.appURL = QUrl::fromLocalFile(application.bundlePath);
    return item;
}

WindowLayoutAssistSearch WindowLayoutAssistSearch::make(const QList<platform::RunningApplication>& running,
                                                        const QList<LaunchpadAppInfo>& library,
                                                        const QMap<QString, QString>& aliases)
{
    WindowLayoutAssistSearch search;
    for (const platform::RunningApplication& application : running) {
        search.running.append(runningItem(application));
        const QString key = standardizedPath(application.bundlePath);
        if (!key.isEmpty() && !search.runningByPath.contains(key))
            search.runningByPath.insert(key, application);
    }
    search.index = ApplicationSearchService::makeIndex(library, aliases);
    return search;
}

QList<WindowLayoutAssistItem> WindowLayoutAssistSearch::results(const QString& query) const
{
    bool blank = true;
    for (const QChar c : query) {
        if (c != u' ' && c != u'\t') {
            blank = false;
            break;
        }
    }
    if (blank)
        return running;
    QList<WindowLayoutAssistItem> items;
    QSet<QString> ids;
    const QList<LaunchpadAppInfo> hits = index.search(query);
    for (qsizetype i = 0; i < hits.size() && i < maximumHits; ++i) {
        const LaunchpadAppInfo& hit = hits[i];
        const QString key = standardizedPath(hit.appURL.isLocalFile() ? hit.appURL.toLocalFile() : hit.appURL.path());
        WindowLayoutAssistItem item;
        if (const auto found = runningByPath.constFind(key); !key.isEmpty() && found != runningByPath.constEnd()) {
            item = runningItem(*found);
        } else {
            item.id = QStringLiteral("app-") + hit.id;
            item.name = hit.name;
            item.icon = hit.icon;
            if (!hit.appURL.isEmpty())
                item.appURL = hit.appURL;
        }
        ids.insert(item.id);
        items.append(std::move(item));
    }
    const QString folded = UnicodeText::foldedLowercase(query);
    for (const WindowLayoutAssistItem& item : running) {
        if (!ids.contains(item.id) && UnicodeText::foldedLowercase(item.name).contains(folded))
            items.append(item);
    }
    return items;
}

} // namespace quaymark
