#include "Services/DockTiles/SystemDockImport.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Models/StandardizedPath.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/DockTiles/SystemDockReader.hpp"
#include "Services/Trash/TrashShortcut.hpp"

#include <QCoreApplication>
#include <QPointer>

namespace quaymark {

namespace {

QString shortcutKey(const QUuid& id)
{
    return QStringLiteral("s:") + id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

SystemDockImport::SystemDockImport(QuaymarkConfigurationStore& configuration, Target target, Reader reader, QObject* parent)
    : QObject(parent)
    , m_configuration(configuration)
    , m_target(std::move(target))
    , m_reader(std::move(reader))
{
}

bool SystemDockImport::isEmptyState() const
{
    return (!m_target.savedOrder || m_target.savedOrder().isEmpty()) && (!m_target.keptApps || m_target.keptApps().isEmpty());
}

void SystemDockImport::importSystemDockIfNeeded()
{
    if (m_configuration.value<bool>(importedKey, false))
        return;
    // Set before anything else: a failed or skipped import is never tried again.
    m_configuration.set(true, importedKey);
    if (!isEmptyState() || !m_reader)
        return;
    const QSet<QString> running = m_target.runningIDs ? m_target.runningIDs() : QSet<QString>{};
    const QPointer<SystemDockImport> self(this);
    SerialQueue::runConcurrently([self, reader = m_reader, running] {
        std::optional<SystemDockImportPlan> plan = reader(running);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, plan = std::move(plan)] {
                if (!self)
                    return;
                const bool applied = plan && self->apply(*plan);
                Q_EMIT self->finished(applied);
            },
            Qt::QueuedConnection);
    });
}

bool SystemDockImport::apply(const SystemDockImportPlan& plan)
{
    // The user ordered tiles or kept an application meanwhile: the plan is stale.
    if (!isEmptyState())
        return false;
    AppSettings settings = m_target.settings ? m_target.settings() : AppSettings{};
    QSet<QUuid> uncommon = m_target.uncommonShortcutIDs ? m_target.uncommonShortcutIDs() : QSet<QUuid>{};
    const QStringList order = firstRunOrder(settings, uncommon, plan.keptApps);

    QSet<QString> existing;
    for (const ShortcutItem& shortcut : settings.shortcuts)
        if (shortcut.kind == ShortcutKind::app)
            existing.insert(standardizedPath(shortcut.value));
    QList<ShortcutItem> links;
    for (const ShortcutItem& link : plan.moreLinks)
        if (!existing.contains(standardizedPath(link.value)))
            links.append(link);
    if (!links.isEmpty()) {
        settings.shortcuts.append(links);
        if (m_target.setSettings)
            m_target.setSettings(settings);
        for (const ShortcutItem& link : links)
            uncommon.insert(link.id);
        if (m_target.setUncommonShortcutIDs)
            m_target.setUncommonShortcutIDs(uncommon);
    }
    if (m_target.setSavedOrder)
        m_target.setSavedOrder(order);
    if (m_target.setKeptApps)
        m_target.setKeptApps(plan.keptApps);
    return true;
}

QStringList SystemDockImport::firstRunOrder(const AppSettings& settings, const QSet<QUuid>& uncommonShortcutIDs,
                                            const QList<KeptDockApp>& keptApps)
{
    QList<ShortcutItem> shown;
    for (const ShortcutItem& shortcut : settings.shortcuts)
        if (!shortcut.value.isEmpty() && !uncommonShortcutIDs.contains(shortcut.id) && shortcut.id != TrashShortcut::id
            && shortcut.id != applicationDrawerShortcutID)
            shown.append(shortcut);
    const auto isShown = [&shown](const QUuid& id) {
        return std::any_of(shown.begin(), shown.end(), [&id](const ShortcutItem& s) { return s.id == id; });
    };
    const QString finderKey = QStringLiteral("bundle:") + SystemDockReader::finderBundleIdentifier;
    // Finder leads where it is kept (the demo desktop keeps it always; the user's own desktop has none).
    const bool keepsFinder = std::any_of(keptApps.begin(), keptApps.end(), [&finderKey](const KeptDockApp& app) { return app.appID() == finderKey; });
    QStringList order;
    if (keepsFinder || keptApps.isEmpty())
        order.append(QStringLiteral("a:") + finderKey);
    order.append(shortcutKey(applicationDrawerShortcutID));
    for (const ShortcutItem& shortcut : shown)
        if (shortcut.kind == ShortcutKind::url)
            order.append(shortcutKey(shortcut.id));
    for (const QUuid& drawer : {finderDrawerShortcutID, settingsDrawerShortcutID})
        if (isShown(drawer))
            order.append(shortcutKey(drawer));
    for (const ShortcutItem& shortcut : shown)
        if (shortcut.kind != ShortcutKind::url && shortcut.id != finderDrawerShortcutID && shortcut.id != settingsDrawerShortcutID)
            order.append(shortcutKey(shortcut.id));
    for (const KeptDockApp& app : keptApps)
        if (app.appID() != finderKey)
            order.append(QStringLiteral("a:") + app.appID());
    return order;
}

} // namespace quaymark
