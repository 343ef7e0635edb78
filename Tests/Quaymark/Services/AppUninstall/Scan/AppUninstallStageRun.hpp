#pragma once

// Runs one search stage of the leftover scan on a fake tree, as the scan's driver would.

#include "AppUninstallStageTree.hpp"

#include "Services/AppUninstall/Scan/AppUninstallCollector.hpp"
#include "Services/AppUninstall/Scan/AppUninstallNameVariants.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanner.hpp"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace quaymark::app_uninstall_fake_tree {

struct StageTarget {
    QString name;
    std::optional<QString> bundleIdentifier;
    QStringList otherBundleIDs = {};
};

// What a stage found, as paths relative to the tree, sorted.
struct StageFindings {
    QStringList certain;
    QStringList possible;
    QHash<QString, QString> reasons;
    QSet<QString> selected;
};

class StageRun {
public:
    using Stage = void (*)(const AppUninstallScanner& scanner, AppUninstallCollector& collector);

    StageRun(const FakeTree& tree, StageTarget target)
        : m_tree(tree), roots(tree.roots())
    {
        m_target.name = target.name;
        m_target.bundleIdentifier = target.bundleIdentifier;
        m_target.appURL = QUrl::fromLocalFile(tree.path("apps/" + target.name + ".desktop"));
        m_target.id = m_target.appURL.toLocalFile();
        if (target.bundleIdentifier)
            m_bundleIDs.insert(*target.bundleIdentifier);
        for (const QString& id : target.otherBundleIDs)
            m_bundleIDs.insert(id);
    }

    // The XDG folders apart from the home, as "xdg/config", "xdg/data", "xdg/cache", "xdg/state".
    void useSeparateXdgFolders()
    {
        roots.configHome = m_tree.path("xdg/config");
        roots.dataHome = m_tree.path("xdg/data");
        roots.cacheHome = m_tree.path("xdg/cache");
        roots.stateHome = m_tree.path("xdg/state");
    }

    void cancel() { m_stop.request_stop(); }
    // The scan is cancelled while the first finding is sized, that is right after it was added.
    void cancelAtTheFirstFinding() { m_clock = &m_stoppingClock; }

    StageFindings stage(Stage run) const
    {
        const AppUninstallScanner scanner(m_target, roots, {}, m_stop.get_token());
        AppUninstallCollector::Environment environment;
        environment.clock = m_clock;
        environment.stop = m_stop.get_token();
        environment.roots = roots;
        AppUninstallCollector collector(m_target, m_bundleIDs, {}, AppUninstallNameVariants::make(m_target), environment);
        run(scanner, collector);
        StageFindings found;
        for (const AppUninstallItem& item : collector.items()) {
            const QString relative = m_tree.written(item.path);
            (item.risk == AppUninstallRisk::certain ? found.certain : found.possible).append(relative);
            found.reasons.insert(relative, item.reason);
            if (item.defaultSelected)
                found.selected.insert(relative);
        }
        found.certain.sort();
        found.possible.sort();
        return found;
    }

private:
    const FakeTree& m_tree;
    AppUninstallTarget m_target;
    QSet<QString> m_bundleIDs;
    std::stop_source m_stop;
    AppUninstallStoppingClock m_stoppingClock{m_stop};
    const Clock* m_clock = &SystemClock::shared();

public:
    AppUninstallRoots roots;
};

} // namespace quaymark::app_uninstall_fake_tree
