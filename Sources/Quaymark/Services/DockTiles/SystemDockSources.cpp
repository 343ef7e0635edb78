#include "Services/DockTiles/SystemDockSources.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Models/StandardizedPath.hpp"
#include "Platform/Workspace/ApplicationCatalogueSource.hpp"
#include "Platform/Workspace/PinnedApplicationsSource.hpp"
#include "Services/DockTiles/SystemDockReader.hpp"
#include "Storage/PropertyListReader.hpp"

#include <QFileInfo>
#include <QHash>

namespace quaymark {

namespace {

// A Dock property list larger than this is not read.
constexpr qint64 kMaximumPropertyListBytes = 1024 * 1024;

QList<SystemDockItem> propertyListItems(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.size() > kMaximumPropertyListBytes)
        return {};
    const std::expected<QVariant, QString> domain = PropertyListReader::readFile(path);
    if (!domain)
        return {};
    return SystemDockReader::persistentAppItems(*domain, QUrl::fromLocalFile(info.absolutePath() + QLatin1Char('/')));
}

} // namespace

std::optional<SystemDockImportPlan> SystemDockSources::read(const QSet<QString>& runningIDs) const
{
    const QList<platform::ApplicationCatalogueEntry> entries = catalogue ? catalogue->entries() : QList<platform::ApplicationCatalogueEntry>{};
    QHash<QString, std::optional<QDateTime>> catalogueUseByPath;
    for (const auto& entry : entries)
        catalogueUseByPath.insert(standardizedPath(entry.path), entry.lastUsedAt);

    QList<SystemDockItem> items;
    if (pinnedApplications) {
        const auto answer = pinnedApplications->pinnedDesktopIDs();
        if (!answer) {
            QuaymarkDiagnostics::info(QStringLiteral("First-run order: the desktop's pinned applications did not read (%1)")
                                          .arg(answer.error().message));
            return std::nullopt;
        }
        if (*answer) {
            const QStringList& ids = **answer;
            QHash<QString, SystemDockReader::CatalogueApp> byDesktopID;
            for (const auto& entry : entries) {
                if (!ids.contains(entry.entryID) || byDesktopID.contains(entry.entryID))
                    continue;
                const auto facts = catalogue->facts(entry);
                byDesktopID.insert(entry.entryID, {entry.path, facts ? facts->displayName : QString()});
            }
            items = SystemDockReader::favoriteItems(ids, byDesktopID);
        }
    } else {
        items = propertyListItems(dockPropertyListPath);
    }

    SystemDockReader::Facts facts;
    facts.now = now;
    facts.ownDesktop = pinnedApplications != nullptr;
    facts.fileExists = [](const QString& path) { return QFileInfo::exists(path); };
    facts.lastUsed = [this, &catalogueUseByPath](const KeptDockApp& app) -> std::optional<QDateTime> {
        std::optional<QDateTime> latest =
            ApplicationLaunchHistory::lastUsedAt(launchTimes, app.bundleIdentifier, QUrl::fromLocalFile(app.bundleURLPath));
        if (const std::optional<QDateTime> recorded = catalogueUseByPath.value(app.bundleURLPath); recorded && (!latest || *recorded > *latest))
            latest = recorded;
        return latest;
    };
    return SystemDockReader::plan(items, runningIDs, facts);
}

} // namespace quaymark
