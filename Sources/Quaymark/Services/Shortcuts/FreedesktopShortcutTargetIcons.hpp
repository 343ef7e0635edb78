#pragma once

#include "Services/Shortcuts/ShortcutTargetIcons.hpp"

#include <functional>
#include <memory>

namespace quaymark {

namespace platform {
class FreedesktopApplicationIcons;
class Thumbnails;
class XdgAppBindings;
} // namespace platform

// Shortcut target icons on a freedesktop system: an application entry by its Icon key in the
// icon theme; a picture file by its thumbnail; any other file or folder by its MIME type's theme
// icon; a link's handler as the default application of "x-scheme-handler/<scheme>".
class FreedesktopShortcutTargetIcons final : public ShortcutTargetIcons {
public:
    struct Sources {
        std::shared_ptr<const platform::FreedesktopApplicationIcons> icons;
        std::shared_ptr<platform::Thumbnails> thumbnails;        // none: pictures get their type's icon
        std::shared_ptr<const platform::XdgAppBindings> bindings; // none: no scheme has a handler
        // The icon of an application known at a path that is no file (the simulated desktop's
        // bundles); safe from any thread; a null image when it knows none.
        std::function<QImage(const QString& path)> bundleIcon;
    };

    explicit FreedesktopShortcutTargetIcons(Sources sources);

    QImage iconForFile(const QString& path, int pixelSize) const override;
    std::optional<QString> applicationForScheme(const QString& scheme) const override;

    // The theme icon names tried for a file or folder, most specific first.
    static QStringList themeNamesFor(const QString& path);

private:
    QImage themed(const QStringList& names, int pixelSize) const;

    Sources m_sources;
};

} // namespace quaymark
