#pragma once

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class Workspace;
}

// Display names and icons of browsers by bundle identifier, each looked up once and kept for the
// life of the directory. Main-thread only.
class ClosedTabBrowserIconDirectory {
public:
    struct Lookups {
        // The installed application's path for a bundle identifier.
        std::function<std::optional<QString>(const QString&)> applicationPath;
        // The workspace's icon of the file at a path.
        std::function<QImage(const QString&)> icon;
    };

    explicit ClosedTabBrowserIconDirectory(Lookups lookups = {});
    // Lookups through the workspace.
    static Lookups workspaceLookups(std::shared_ptr<platform::Workspace> workspace);

    // The application's file name without a final ".app"; the identifier itself when the
    // application is not installed.
    QString name(const QString& bundleIdentifier);
    // The application's icon; none, and nothing remembered, when it is not installed.
    std::optional<QImage> image(const QString& bundleIdentifier);
    // The icon as one pixmap per browser, the same one on every call (menus compare pixmaps).
    std::optional<QPixmap> pixmap(const QString& bundleIdentifier);

    // "Google Chrome.app" -> "Google Chrome"; a name without that ending stays whole.
    static QString displayName(const QString& applicationPath);

private:
    Lookups m_lookups;
    QHash<QString, QString> m_names;
    QHash<QString, QImage> m_icons;
    QHash<QString, QPixmap> m_pixmaps;
};

// The program's directory (closed-tab rows and the closed-items filter).
namespace ClosedTabBrowserIcon {
// Replaces the program's directory with one asking this workspace; called at start.
void install(std::shared_ptr<platform::Workspace> workspace);
QString name(const QString& bundleIdentifier);
std::optional<QImage> image(const QString& bundleIdentifier);
std::optional<QPixmap> pixmap(const QString& bundleIdentifier);
} // namespace ClosedTabBrowserIcon

} // namespace quaymark
