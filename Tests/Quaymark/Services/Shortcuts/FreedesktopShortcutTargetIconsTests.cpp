// Shortcut target icons over a desktop of its own in a temporary folder: an application entry's
// theme icon, a folder's and a file's type icon, a picture's thumbnail, the simulated bundles,
// and the handler of a link's scheme from the association lists and the entries.
#include "Services/Shortcuts/FreedesktopShortcutTargetIcons.hpp"

#include "Freedesktop/Applications/FreedesktopApplicationIcons.hpp"
#include "Freedesktop/Applications/FreedesktopIconTheme.hpp"
#include "Freedesktop/Applications/XdgAppBindings.hpp"
#include "Platform/System/Thumbnails.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

QByteArray squareSvg(const char* colour)
{
    return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><rect width='64' height='64' fill='") + colour
           + "'/></svg>";
}

class FixedThumbnails final : public platform::Thumbnails {
public:
    std::optional<QImage> thumbnail(const QString& path, QSize pixelSize) override
    {
        asked.append(path);
        QImage image(pixelSize, QImage::Format_ARGB32);
        image.fill(Qt::yellow);
        return image;
    }
    QStringList asked;
};

class TargetIcons : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        write("icons/hicolor/index.theme", "[Icon Theme]\nName=hicolor\nDirectories=scalable/apps,scalable/places,scalable/mimetypes\n"
                                           "[scalable/apps]\nSize=64\nType=Scalable\nMinSize=8\nMaxSize=512\n"
                                           "[scalable/places]\nSize=64\nType=Scalable\nMinSize=8\nMaxSize=512\n"
                                           "[scalable/mimetypes]\nSize=64\nType=Scalable\nMinSize=8\nMaxSize=512\n");
        write("icons/hicolor/scalable/apps/editor.svg", squareSvg("red"));
        write("icons/hicolor/scalable/places/folder.svg", squareSvg("lime"));
        write("icons/hicolor/scalable/mimetypes/text-x-generic.svg", squareSvg("blue"));
        write("data/applications/editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor %u\nIcon=editor\n"
                                                  "MimeType=x-scheme-handler/mailto;\n");
        write("data/applications/bare.desktop", "[Desktop Entry]\nType=Application\nName=Bare\nExec=bare\n");
        write("data/applications/chat.desktop", "[Desktop Entry]\nType=Application\nName=Chat\nExec=chat %u\n"
                                                "MimeType=x-scheme-handler/irc;\n");
        write("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=editor.desktop\n");
        write("files/notes.txt", "some words\n");
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::black);
        ASSERT_TRUE(picture.save(path("files/photo.png")));

        platform::IconThemeSearchPaths paths;
        paths.iconFolders = {path("icons")};
        platform::XdgAppBindings::Directories directories;
        directories.configHome = path("config");
        directories.configDirs = {path("etc")};
        directories.dataHome = path("data");
        directories.dataDirs = {path("system-data")};
        FreedesktopShortcutTargetIcons::Sources sources;
        sources.icons = std::make_shared<platform::FreedesktopApplicationIcons>(
            std::make_shared<platform::FreedesktopIconTheme>(paths, QStringLiteral("hicolor")));
        sources.thumbnails = thumbnails;
        sources.bindings = std::make_shared<platform::XdgAppBindings>(directories);
        sources.bundleIcon = [](const QString& path) {
            if (path != QStringLiteral("/Applications/Safari.app"))
                return QImage();
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(Qt::magenta);
            return image;
        };
        icons = std::make_unique<FreedesktopShortcutTargetIcons>(std::move(sources));
    }
    QString path(const QString& relative) const { return root.filePath(relative); }
    void write(const QString& relative, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir root;
    std::shared_ptr<FixedThumbnails> thumbnails = std::make_shared<FixedThumbnails>();
    std::unique_ptr<FreedesktopShortcutTargetIcons> icons;
};

TEST_F(TargetIcons, EachKindOfTargetGetsTheDesktopsPicture)
{
    const QImage placeholder = platform::FreedesktopApplicationIcons::placeholderIcon(64);
    struct Case {
        const char* name;
        QString path;
        std::optional<QColor> centre; // none: the placeholder
    };
    const Case cases[] = {
        {"an application entry by its Icon key", path("data/applications/editor.desktop"), QColor(Qt::red)},
        {"an entry without an icon", path("data/applications/bare.desktop"), std::nullopt},
        {"a folder", path("files"), QColor(Qt::green)},
        {"a text file by its type", path("files/notes.txt"), QColor(Qt::blue)},
        {"a picture by its thumbnail", path("files/photo.png"), QColor(Qt::yellow)},
        {"a simulated bundle", QStringLiteral("/Applications/Safari.app"), QColor(Qt::magenta)},
        {"a missing file by its name", path("files/gone.txt"), QColor(Qt::blue)},
    };
    for (const Case& c : cases) {
        const QImage image = icons->iconForFile(c.path, 64);
        ASSERT_FALSE(image.isNull()) << c.name;
        if (c.centre)
            EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), *c.centre) << c.name;
        else
            EXPECT_EQ(image, placeholder) << c.name;
    }
    EXPECT_EQ(thumbnails->asked, QStringList{path("files/photo.png")}) << "only pictures are thumbnailed";
}

TEST_F(TargetIcons, ALinksHandlerIsTheSchemesDefaultApplication)
{
    EXPECT_EQ(icons->applicationForScheme("mailto"), path("data/applications/editor.desktop"));
    // Without a default, the entry that says it can.
    EXPECT_EQ(icons->applicationForScheme("irc"), path("data/applications/chat.desktop"));
    for (const char* scheme : {"news", "", "Mailto", "mail to", "../x", "x-scheme-handler/mailto"})
        EXPECT_EQ(icons->applicationForScheme(scheme), std::nullopt) << scheme;
}

} // namespace
