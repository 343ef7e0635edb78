#include "App/Desktop/DesktopChoice.hpp"

#include <QDir>
#include <QLibraryInfo>

#include <wayland-client.h>
#if QUAYMARK_HAS_XCB
#include <xcb/xcb.h>
#endif

namespace quaymark {

namespace {

// The folders the toolkit looks in for its window-system plugins, as it does.
QStringList toolkitPlatformFolders()
{
    QStringList folders;
    if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty())
        folders << own;
    for (const QString& root : qEnvironmentVariable("QT_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts))
        folders << root + QStringLiteral("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    return folders;
}

bool toolkitHasPlatformPlugin(const QStringList& folders, const QString& pattern)
{
    for (const QString& folder : folders)
        if (!QDir(folder).entryList({pattern}, QDir::Files).isEmpty())
            return true;
    return false;
}

} // namespace

ToolkitDisplays ToolkitDisplays::probe(const QByteArray& waylandDisplay, const QByteArray& display)
{
    ToolkitDisplays displays;
    const QStringList folders = toolkitPlatformFolders();
    displays.xcbPlugin = toolkitHasPlatformPlugin(folders, QStringLiteral("libqxcb*.so"));
    displays.waylandPlugin = toolkitHasPlatformPlugin(folders, QStringLiteral("libqwayland*.so"));
#if QUAYMARK_HAS_XCB
    if (!display.isEmpty()) {
        xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
        displays.x11Answers = connection && !xcb_connection_has_error(connection);
        if (connection)
            xcb_disconnect(connection);
    }
#else
    displays.x11Answers = !display.isEmpty();
#endif
    // Unnamed, as the toolkit's plugin connects: WAYLAND_DISPLAY, else wayland-0.
    if (wl_display* connection = wl_display_connect(waylandDisplay.isEmpty() ? nullptr : waylandDisplay.constData())) {
        displays.waylandAnswers = true;
        wl_display_disconnect(connection);
    }
    return displays;
}

} // namespace quaymark
