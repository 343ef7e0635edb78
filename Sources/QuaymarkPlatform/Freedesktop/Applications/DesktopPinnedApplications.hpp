#pragma once

#include "Platform/Workspace/PinnedApplicationsSource.hpp"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark::platform {

class ApplicationCatalogueSource;
class XdgAppBindings;

// The user's own desktop's pinned applications, from the first source that has a list: GNOME
// Shell's favourites; Plasma's task manager launchers (`launchers=` in
// plasma-org.kde.plasma.desktop-appletsrc); else the desktop's default file manager
// (inode/directory), web browser (x-scheme-handler/http, then https) and terminal (the first
// installed entry of the TerminalEmulator category). Off the main thread only.
class DesktopPinnedApplications final : public PinnedApplicationsSource {
public:
    struct Sources {
        std::shared_ptr<PinnedApplicationsSource> gnome;
        QString plasmaAppletsFile; // empty: no Plasma list is read
        std::shared_ptr<XdgAppBindings> bindings;
        std::shared_ptr<ApplicationCatalogueSource> catalogue;
    };
    static inline const QString plasmaAppletsFileName = QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc");

    explicit DesktopPinnedApplications(Sources sources) : m_sources(std::move(sources)) {}
    // GNOME's through gsettings, Plasma's file under $XDG_CONFIG_HOME, the associations and
    // entries of the XDG folders.
    static std::shared_ptr<DesktopPinnedApplications> fromEnvironment(std::shared_ptr<ApplicationCatalogueSource> catalogue);

    std::expected<std::optional<QStringList>, PinnedApplicationsError> pinnedDesktopIDs() const override;

private:
    std::optional<QStringList> plasmaIDs() const;
    QStringList defaultIDs() const;
    std::optional<QString> idOfEntry(const std::optional<QString>& path) const;

    Sources m_sources;
};

} // namespace quaymark::platform
