#pragma once

#include "Platform/Workspace/ApplicationCatalogueSource.hpp"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace quaymark {

// Entries and facts the test sets; facts are by entry path (none: left out). Safe on any thread.
class FakeApplicationCatalogue final : public platform::ApplicationCatalogueSource {
public:
    struct App {
        platform::ApplicationCatalogueEntry entry;
        std::optional<platform::ApplicationCatalogueFacts> facts;
    };

    void setApps(QList<App> apps)
    {
        const QMutexLocker locker(&m_lock);
        m_apps = std::move(apps);
    }
    QList<App> apps() const
    {
        const QMutexLocker locker(&m_lock);
        return m_apps;
    }
    int factReads() const { return m_factReads; }
    int entryWalks() const { return m_entryWalks; }

    QStringList roots() const override { return m_roots; }
    QList<platform::ApplicationCatalogueEntry> entries() const override
    {
        ++m_entryWalks;
        const QMutexLocker locker(&m_lock);
        QList<platform::ApplicationCatalogueEntry> found;
        for (const App& app : m_apps)
            found << app.entry;
        return found;
    }
    std::optional<platform::ApplicationCatalogueFacts> facts(const platform::ApplicationCatalogueEntry& entry) const override
    {
        ++m_factReads;
        const QMutexLocker locker(&m_lock);
        for (const App& app : m_apps)
            if (app.entry.path == entry.path)
                return app.facts;
        return std::nullopt;
    }

    QStringList m_roots;

private:
    mutable QMutex m_lock;
    QList<App> m_apps;
    mutable std::atomic<int> m_factReads{0};
    mutable std::atomic<int> m_entryWalks{0};
};

// One listed application with a name, at /apps/<id>.desktop, with the identifier <id>.
inline FakeApplicationCatalogue::App fakeCatalogueApp(const QString& id, const QString& name,
                                                      std::optional<QDateTime> modifiedAt = std::nullopt)
{
    FakeApplicationCatalogue::App app;
    app.entry.path = QStringLiteral("/apps/") + id + QStringLiteral(".desktop");
    app.entry.entryID = id + QStringLiteral(".desktop");
    app.entry.modifiedAt = modifiedAt;
    platform::ApplicationCatalogueFacts facts;
    facts.identifier = id;
    facts.displayName = name;
    facts.untranslatedName = name;
    app.facts = facts;
    return app;
}

} // namespace quaymark
