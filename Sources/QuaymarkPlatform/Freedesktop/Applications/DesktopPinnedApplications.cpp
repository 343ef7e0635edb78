#include "Freedesktop/Applications/DesktopPinnedApplications.hpp"

#include "Freedesktop/Applications/GsettingsPinnedApplications.hpp"
#include "Freedesktop/Applications/PlasmaLaunchers.hpp"
#include "Freedesktop/Applications/XdgAppBindings.hpp"
#include "Platform/Workspace/ApplicationCatalogueSource.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace quaymark::platform {

namespace {


} // namespace

std::shared_ptr<DesktopPinnedApplications> DesktopPinnedApplications::fromEnvironment(std::shared_ptr<ApplicationCatalogueSource> catalogue)
{
    const XdgAppBindings::Directories directories = XdgAppBindings::Directories::fromEnvironment();
    Sources sources;
    sources.gnome = std::make_shared<GsettingsPinnedApplications>();
    sources.plasmaAppletsFile = QDir(directories.configHome).filePath(plasmaAppletsFileName);
    sources.bindings = std::make_shared<XdgAppBindings>(directories);
    sources.catalogue = std::move(catalogue);
    return std::make_shared<DesktopPinnedApplications>(std::move(sources));
}

std::optional<QString> DesktopPinnedApplications::idOfEntry(const std::optional<QString>& path) const
{
    if (!path || path->isEmpty())
        return std::nullopt;
    if (m_sources.bindings)
        if (std::optional<QString> id = m_sources.bindings->desktopID(*path))
            return id;
    return QFileInfo(*path).fileName();
}

std::optional<QStringList> DesktopPinnedApplications::plasmaIDs() const
{
    const QFileInfo info(m_sources.plasmaAppletsFile);
    if (m_sources.plasmaAppletsFile.isEmpty() || !info.isFile() || info.size() > PlasmaLaunchers::maximumFileBytes)
        return std::nullopt;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<QList<PlasmaLaunchers::Launcher>> launchers = PlasmaLaunchers::parse(file.read(PlasmaLaunchers::maximumFileBytes));
    if (!launchers)
        return std::nullopt;
    QStringList ids;
    for (const PlasmaLaunchers::Launcher& launcher : *launchers) {
        std::optional<QString> id;
        switch (launcher.kind) {
        case PlasmaLaunchers::Kind::desktopID: id = launcher.value; break;
        case PlasmaLaunchers::Kind::entryFile: id = idOfEntry(launcher.value); break;
        case PlasmaLaunchers::Kind::preferredFileManager:
            if (m_sources.bindings)
                id = idOfEntry(m_sources.bindings->defaultApplicationForContentType(QStringLiteral("inode/directory")));
            break;
        case PlasmaLaunchers::Kind::preferredBrowser:
            if (m_sources.bindings)
                id = idOfEntry(m_sources.bindings->defaultApplicationForScheme(QStringLiteral("http")));
            break;
        }
        if (id && !ids.contains(*id))
            ids.append(*id);
    }
    return ids;
}

QStringList DesktopPinnedApplications::defaultIDs() const
{
    QStringList ids;
    const auto add = [&ids](const std::optional<QString>& id) {
        if (id && !ids.contains(*id))
            ids.append(*id);
    };
    if (m_sources.bindings) {
        add(idOfEntry(m_sources.bindings->defaultApplicationForContentType(QStringLiteral("inode/directory"))));
        std::optional<QString> browser = m_sources.bindings->defaultApplicationForScheme(QStringLiteral("http"));
        if (!browser)
            browser = m_sources.bindings->defaultApplicationForScheme(QStringLiteral("https"));
        add(idOfEntry(browser));
    }
    if (m_sources.catalogue) {
        for (const ApplicationCatalogueEntry& entry : m_sources.catalogue->entries()) {
            const std::optional<ApplicationCatalogueFacts> facts = m_sources.catalogue->facts(entry);
            if (facts && facts->categories.contains(QStringLiteral("TerminalEmulator"))) {
                add(entry.entryID);
                break;
            }
        }
    }
    return ids;
}

std::expected<std::optional<QStringList>, PinnedApplicationsError> DesktopPinnedApplications::pinnedDesktopIDs() const
{
    if (m_sources.gnome) {
        const auto gnome = m_sources.gnome->pinnedDesktopIDs();
        if (!gnome && gnome.error().kind != PinnedApplicationsErrorKind::ToolMissing)
            return gnome;
        if (gnome && *gnome)
            return gnome;
    }
    if (std::optional<QStringList> plasma = plasmaIDs())
        return plasma;
    return std::optional<QStringList>(defaultIDs());
}

} // namespace quaymark::platform
