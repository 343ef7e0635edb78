#include "Views/TabHistory/ClosedTabBrowserIcon.hpp"

#include "Platform/Workspace/Workspace.hpp"

#include <QFileInfo>

namespace quaymark {

ClosedTabBrowserIconDirectory::ClosedTabBrowserIconDirectory(Lookups lookups)
    : m_lookups(std::move(lookups))
{
}

ClosedTabBrowserIconDirectory::Lookups
ClosedTabBrowserIconDirectory::workspaceLookups(std::shared_ptr<platform::Workspace> workspace)
{
    if (!workspace)
        return {};
    // Held weakly: the program's directory outlives the platform objects at exit.
    const std::weak_ptr<platform::Workspace> weak = workspace;
    return {[weak](const QString& id) -> std::optional<QString> {
                const auto held = weak.lock();
                return held ? held->applicationPath(id) : std::nullopt;
            },
            [weak](const QString& path) {
                const auto held = weak.lock();
                return held ? held->icon(path) : QImage();
            }};
}

QString ClosedTabBrowserIconDirectory::displayName(const QString& applicationPath)
{
    QString name = QFileInfo(applicationPath).fileName();
    if (name.endsWith(QStringLiteral(".app")))
        name.chop(4);
    return name;
}

QString ClosedTabBrowserIconDirectory::name(const QString& bundleIdentifier)
{
    if (const auto found = m_names.constFind(bundleIdentifier); found != m_names.cend())
        return *found;
    const std::optional<QString> path
        = m_lookups.applicationPath ? m_lookups.applicationPath(bundleIdentifier) : std::nullopt;
    const QString name = path ? displayName(*path) : bundleIdentifier;
    m_names.insert(bundleIdentifier, name);
    return name;
}

std::optional<QImage> ClosedTabBrowserIconDirectory::image(const QString& bundleIdentifier)
{
    if (const auto found = m_icons.constFind(bundleIdentifier); found != m_icons.cend())
        return *found;
    const std::optional<QString> path
        = m_lookups.applicationPath ? m_lookups.applicationPath(bundleIdentifier) : std::nullopt;
    if (!path)
        return std::nullopt; // asked again next time: the browser may be installed by then
    const QImage icon = m_lookups.icon ? m_lookups.icon(*path) : QImage();
    m_icons.insert(bundleIdentifier, icon);
    return icon;
}

std::optional<QPixmap> ClosedTabBrowserIconDirectory::pixmap(const QString& bundleIdentifier)
{
    if (const auto found = m_pixmaps.constFind(bundleIdentifier); found != m_pixmaps.cend())
        return *found;
    const std::optional<QImage> icon = image(bundleIdentifier);
    if (!icon)
        return std::nullopt;
    const QPixmap pixmap = QPixmap::fromImage(*icon);
    m_pixmaps.insert(bundleIdentifier, pixmap);
    return pixmap;
}

namespace {
ClosedTabBrowserIconDirectory& programDirectory()
{
    static ClosedTabBrowserIconDirectory directory;
    return directory;
}
} // namespace

void ClosedTabBrowserIcon::install(std::shared_ptr<platform::Workspace> workspace)
{
    programDirectory() = ClosedTabBrowserIconDirectory(ClosedTabBrowserIconDirectory::workspaceLookups(std::move(workspace)));
}

QString ClosedTabBrowserIcon::name(const QString& bundleIdentifier)
{
    return programDirectory().name(bundleIdentifier);
}

std::optional<QImage> ClosedTabBrowserIcon::image(const QString& bundleIdentifier)
{
    return programDirectory().image(bundleIdentifier);
}

std::optional<QPixmap> ClosedTabBrowserIcon::pixmap(const QString& bundleIdentifier)
{
    return programDirectory().pixmap(bundleIdentifier);
}

} // namespace quaymark
