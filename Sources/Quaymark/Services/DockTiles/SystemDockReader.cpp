#include "Services/DockTiles/SystemDockReader.hpp"

#include "Models/StandardizedPath.hpp"

#include <QFileInfo>
#include <QUuid>
#include <QVariantMap>

namespace quaymark {

namespace {

std::optional<QString> dockText(const QVariantMap& map, const QString& key)
{
    const auto found = map.constFind(key);
    if (found == map.constEnd() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

std::optional<QVariantMap> dockDictionary(const QVariantMap& map, const QString& key)
{
    const auto found = map.constFind(key);
    if (found == map.constEnd() || found->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return found->toMap();
}

std::optional<SystemDockItem> persistentAppItem(const QVariantMap& item, const QUrl& base)
{
    const std::optional<QVariantMap> tile = dockDictionary(item, QStringLiteral("tile-data"));
    if (!tile)
        return std::nullopt;
    const std::optional<QVariantMap> file = dockDictionary(*tile, QStringLiteral("file-data"));
    if (!file)
        return std::nullopt;
    const std::optional<QString> text = dockText(*file, QStringLiteral("_CFURLString"));
    if (!text)
        return std::nullopt;
    QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    if (url.isRelative() && base.isValid())
        url = base.resolved(url);
    if (!url.isLocalFile())
        return std::nullopt;
    return SystemDockItem{url, dockText(*tile, QStringLiteral("bundle-identifier")), dockText(*tile, QStringLiteral("file-label"))};
}

} // namespace

QList<SystemDockItem> SystemDockReader::persistentAppItems(const QVariant& domain, const QUrl& base)
{
    if (domain.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariant apps = domain.toMap().value(QStringLiteral("persistent-apps"));
    if (apps.typeId() != QMetaType::QVariantList)
        return {};
    const QVariantList list = apps.toList();
    for (const QVariant& element : list)
        if (element.typeId() != QMetaType::QVariantMap)
            return {};
    QList<SystemDockItem> items;
    for (const QVariant& element : list) {
        if (items.size() >= maximumItems)
            break;
        if (std::optional<SystemDockItem> item = persistentAppItem(element.toMap(), base))
            items.append(std::move(*item));
    }
    return items;
}

QList<SystemDockItem> SystemDockReader::favoriteItems(const QStringList& desktopIDs,
                                                      const QHash<QString, CatalogueApp>& catalogueByDesktopID)
{
    const QString suffix = QStringLiteral(".desktop");
    QList<SystemDockItem> items;
    for (const QString& id : desktopIDs) {
        if (items.size() >= maximumItems)
            break;
        const auto found = catalogueByDesktopID.constFind(id);
        if (found == catalogueByDesktopID.constEnd() || found->path.isEmpty())
            continue;
        const QString bundle = id.endsWith(suffix) ? id.chopped(suffix.size()) : id;
        items.append(SystemDockItem{QUrl::fromLocalFile(found->path), bundle.isEmpty() ? std::nullopt : std::optional(bundle),
                                    found->name.isEmpty() ? std::nullopt : std::optional(found->name)});
    }
    return items;
}

SystemDockImportPlan SystemDockReader::plan(const QList<SystemDockItem>& items, const QSet<QString>& runningIDs,
                                            const Facts& facts)
{
    struct Entry {
        KeptDockApp app;
        std::optional<QDateTime> lastUsed;
    };
    QList<Entry> entries;
    QSet<QString> identifiers;
    if (!facts.ownDesktop) {
        entries.append({KeptDockApp{finderName, finderBundleIdentifier, finderPath}, facts.now});
        identifiers.insert(entries.first().app.appID());
    }
    for (const SystemDockItem& item : items) {
        if (item.bundleIdentifier && systemLauncherBundleIDs.contains(*item.bundleIdentifier))
            continue;
        const QString localPath = item.url.toLocalFile();
        if (localPath.isEmpty() || !facts.fileExists || !facts.fileExists(localPath))
            continue;
        const QString path = standardizedPath(localPath);
        const QString name = item.label ? *item.label : QFileInfo(path).completeBaseName();
        const KeptDockApp app{name, item.bundleIdentifier, path};
        const QString identifier = app.appID();
        if (identifiers.contains(identifier))
            continue;
        identifiers.insert(identifier);
        entries.append(Entry{app, facts.lastUsed ? facts.lastUsed(app) : std::nullopt});
    }
    const QDateTime cutoff = facts.now.addSecs(-recentUseSeconds);
    SystemDockImportPlan plan;
    for (const Entry& entry : entries) {
        if (facts.ownDesktop || runningIDs.contains(entry.app.appID()) || (entry.lastUsed && *entry.lastUsed >= cutoff)) {
            plan.keptApps.append(entry.app);
        } else if (entry.lastUsed) {
            ShortcutItem link;
            link.id = QUuid::createUuid();
            link.title = entry.app.name;
            link.value = entry.app.bundleURLPath;
            link.kind = ShortcutKind::app;
            link.symbolName = QStringLiteral("app.fill");
            plan.moreLinks.append(link);
        }
    }
    return plan;
}

} // namespace quaymark
