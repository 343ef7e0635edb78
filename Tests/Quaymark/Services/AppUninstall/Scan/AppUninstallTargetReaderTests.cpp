#include "Services/AppUninstall/Scan/AppUninstallTargetReader.hpp"
#include "Services/AppUninstall/Scan/DpkgFileLists.hpp"
#include "Foundation/NativePath.hpp"

#include "Quaymark/Services/AppUninstall/Scan/AppUninstallFakeTree.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

AppUninstallTarget readerTarget(const QString& entryPath, const QString& id)
{
    LaunchpadAppInfo app;
    app.id = id;
    app.name = QStringLiteral("Editor");
    app.bundleIdentifier = id;
    app.appURL = QUrl::fromLocalFile(entryPath);
    return AppUninstallTarget(app);
}

QByteArray readerEntry(const QString& exec, const QString& extra = {})
{
    return (QStringLiteral("[Desktop Entry]\nType=Application\nName=Editor\nExec=") + exec + QLatin1Char('\n') + extra).toUtf8();
}

} // namespace

TEST(AppUninstallTargetReader, WhatIsMovedAndHowAPackageIsRemoved)
{
    AppUninstallFakeTree tree;
    const AppUninstallRoots& roots = tree.roots;
    const QString userEntry = roots.dataHome + QStringLiteral("/applications/org.example.Editor.desktop");
    struct Case {
        const char* what;
        QString entryPath;
        QString exec;
        std::optional<QString> package;
        AppUninstallInstallKind kind;
        QStringList moved;
        QStringList remove;
        std::optional<QString> executable;
    };
    const QList<Case> cases{
        {"an AppImage in the home", userEntry, tree.home(QStringLiteral("/Apps/Editor-1.2.AppImage")) + QStringLiteral(" %U"), std::nullopt,
         AppUninstallInstallKind::appImage, {userEntry, tree.home(QStringLiteral("/Apps/Editor-1.2.AppImage"))}, {}, QStringLiteral("Editor-1.2.AppImage")},
        {"a folder in /opt", userEntry, QStringLiteral("env GDK_BACKEND=x11 ") + tree.system(QStringLiteral("/opt/Editor/bin/editor")), std::nullopt,
         AppUninstallInstallKind::folder, {userEntry, tree.system(QStringLiteral("/opt/Editor"))}, {}, QStringLiteral("editor")},
        {"a folder in ~/Applications", userEntry, tree.home(QStringLiteral("/Applications/Editor/editor")), std::nullopt,
         AppUninstallInstallKind::folder, {userEntry, tree.home(QStringLiteral("/Applications/Editor"))}, {}, QStringLiteral("editor")},
        {"a program straight in /opt is no folder of its own", userEntry, tree.system(QStringLiteral("/opt/editor")), std::nullopt,
         AppUninstallInstallKind::desktopEntry, {userEntry}, {}, QStringLiteral("editor")},
        {"a program that climbs out of /opt moves nothing beside the entry", userEntry,
         tree.system(QStringLiteral("/opt/Editor/../../etc/editor")), std::nullopt, AppUninstallInstallKind::desktopEntry, {userEntry}, {},
         QStringLiteral("editor")},
        {"a program on the path: only the entry", userEntry, QStringLiteral("editor --new"), std::nullopt,
         AppUninstallInstallKind::desktopEntry, {userEntry}, {}, QStringLiteral("editor")},
        {"a user Flatpak", roots.dataHome + QStringLiteral("/flatpak/exports/share/applications/org.example.Editor.desktop"),
         QStringLiteral("/usr/bin/flatpak run --branch=stable --command=editor org.example.Editor"), std::nullopt,
         AppUninstallInstallKind::flatpak, {},
         {QStringLiteral("flatpak"), QStringLiteral("uninstall"), QStringLiteral("--user"), QStringLiteral("org.example.Editor")}, QStringLiteral("editor")},
        {"a system Flatpak", tree.system(QStringLiteral("/var/lib/flatpak/exports/share/applications/org.example.Editor.desktop")),
         QStringLiteral("/usr/bin/flatpak run org.example.Editor"), std::nullopt, AppUninstallInstallKind::flatpak, {},
         {QStringLiteral("flatpak"), QStringLiteral("uninstall"), QStringLiteral("--system"), QStringLiteral("org.example.Editor")}, std::nullopt},
        {"a Snap", tree.system(QStringLiteral("/var/lib/snapd/desktop/applications/editor_editor.desktop")), QStringLiteral("/snap/bin/editor"),
         std::nullopt, AppUninstallInstallKind::snap, {},
         {QStringLiteral("sudo"), QStringLiteral("snap"), QStringLiteral("remove"), QStringLiteral("editor")}, QStringLiteral("editor")},
        {"a dpkg package", tree.system(QStringLiteral("/usr/share/applications/org.example.Editor.desktop")), QStringLiteral("/usr/bin/editor"),
         QStringLiteral("editor-gtk"), AppUninstallInstallKind::dpkg, {},
         {QStringLiteral("sudo"), QStringLiteral("apt"), QStringLiteral("remove"), QStringLiteral("editor-gtk")}, QStringLiteral("editor")},
    };
    for (const Case& c : cases) {
        const AppUninstallTarget read = AppUninstallTargetReader::fromEntry(readerTarget(c.entryPath, QStringLiteral("org.example.Editor")),
                                                                            readerEntry(c.exec, QStringLiteral("StartupWMClass=EditorWin\n")), roots, c.package);
        EXPECT_TRUE(read.isRead) << c.what;
        EXPECT_EQ(read.installKind, c.kind) << c.what;
        EXPECT_EQ(read.movedPaths, c.moved) << c.what;
        EXPECT_EQ(read.removeCommand, c.remove) << c.what;
        EXPECT_EQ(read.executableName, c.executable) << c.what;
        EXPECT_EQ(read.startupWMClass, QStringLiteral("EditorWin")) << c.what;
        EXPECT_EQ(isPackageManaged(read.installKind), read.movedPaths.isEmpty()) << c.what;
    }
    const AppUninstallTarget broken = AppUninstallTargetReader::fromEntry(readerTarget(userEntry, QStringLiteral("org.example.Editor")),
                                                                          QByteArray("not an entry"), roots, std::nullopt);
    EXPECT_EQ(broken.movedPaths, QStringList{userEntry});
    EXPECT_EQ(broken.executableName, std::nullopt);

    AppUninstallTarget unnamed = readerTarget(userEntry, QStringLiteral("org.example.Editor"));
    unnamed.bundleIdentifier.reset();
    EXPECT_EQ(AppUninstallTargetReader::fromEntry(unnamed, readerEntry(QStringLiteral("editor")), roots, std::nullopt).bundleIdentifier,
              QStringLiteral("org.example.Editor"))
        << "the desktop file id is the bundle identifier";
}

