// libFuzzer target of the Dock property list's "persistent-apps" reader and the first-run plan.

#include "Services/DockTiles/SystemDockReader.hpp"
#include "Storage/PropertyListReader.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quaymark;
    const auto domain = PropertyListReader::parse(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!domain)
        return 0;
    const QList<SystemDockItem> items = SystemDockReader::persistentAppItems(*domain, QUrl::fromLocalFile(QStringLiteral("/demo/")));
    if (items.size() > SystemDockReader::maximumItems)
        std::abort();
    for (const SystemDockItem& item : items)
        if (!item.url.isLocalFile())
            std::abort();
    SystemDockReader::Facts facts;
    facts.now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    facts.fileExists = [](const QString&) { return true; };
    facts.lastUsed = [&facts](const KeptDockApp& app) -> std::optional<QDateTime> {
        return app.name.size() % 2 ? std::optional(facts.now) : std::nullopt;
    };
    const SystemDockImportPlan plan = SystemDockReader::plan(items, {}, facts);
    if (plan.keptApps.isEmpty() || plan.keptApps.first().bundleIdentifier != SystemDockReader::finderBundleIdentifier
        || plan.keptApps.size() + plan.moreLinks.size() > items.size() + 1)
        std::abort();
    return 0;
}
