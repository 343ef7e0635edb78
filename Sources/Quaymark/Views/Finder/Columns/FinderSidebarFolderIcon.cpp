#include "Views/Finder/Columns/FinderSidebarFolderIcon.hpp"

#include "Freedesktop/Files/XdgUserDirectories.hpp"
#include "Localization/QuaymarkResources.hpp"
#include "Models/StandardizedPath.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPainter>

#include <array>
#include <cmath>

namespace quaymark {

namespace {

struct SidebarFolderRole {
    const char* resourceName;
    const char* iconName;
    const char* themeIconName;
};

constexpr std::array<SidebarFolderRole, 10> kSidebarFolderRoles{{
    {"SidebarHomeFolder", "house", "user-home"},
    {"SidebarApplicationsFolder", "folder", "folder"},
    {"SidebarDesktopFolder", "menubar.dock.rectangle", "user-desktop"},
    {"SidebarDocumentsFolder", "doc", "folder-documents"},
    {"SidebarDownloadsFolder", "arrow.down.circle", "folder-download"},
    {"SidebarPicturesFolder", "photo", "folder-pictures"},
    {"SidebarMoviesFolder", "film", "folder-videos"},
    {"SidebarMusicFolder", "music.note", "folder-music"},
    {"SidebariCloud", "icloud", "folder-remote"},
    {"SidebarGenericFolder", "folder", "folder"},
}};

// A standard folder directly in home: its usual names and its user-dirs.dirs entry.
struct SidebarStandardFolderName {
    const char* name;
    const char* userDirectory;
    const char* resourceName;
};

constexpr std::array<SidebarStandardFolderName, 7> kSidebarStandardFolderNames{{
    {"Desktop", "DESKTOP", "SidebarDesktopFolder"},
    {"Documents", "DOCUMENTS", "SidebarDocumentsFolder"},
    {"Downloads", "DOWNLOAD", "SidebarDownloadsFolder"},
    {"Pictures", "PICTURES", "SidebarPicturesFolder"},
    {"Movies", "VIDEOS", "SidebarMoviesFolder"},
    {"Videos", "VIDEOS", "SidebarMoviesFolder"},
    {"Music", "MUSIC", "SidebarMusicFolder"},
}};

const SidebarFolderRole* sidebarRole(const QString& resourceName)
{
    for (const SidebarFolderRole& role : kSidebarFolderRoles)
        if (resourceName == QLatin1StringView(role.resourceName))
            return &role;
    return nullptr;
}

struct SidebarUserFolders {
    QString home;
    QHash<QString, QString> userDirectories;
};

// Read once: the icons are drawn on the main thread and must not read files each time.
const SidebarUserFolders& sidebarUserFolders()
{
    static const SidebarUserFolders folders = [] {
        const QString home = standardizedPath(QDir::homePath());
        return SidebarUserFolders{home, platform::XdgUserDirectories::read(platform::XdgUserDirectories::configHome(home), home)};
    }();
    return folders;
}

QHash<QString, QImage>& sidebarImages()
{
    static QHash<QString, QImage> images;
    return images;
}

QImage sidebarResourceImage(const QString& path)
{
    QFile file(path);
    // The resource is a small drawing; anything larger is not ours.
    constexpr qint64 kMaximumResourceBytes = 1024 * 1024;
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaximumResourceBytes)
        return {};
    return QuaymarkIcons::renderedSvg(file.readAll(), FinderSidebarIconResource::kIconPointSize, 2.0);
}

QImage themeImage(const QString& themeName)
{
    const QIcon icon = QIcon::fromTheme(themeName);
    if (icon.isNull())
        return {};
    const int side = int(std::ceil(FinderSidebarIconResource::kIconPointSize * 2));
    QImage image = icon.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    return image;
}

} // namespace

namespace FinderSidebarIconResource {

QString resourceName(const QUrl& folder, const QUrl& home, const QHash<QString, QString>& userDirectories)
{
    const QString path = standardizedPath(folder);
    const QString homePath = standardizedPath(home);
    if (path == homePath)
        return QStringLiteral("SidebarHomeFolder");
    if (path == QLatin1String("/Applications") || path == QLatin1String("/System/Applications")
        || path == homePath + QLatin1String("/Applications") || path == QLatin1String("/usr/share/applications")
        || path == homePath + QLatin1String("/.local/share/applications"))
        return QStringLiteral("SidebarApplicationsFolder");
    const QString last = path.mid(path.lastIndexOf(u'/') + 1);
    for (const SidebarStandardFolderName& standard : kSidebarStandardFolderNames) {
        const QString configured = userDirectories.value(QLatin1StringView(standard.userDirectory));
        const bool byName = last == QLatin1StringView(standard.name) && path == homePath + u'/' + last;
        const bool byUserDirectory = !configured.isEmpty() && path == standardizedPath(configured);
        if (byName || byUserDirectory)
            return QString::fromLatin1(standard.resourceName);
    }
    if (path == homePath + QLatin1String("/Library/Mobile Documents/com~apple~CloudDocs"))
        return QStringLiteral("SidebariCloud");
    return QStringLiteral("SidebarGenericFolder");
}

QString iconName(const QString& resourceName)
{
    const SidebarFolderRole* role = sidebarRole(resourceName);
    return QString::fromLatin1(role ? role->iconName : "folder");
}

QString themeIconName(const QString& resourceName)
{
    const SidebarFolderRole* role = sidebarRole(resourceName);
    return QString::fromLatin1(role ? role->themeIconName : "folder");
}

QImage image(const QUrl& folder)
{
    const SidebarUserFolders& user = sidebarUserFolders();
    const QString name = resourceName(folder, QUrl::fromLocalFile(user.home), user.userDirectories);
    QHash<QString, QImage>& images = sidebarImages();
    if (const auto found = images.constFind(name); found != images.constEnd())
        return *found;
    QImage made;
    if (name == QLatin1String("SidebarApplicationsFolder"))
        made = sidebarResourceImage(QuaymarkResources::path(QStringLiteral("FinderSidebarApplications"), QStringLiteral("svg")));
    if (made.isNull())
        made = QuaymarkIcons::image(iconName(name), kIconPointSize, 2.0).value_or(QImage());
    if (made.isNull())
        made = themeImage(themeIconName(name));
    if (made.isNull()) {
        made = QImage(int(kIconPointSize * 2), int(kIconPointSize * 2), QImage::Format_ARGB32_Premultiplied);
        made.fill(Qt::transparent);
        made.setDevicePixelRatio(2.0);
    }
    // A failed load is kept like any other image: it is not tried again.
    if (images.size() < kMaximumCachedImages)
        images.insert(name, made);
    return made;
}

qsizetype cachedImageCount()
{
    return sidebarImages().size();
}

} // namespace FinderSidebarIconResource

FinderSidebarFolderIcon::FinderSidebarFolderIcon(const QUrl& url, double size, QWidget* parent)
    : QWidget(parent)
    , m_url(url)
    , m_size(size)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QSize FinderSidebarFolderIcon::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void FinderSidebarFolderIcon::paintEvent(QPaintEvent*)
{
    const QImage tinted = QuaymarkIcons::tinted(FinderSidebarIconResource::image(m_url), QuaymarkThemeColors::controlAccent().resolve());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF logical = tinted.deviceIndependentSize();
    if (logical.isEmpty())
        return;
    const double scale = std::min(width() / logical.width(), height() / logical.height());
    const QSizeF drawn = logical * scale;
    painter.drawImage(QRectF(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn), tinted);
}

} // namespace quaymark