TEST(AppUninstallTargetReader, ReadsTheEntryAndAsksDpkgsListsForItsOwner)
{
    AppUninstallFakeTree tree;
    const QString entry = AppUninstallFakeTree::file(tree.system(QStringLiteral("/usr/share/applications/org.example.Editor.desktop")), 0,
                                                     readerEntry(QStringLiteral("/usr/bin/editor")));
    // The package manager's database as dpkg itself keeps it; the reader asks dpkg-query.
    AppUninstallFakeTree::file(tree.system(QStringLiteral("/var/lib/dpkg/status")), 0,
                               "Package: other\nStatus: install ok installed\nArchitecture: all\nVersion: 1\n"
                               "Maintainer: M <m@example.org>\nDescription: other\n\n"
                               "Package: editor-gtk\nStatus: install ok installed\nArchitecture: all\nVersion: 2\n"
                               "Maintainer: M <m@example.org>\nDescription: editor\n\n");
    AppUninstallFakeTree::file(tree.system(QStringLiteral("/var/lib/dpkg/info/other.list")), 0, "/.\n/usr/bin/other\n");
    AppUninstallFakeTree::file(tree.system(QStringLiteral("/var/lib/dpkg/info/editor-gtk.list")), 0,
                               "/.\n/usr\n/usr/share/applications/org.example.Editor.desktop\n/usr/bin/editor\n"
                               "/usr/share/applications/a*b.desktop\n/usr/share/applications/x\xfey.desktop\n");
    const AppUninstallTarget read = AppUninstallTargetReader::read(readerTarget(entry, QStringLiteral("org.example.Editor")), tree.roots);
    EXPECT_EQ(read.installKind, AppUninstallInstallKind::dpkg);
    EXPECT_EQ(read.removeCommand.last(), QStringLiteral("editor-gtk"));

    const QString loose = AppUninstallFakeTree::file(tree.system(QStringLiteral("/usr/share/applications/loose.desktop")), 0,
                                                     readerEntry(tree.system(QStringLiteral("/opt/Loose/loose"))));
    const AppUninstallTarget unowned = AppUninstallTargetReader::read(readerTarget(loose, QStringLiteral("loose")), tree.roots);
    EXPECT_EQ(unowned.installKind, AppUninstallInstallKind::folder) << "an entry no package owns is judged by what it runs";
    EXPECT_EQ(unowned.movedPaths, (QStringList{loose, tree.system(QStringLiteral("/opt/Loose"))}));
}

