#include "Stores/Apps/RunningAppProcessList.hpp"

#include <QHash>

namespace quaymark::RunningAppProcessList {

QSet<QString> processKeys(const QList<Process>& processes)
{
    QHash<QString, QString> hostNames;
    for (const Process& p : processes) {
        if (p.bundlePath && !hostNames.contains(*p.bundlePath))
            hostNames.insert(*p.bundlePath, p.name.value_or(QString()));
    }

    static const QString nested = QStringLiteral(".app/");
    QSet<QString> keys;
    for (const Process& p : processes) {
        if (!p.name)
            continue;
        if (p.bundlePath) {
            const qsizetype at = p.bundlePath->indexOf(nested);
            if (at >= 0) {
                const QString hostPath = p.bundlePath->left(at) + QStringLiteral(".app");
                const auto host = hostNames.constFind(hostPath);
                if (host != hostNames.constEnd() && *host == *p.name)
                    continue;
            }
        }
        if (p.bundleIdentifier && !p.bundleIdentifier->isEmpty())
            keys.insert(QStringLiteral("bundle:") + *p.bundleIdentifier);
        else if (!p.bundlePath)
            keys.insert(QStringLiteral("pid:") + QString::number(p.pid));
        else
            keys.insert(QStringLiteral("path:") + *p.bundlePath);
    }
    return keys;
}

bool changed(const QSet<QString>& runningIDs, const QList<Process>& processes)
{
    return processKeys(processes) != runningIDs;
}

} // namespace quaymark::RunningAppProcessList
