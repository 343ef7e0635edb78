#include "Views/Finder/DefaultApps/FinderDrawerApplicationPicker.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

void writeEntry(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ApplicationPicker, ListsShownApplicationEntriesByNameWithTheFirstFolderWinning)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString system = dir.filePath(QStringLiteral("system"));
    struct Entry {
        QString folder;
        const char* file;
        QByteArray text;
    };
    const QList<Entry> entries{
        {home, "editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor 10\nExec=editor %f\n"},
        {system, "editor.desktop", "[Desktop Entry]\nType=Application\nName=Hidden by home\nExec=old\n"},
        {system, "two.desktop", "[Desktop Entry]\nType=Application\nName=Editor 2\nExec=two\n"},
        {system, "kde/viewer.desktop", "[Desktop Entry]\nType=Application\nName=viewer\nExec=viewer\n"},
        {system, "link.desktop", "[Desktop Entry]\nType=Link\nName=A link\nURL=https://example.org\n"},
        {system, "secret.desktop", "[Desktop Entry]\nType=Application\nName=Secret\nNoDisplay=true\nExec=s\n"},
        {system, "gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\nExec=g\n"},
        {system, "notes.txt", "[Desktop Entry]\nType=Application\nName=Not an entry file\n"},
        {system, "broken.desktop", "no group at all\n"},
    };
    for (const Entry& entry : entries)
        writeEntry(entry.folder + QStringLiteral("/applications/") + QString::fromUtf8(entry.file), entry.text);

    const QList<FinderDrawerOpenWithApp> apps = FinderDrawerApplicationPicker::applications({home, system});
    QStringList names;
    QStringList files;
    for (const auto& app : apps) {
        names.append(app.name);
        files.append(QDir(dir.path()).relativeFilePath(app.appURL.toLocalFile()));
    }
    EXPECT_EQ(names, (QStringList{"Editor 2", "Editor 10", "viewer"}));
    EXPECT_EQ(files, (QStringList{"system/applications/two.desktop", "home/applications/editor.desktop", "system/applications/kde/viewer.desktop"}));
}

} // namespace
} // namespace quaymark
