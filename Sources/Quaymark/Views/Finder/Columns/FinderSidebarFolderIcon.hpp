#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QUrl>
#include <QWidget>

namespace quaymark {

// Which sidebar-style icon a folder gets, and the images, made once per resource name.
namespace FinderSidebarIconResource {

// Upper bound of the images kept; there are ten resource names.
inline constexpr qsizetype kMaximumCachedImages = 16;
// The size the line icons are drawn at.
inline constexpr double kIconPointSize = 16;

// By exact path (after standardising both): the home folder, the applications folders, the
// standard folders directly in home (by their usual names or where user-dirs.dirs puts them),
// iCloud Drive's folder, else the generic folder. `userDirectories`: XDG name ("DOWNLOAD") to path.
QString resourceName(const QUrl& folder, const QUrl& home, const QHash<QString, QString>& userDirectories = {});
// The line icon name for a resource name; "folder" for any name without one.
QString iconName(const QString& resourceName);
// The desktop theme's icon name for the same folder role.
QString themeIconName(const QString& resourceName);
// The template image of the folder (black on transparent), shared by all folders of one kind.
QImage image(const QUrl& folder);
// The images made so far.
qsizetype cachedImageCount();

} // namespace FinderSidebarIconResource

// A folder's sidebar icon in the accent colour, `size` points square, centred.
class FinderSidebarFolderIcon final : public QWidget {
    Q_OBJECT
public:
    FinderSidebarFolderIcon(const QUrl& url, double size, QWidget* parent = nullptr);

    QUrl url() const { return m_url; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUrl m_url;
    double m_size;
};

} // namespace quaymark