TEST(DpkgFileLists, TheAnswerNamesThePackageOfExactlyThePath)
{
    struct Case {
        const char* what;
        QByteArray answer;
        QByteArray path;
        std::optional<QString> package;
    };
    const Case cases[] = {
        {"one package", "editor: /usr/bin/editor\n", "/usr/bin/editor", QStringLiteral("editor")},
        {"an architecture", "libfoo1:amd64: /usr/lib/foo\n", "/usr/lib/foo", QStringLiteral("libfoo1")},
        {"shared by two", "base, editor: /usr/share\n", "/usr/share", QStringLiteral("base")},
        {"a wildcard's other match", "editor: /usr/bin/editorx\n", "/usr/bin/editor", std::nullopt},
        {"diversions first", "diversion by foo from: /usr/bin/editor\ndiversion by foo to: /usr/bin/editor.real\neditor: /usr/bin/editor\n",
         "/usr/bin/editor", QStringLiteral("editor")},
        {"only a diversion", "diversion by foo from: /usr/bin/editor\n", "/usr/bin/editor", std::nullopt},
        {"undecodable bytes", "editor: /usr/share/x\xfey\neditor: /usr/share/x\xfdy\n", "/usr/share/x\xfdy", QStringLiteral("editor")},
        {"nothing", "", "/usr/bin/editor", std::nullopt},
        {"no path", "editor: \n", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DpkgFileLists::packageOfSearchAnswer(c.answer, c.path), c.package) << c.what;
    EXPECT_EQ(DpkgFileLists::searchPattern("/usr/share/a*b?[c]\\d"), QByteArray("/usr/share/a\\*b\\?\\[c\\]\\\\d"));
    EXPECT_EQ(DpkgFileLists::searchPattern("/usr/share/x\xfey"), QByteArray("/usr/share/x?y")) << "the pattern is ASCII";
}

TEST(DpkgFileLists, PathsWithGlobCharactersAndUndecodableBytesFindTheirOwner)
{
    AppUninstallFakeTree tree;
    AppUninstallFakeTree::file(tree.system(QStringLiteral("/var/lib/dpkg/status")), 0,
                               "Package: editor-gtk\nStatus: install ok installed\nArchitecture: all\nVersion: 2\n"
                               "Maintainer: M <m@example.org>\nDescription: editor\n\n");
    AppUninstallFakeTree::file(tree.system(QStringLiteral("/var/lib/dpkg/info/editor-gtk.list")), 0,
                               "/.\n/usr\n/usr/share/applications/a*b.desktop\n/usr/share/applications/x\xfey.desktop\n");
    EXPECT_EQ(DpkgFileLists::owningPackage(tree.roots.systemRoot, QStringLiteral("/usr/share/applications/a*b.desktop")),
              QStringLiteral("editor-gtk"));
    EXPECT_EQ(DpkgFileLists::owningPackage(tree.roots.systemRoot, QStringLiteral("/usr/share/applications/aXb.desktop")), std::nullopt)
        << "a glob character in the path is not a wildcard";
    EXPECT_EQ(DpkgFileLists::owningPackage(tree.roots.systemRoot, NativePath::fromNative("/usr/share/applications/x\xfey.desktop")),
              QStringLiteral("editor-gtk"));
    EXPECT_EQ(DpkgFileLists::owningPackage(tree.roots.systemRoot, NativePath::fromNative("/usr/share/applications/x\xfdy.desktop")), std::nullopt)
        << "another byte at the wildcard's place is another path";
}

TEST(AppUninstallTargetReader, ABundleFolderNamesItsIdentifierAndExecutableInItsInfoPlist)
{
    AppUninstallFakeTree tree;
    const QString bundle = AppUninstallFakeTree::folder(tree.system(QStringLiteral("/Applications/Editor.app")));
    AppUninstallFakeTree::file(bundle + QStringLiteral("/Contents/Info.plist"), 0,
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               "<key>CFBundleIdentifier</key><string>org.example.fromplist</string>"
                               "<key>CFBundleExecutable</key><string>EditorBin</string></dict></plist>\n");
    const QString bare = AppUninstallFakeTree::folder(tree.system(QStringLiteral("/Applications/Bare.app")));

    AppUninstallTarget unnamed = readerTarget(bundle, QStringLiteral("org.example.editor"));
    unnamed.bundleIdentifier.reset();
    const AppUninstallTarget fromPlist = AppUninstallTargetReader::read(unnamed, tree.roots);
    EXPECT_EQ(fromPlist.bundleIdentifier, QStringLiteral("org.example.fromplist"));
    EXPECT_EQ(fromPlist.executableName, QStringLiteral("EditorBin"));
    EXPECT_EQ(fromPlist.movedPaths, QStringList{bundle});
    EXPECT_EQ(AppUninstallTargetReader::read(readerTarget(bundle, QStringLiteral("org.example.editor")), tree.roots).bundleIdentifier,
              QStringLiteral("org.example.editor"))
        << "the record's identifier stands over the Info.plist's";
    const AppUninstallTarget missing = AppUninstallTargetReader::read(readerTarget(bare, QStringLiteral("org.example.bare")), tree.roots);
    EXPECT_EQ(missing.bundleIdentifier, QStringLiteral("org.example.bare"));
    EXPECT_EQ(missing.executableName, std::nullopt);
}
