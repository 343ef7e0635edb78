#include "Freedesktop/Applications/PlasmaLaunchers.hpp"

#include <QUrl>

namespace quaymark::platform::PlasmaLaunchers {

namespace {

// Launchers read at most (a task manager's row is short).
constexpr int kMaximumLaunchers = 256;
const QByteArray kLaunchersKey = "launchers=";
const QString kDesktopSuffix = QStringLiteral(".desktop");

} // namespace

std::optional<QList<Launcher>> parse(const QByteArray& text)
{
    for (const QByteArray& rawLine : text.left(maximumFileBytes).split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (!line.startsWith(kLaunchersKey))
            continue;
        const QByteArray value = line.mid(kLaunchersKey.size()).trimmed();
        if (value.isEmpty())
            continue;
        QList<Launcher> launchers;
        for (const QByteArray& rawItem : value.split(',')) {
            if (launchers.size() >= kMaximumLaunchers)
                break;
            const QString item = QString::fromUtf8(rawItem.trimmed());
            if (item.startsWith(QLatin1String("applications:"))) {
                const QString id = item.mid(int(qstrlen("applications:")));
                if (id.endsWith(kDesktopSuffix) && !id.contains(u'/'))
                    launchers.append({Kind::desktopID, id});
            } else if (item.startsWith(QLatin1String("file:"))) {
                const QUrl url(item, QUrl::StrictMode);
                if (url.isValid() && url.isLocalFile() && url.toLocalFile().endsWith(kDesktopSuffix))
                    launchers.append({Kind::entryFile, url.toLocalFile()});
            } else if (item == QLatin1String("preferred://filemanager")) {
                launchers.append({Kind::preferredFileManager, {}});
            } else if (item == QLatin1String("preferred://browser")) {
                launchers.append({Kind::preferredBrowser, {}});
            }
        }
        return launchers;
    }
    return std::nullopt;
}

} // namespace quaymark::platform::PlasmaLaunchers
