#include "Services/DockTiles/UnifiedDockOrder.hpp"

#include "Models/DockTiles/DockOrderSavedKeys.hpp"
#include "Models/StandardizedPath.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Trash/TrashShortcut.hpp"

#include <QSet>
#include <QUrl>

#include <algorithm>

namespace quaymark {

namespace {

const QString shortcutKeyPrefix = QStringLiteral("s:");
const QString appKeyPrefix = QStringLiteral("a:");

QStringList readSavedOrder(QuaymarkConfigurationStore* store)
{
    if (!store)
        return {};
    const QByteArray text = store->withConfiguration([](const QuaymarkConfiguration& configuration) {
        return configuration.preferences.value(DockOrderSavedKeys::configurationKey);
    });
    return DockOrderSavedKeys::decode(text);
}

bool isRowTrashShortcut(const ShortcutItem& shortcut)
{
    return TrashShortcut::isTrashShortcut(shortcut);
}

} // namespace

UnifiedDockOrder::UnifiedDockOrder(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_saved(readSavedOrder(m_environment.configuration))
    , m_session(*this)
{
}

UnifiedDockOrder::~UnifiedDockOrder() = default;

QString UnifiedDockOrder::shortcutKey(const QUuid& id)
{
    return shortcutKeyPrefix + id.toString(QUuid::WithoutBraces).toUpper();
}

QString UnifiedDockOrder::appKey(const QString& appID)
{
    return appKeyPrefix + appID;
}

const QString& UnifiedDockOrder::trashKey()
{
    static const QString key = shortcutKey(TrashShortcut::id);
    return key;
}

QString UnifiedDockOrder::normalizedAppPath(const QString& path)
{
    return standardizedPath(path);
}

void UnifiedDockOrder::setSaved(QStringList keys)
{
    m_saved = std::move(keys);
    if (m_environment.configuration) {
        const QByteArray text = DockOrderSavedKeys::encode(m_saved);
        m_environment.configuration->updateConfiguration([&](QuaymarkConfiguration& configuration) {
            configuration.preferences.insert(DockOrderSavedKeys::configurationKey, text);
        });
    }
    Q_EMIT savedChanged();
}

QHash<QString, QUuid> UnifiedDockOrder::appShortcutIDsByPath(const DockOrderInputs& state)
{
    QHash<QString, QUuid> map;
    for (const ShortcutItem& shortcut : state.settings.shortcuts) {
        if (shortcut.kind != ShortcutKind::app || shortcut.value.isEmpty() || state.uncommonShortcutIDs.contains(shortcut.id))
            continue;
        const QString path = normalizedAppPath(shortcut.value);
        if (!map.contains(path))
            map.insert(path, shortcut.id);
    }
    return map;
}

std::optional<QUuid> UnifiedDockOrder::linkedShortcutID(const RunningAppInfo& app, const QHash<QString, QUuid>& shortcutIDsByPath)
{
    if (!app.bundleURL)
        return std::nullopt;
    const auto found = shortcutIDsByPath.constFind(normalizedAppPath(app.bundleURL->path()));
    if (found == shortcutIDsByPath.cend())
        return std::nullopt;
    return *found;
}

QString UnifiedDockOrder::tileKey(const RunningAppInfo& app, const QHash<QString, QUuid>& shortcutIDsByPath)
{
    if (const auto linked = linkedShortcutID(app, shortcutIDsByPath))
        return shortcutKey(*linked);
    return appKey(app.id);
}

QList<RunningAppInfo> UnifiedDockOrder::temporaryApps(const DockOrderInputs& state, const QHash<QString, QUuid>& shortcutIDsByPath)
{
    QList<RunningAppInfo> result;
    for (const RunningAppInfo& app : state.runningApps)
        if (app.isRunning && !app.isKeptInDock && !linkedShortcutID(app, shortcutIDsByPath))
            result.append(app);
    std::stable_sort(result.begin(), result.end(), [](const RunningAppInfo& a, const RunningAppInfo& b) {
        if (a.launchDate.has_value() != b.launchDate.has_value())
            return !a.launchDate.has_value();
        if (a.launchDate && *a.launchDate != *b.launchDate)
            return *a.launchDate < *b.launchDate;
        return a.id < b.id;
    });
    return result;
}

QStringList UnifiedDockOrder::resolve(const QStringList& saved, const QStringList& natural)
{
    QHash<QString, qsizetype> position;
    position.reserve(saved.size());
    for (qsizetype i = 0; i < saved.size(); ++i)
        if (!position.contains(saved[i]))
            position.insert(saved[i], i); // a later duplicate keeps the first index
    QList<std::pair<qsizetype, QString>> known;
    QStringList fresh;
    for (const QString& key : natural) {
        const auto found = position.constFind(key);
        if (found == position.cend())
            fresh.append(key);
        else
            known.append({*found, key});
    }
    std::stable_sort(known.begin(), known.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList result;
    result.reserve(natural.size());
    for (const auto& entry : known)
        result.append(entry.second);
    result.append(fresh);
    return result;
}

QStringList UnifiedDockOrder::currentKeys(const DockOrderInputs& state) const
{
    const QHash<QString, QUuid> paths = appShortcutIDsByPath(state);
    QStringList pinned;
    bool trashShown = false;
    for (const ShortcutItem& shortcut : state.settings.shortcuts) {
        if (shortcut.value.isEmpty() || state.uncommonShortcutIDs.contains(shortcut.id))
            continue;
        if (isRowTrashShortcut(shortcut) && !state.settings.showTrash)
            continue;
        if (shortcut.id == TrashShortcut::id) {
            trashShown = true;
            continue;
        }
        pinned.append(shortcutKey(shortcut.id));
    }
    for (const RunningAppInfo& app : state.runningApps)
        if (app.isKeptInDock && !linkedShortcutID(app, paths))
            pinned.append(appKey(app.id));
    QStringList keys = resolve(m_saved, pinned);
    for (const RunningAppInfo& app : temporaryApps(state, paths))
        keys.append(appKey(app.id));
    if (trashShown)
        keys.append(trashKey());
    return keys;
}

const UnifiedDockOrder::AppInfo& UnifiedDockOrder::cachedAppInfo(const QString& path)
{
    auto found = m_appInfoByPath.find(path);
    if (found != m_appInfoByPath.end())
        return *found;
    if (m_appInfoByPath.size() >= kMaximumCachedAppInfos)
        m_appInfoByPath.clear();
    AppInfo info = m_environment.appInfo ? m_environment.appInfo(path) : AppInfo{};
    return *m_appInfoByPath.insert(path, std::move(info));
}

QList<RunningAppInfo> UnifiedDockOrder::pinnedAppTiles(const DockOrderInputs& state)
{
    const QHash<QString, QUuid> paths = appShortcutIDsByPath(state);
    if (paths.isEmpty())
        return {};
    QSet<QUuid> runningLinked;
    for (const RunningAppInfo& app : state.runningApps)
        if (const auto linked = linkedShortcutID(app, paths))
            runningLinked.insert(*linked);
    QList<RunningAppInfo> tiles;
    for (const ShortcutItem& shortcut : state.settings.shortcuts) {
        if (shortcut.kind != ShortcutKind::app || shortcut.value.isEmpty())
            continue;
        const auto owner = paths.constFind(normalizedAppPath(shortcut.value));
        if (owner == paths.cend() || *owner != shortcut.id || runningLinked.contains(shortcut.id))
            continue;
        const AppInfo& info = cachedAppInfo(shortcut.value);
        RunningAppInfo tile;
        tile.bundleURL = QUrl::fromLocalFile(shortcut.value);
        tile.id = makeAppID(info.bundleIdentifier, tile.bundleURL, 0);
        tile.pid = 0;
        tile.name = shortcut.title;
        tile.bundleIdentifier = info.bundleIdentifier;
        tile.icon = info.icon;
        tile.isActive = false;
        tile.isRunning = false;
        tile.isKeptInDock = true;
        tiles.append(std::move(tile));
    }
    return tiles;
}

int UnifiedDockOrder::fixedCount(const QStringList& keys, const std::optional<QString>& excluding) const
{
    const QSet<QString>& temporary = m_session.temporaryKeys();
    return int(std::count_if(keys.cbegin(), keys.cend(), [&](const QString& key) {
        return (!excluding || key != *excluding) && !temporary.contains(key) && key != trashKey();
    }));
}

} // namespace quaymark
