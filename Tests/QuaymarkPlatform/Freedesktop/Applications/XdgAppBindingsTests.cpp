#include "Freedesktop/Applications/XdgAppBindings.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

namespace quaymark::platform {
namespace {

void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}

QByteArray readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray entry(const char* name, const char* mimeTypes, const char* extra = "")
{
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\nExec=true %f\nMimeType=" + mimeTypes + "\n" + extra;
}

// A desktop of its own: user and system data folders with entries, user and system association
// lists. Nothing of the machine's own associations is read or written.
class XdgAppBindingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        directories.configHome = path("config");
        directories.configDirs = {path("etc")};
        directories.dataHome = path("home-data");
        directories.dataDirs = {path("system-data")};
        directories.desktopNames = {QStringLiteral("gnome")};

        writeText(userApps("editor.desktop"), entry("Editor", "text/plain;text/markdown;", "Name[de]=Bearbeiter\n"));
        writeText(systemApps("viewer.desktop"), entry("Viewer", "text/plain;image/png;"));
        writeText(systemApps("kde/writer.desktop"), entry("Writer", "text/plain;"));
        // The user's copy hides the system's entry of the same id.
        writeText(userApps("gone.desktop"), entry("Gone", "text/plain;", "Hidden=true\n"));
        writeText(systemApps("gone.desktop"), entry("Gone", "text/plain;"));
        writeText(systemApps("tool.desktop"), "[Desktop Entry]\nType=Link\nName=Tool\nMimeType=text/plain;\n");
    }
    QString path(const QString& relative) const { return QDir(root.path()).filePath(relative); }
    QString userApps(const QString& name) const { return path(QStringLiteral("home-data/applications/") + name); }
    QString systemApps(const QString& name) const { return path(QStringLiteral("system-data/applications/") + name); }
    QString sample(const QString& name, const QByteArray& content = "sample\n")
    {
        const QString file = path(QStringLiteral("files/") + name);
        writeText(file, content);
        return file;
    }

    QTemporaryDir root;
    XdgAppBindings::Directories directories;
};

TEST_F(XdgAppBindingsTest, aSchemesHandlerIsTheDefaultNamedForItElseAnEntryDeclaringIt)
{
    writeText(userApps("mail.desktop"), entry("Mail", "x-scheme-handler/mailto;"));
    writeText(systemApps("post.desktop"), entry("Post", "x-scheme-handler/mailto;"));
    XdgAppBindings bindings(directories);
    EXPECT_EQ(bindings.defaultApplicationForContentType(QStringLiteral("x-scheme-handler/mailto")), userApps("mail.desktop"))
        << "no default named: the first entry that declares the scheme";
    writeText(path("config/mimeapps.list"), "[Default Applications]\nx-scheme-handler/mailto=post.desktop\n");
    EXPECT_EQ(bindings.defaultApplicationForContentType(QStringLiteral("x-scheme-handler/mailto")), systemApps("post.desktop"));
    EXPECT_EQ(bindings.defaultApplicationForContentType(QStringLiteral("x-scheme-handler/nobody")), std::nullopt);
    EXPECT_EQ(bindings.defaultApplicationForContentType(QStringLiteral("no/such-type")), std::nullopt);
}

TEST_F(XdgAppBindingsTest, entriesDeclaringATypeOrItsParentAreListedWithAddedFirstAndRemovedLeftOut)
{
    XdgAppBindings bindings(directories);
    EXPECT_EQ(bindings.applicationsForContentType(QStringLiteral("text/plain")),
              (QStringList{userApps("editor.desktop"), systemApps("kde/writer.desktop"), systemApps("viewer.desktop")}))
        << "hidden entries and non-applications are not listed";
    EXPECT_EQ(bindings.applicationsForContentType(QStringLiteral("text/markdown")).value(0), userApps("editor.desktop"))
        << "those naming the type itself come before those of its parent";
    EXPECT_EQ(bindings.applicationsForContentType(QStringLiteral("text/markdown")).size(), 3);

    writeText(path("config/mimeapps.list"),
              "[Added Associations]\nimage/png=kde-writer.desktop;\n[Removed Associations]\ntext/plain=viewer.desktop;\n");
    EXPECT_EQ(bindings.applicationsForContentType(QStringLiteral("image/png")),
              (QStringList{systemApps("kde/writer.desktop"), systemApps("viewer.desktop")}));
    EXPECT_EQ(bindings.applicationsForContentType(QStringLiteral("text/plain")),
              (QStringList{userApps("editor.desktop"), systemApps("kde/writer.desktop")}));
    EXPECT_EQ(bindings.applicationsForFile(sample(QStringLiteral("notes.md"))).value(0), userApps("editor.desktop"));
    EXPECT_TRUE(bindings.applicationsForContentType(QStringLiteral("application/octet-stream")).isEmpty());
}

TEST_F(XdgAppBindingsTest, theDefaultComesFromTheFirstListNamingAnInstalledEntry)
{
    XdgAppBindings bindings(directories);
    EXPECT_EQ(bindings.defaultApplicationForContentType(QStringLiteral("text/plain")), userApps("editor.desktop"))
        << "without a default the most preferred able entry";

    writeText(path("system-data/applications/mimeapps.list"), "[Default Applications]\ntext/plain=viewer.desktop\n");
    EXPECT_EQ(bindings.defaultApplicationForContentType(QStringLiteral("text/plain")), systemApps("viewer.desktop"));
    writeText(path("etc/mimeapps.list"), "[Default Applications]\ntext/plain=missing.desktop;gone.desktop;kde-writer.desktop;\n");
    EXPECT_EQ(bindings.defaultApplicationForContentType(QStringLiteral("text/plain")), systemApps("kde/writer.desktop"))
        << "ids that are not installed (or hidden) are passed over";
    writeText(path("config/mimeapps.list"), "[Default Applications]\ntext/plain=viewer.desktop;\n");
    writeText(path("config/gnome-mimeapps.list"), "[Default Applications]\ntext/plain=editor.desktop;\n");
    EXPECT_EQ(bindings.defaultApplicationForContentType(QStringLiteral("text/plain")), userApps("editor.desktop"))
        << "the desktop's own list comes first";
    EXPECT_EQ(bindings.defaultApplicationForFile(sample(QStringLiteral("notes.md"))), userApps("editor.desktop"))
        << "markdown falls back on the default of plain text";
    EXPECT_EQ(bindings.defaultApplicationForContentType(QStringLiteral("image/png")), systemApps("viewer.desktop"));
}

TEST_F(XdgAppBindingsTest, aTypeTheDatabaseLacksIsLookedUpByItsOwnName)
{
    // As a folder's type is where no MIME database is found: the lists and entries still name it.
    writeText(userApps("lister.desktop"), entry("Lister", "application/x-qzqz-unlisted;"));
    writeText(systemApps("other.desktop"), entry("Other", "application/x-qzqz-unlisted;application/x-qzqz-declared;"));
    writeText(path("config/mimeapps.list"),
              "[Default Applications]\napplication/x-qzqz-unlisted=other.desktop\napplication/octet-stream=viewer.desktop\n"
              "not a type=viewer.desktop\n");
    XdgAppBindings bindings(directories);
    const struct {
        const char* type;
        std::optional<QString> expected;
    } cases[] = {
        {"application/x-qzqz-unlisted", systemApps("other.desktop")},
        {"application/x-qzqz-declared", systemApps("other.desktop")},
        {"application/x-qzqz-nobody", std::nullopt},
        {"application/octet-stream", std::nullopt},
        {"not a type", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bindings.defaultApplicationForContentType(QString::fromLatin1(c.type)), c.expected) << c.type;
    EXPECT_EQ(bindings.applicationsForContentType(QStringLiteral("application/x-qzqz-unlisted")),
              (QStringList{userApps("lister.desktop"), systemApps("other.desktop")}));
}

TEST_F(XdgAppBindingsTest, settingADefaultWritesTheUsersListKeepingEverythingElse)
{
    XdgAppBindings bindings(directories);
    const QByteArray before = "# mine\n[Added Associations]\ntext/plain=viewer.desktop;\n\n"
                              "[Default Applications]\nimage/png=viewer.desktop;\ntext/markdown=kde-writer.desktop;\n"
                              "\n[Other]\nkey=value\n";
    writeText(path("config/mimeapps.list"), before);
    const QString notes = sample(QStringLiteral("notes.md"));

    ASSERT_TRUE(bindings.setDefaultApplicationForContentTypeOfFile(userApps("editor.desktop"), notes));
    EXPECT_EQ(readText(path("config/mimeapps.list")),
              QByteArray("# mine\n[Added Associations]\ntext/plain=viewer.desktop;\n\n"
                         "[Default Applications]\nimage/png=viewer.desktop;\ntext/markdown=editor.desktop;kde-writer.desktop;\n"
                         "\n[Other]\nkey=value\n"));
    EXPECT_EQ(bindings.defaultApplicationForFile(notes), userApps("editor.desktop"));

    ASSERT_TRUE(bindings.setDefaultApplicationForContentTypeOfFile(systemApps("viewer.desktop"), sample(QStringLiteral("a.txt"))));
    EXPECT_EQ(bindings.defaultApplicationForContentType(QStringLiteral("text/plain")), systemApps("viewer.desktop"));
    EXPECT_TRUE(readText(path("config/mimeapps.list")).contains("text/markdown=editor.desktop;kde-writer.desktop;\ntext/plain=viewer.desktop;\n"));
}

TEST_F(XdgAppBindingsTest, aDefaultIsRefusedForUnknownFilesAndEntriesOutsideTheApplicationFolders)
{
    XdgAppBindings bindings(directories);
    EXPECT_FALSE(bindings.setDefaultApplicationForContentTypeOfFile(userApps("editor.desktop"), sample(QStringLiteral("x.qzqzunknown"), QByteArray("\x00\x01\x02\xff", 4))))
        << "a default for the generic type would take over every unknown file";
    const QString stray = path("elsewhere/stray.desktop");
    writeText(stray, entry("Stray", "text/plain;"));
    EXPECT_FALSE(bindings.setDefaultApplicationForContentTypeOfFile(stray, sample(QStringLiteral("a.txt"))));
    EXPECT_FALSE(bindings.setDefaultApplicationForContentTypeOfFile(userApps("gone.desktop"), sample(QStringLiteral("a.txt"))));
    EXPECT_FALSE(QFileInfo::exists(path("config/mimeapps.list"))) << "nothing was written";
}

TEST_F(XdgAppBindingsTest, anEntryDescribesItselfByIdAndName)
{
    XdgAppBindings bindings(directories);
    const auto writer = bindings.application(systemApps("kde/writer.desktop"));
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->bundleIdentifier, QStringLiteral("kde-writer.desktop"));
    EXPECT_EQ(writer->displayName, QStringLiteral("Writer"));
    EXPECT_FALSE(bindings.application(userApps("gone.desktop")));
    EXPECT_FALSE(bindings.application(systemApps("tool.desktop")));
    const QString text = sample(QStringLiteral("entry.txt"));
    writeText(text, entry("Text", "text/plain;"));
    EXPECT_FALSE(bindings.application(text)) << "only entry files";
}

// Lists and entries of the largest size are read, one byte more is not; a FIFO in a list's place
// would block the reader and the writer forever: it counts as no list and is not written over.
TEST_F(XdgAppBindingsTest, onlyRegularFilesUpToTheBoundAreRead)
{
    XdgAppBindings bindings(directories);
    // `text` padded with a comment line to the bound plus `extra` bytes.
    const auto padded = [](const QByteArray& text, qint64 extra) {
        return text + "#" + QByteArray(XdgAppBindings::maximumFileBytes + extra - text.size() - 2, 'x') + "\n";
    };
    const QByteArray defaults = "[Default Applications]\ntext/plain=viewer.desktop;\n";
    struct Case {
        qint64 extra;
        QString expectedDefault;
        bool entryListed;
    };
    for (const Case& c : {Case{0, systemApps("viewer.desktop"), true}, Case{1, userApps("editor.desktop"), false}}) {
        writeText(path("config/mimeapps.list"), padded(defaults, c.extra));
        writeText(userApps("big.desktop"), padded(entry("Big", "image/gif;"), c.extra));
        EXPECT_EQ(bindings.defaultApplicationForContentType(QStringLiteral("text/plain")), c.expectedDefault) << "extra " << c.extra;
        EXPECT_EQ(bindings.applicationsForContentType(QStringLiteral("image/gif")).contains(userApps("big.desktop")), c.entryListed)
            << "extra " << c.extra;
    }

    const QString list = path("config/mimeapps.list");
    ASSERT_TRUE(QFile::remove(list));
    ASSERT_EQ(::mkfifo(QFile::encodeName(list).constData(), 0600), 0);
    EXPECT_EQ(bindings.defaultApplicationForContentType(QStringLiteral("text/plain")), userApps("editor.desktop"));
    EXPECT_FALSE(bindings.setDefaultApplicationForContentTypeOfFile(systemApps("viewer.desktop"), sample(QStringLiteral("notes.txt"))).has_value());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(list).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO is left as it was";
}

TEST_F(XdgAppBindingsTest, theEnvironmentNamesTheFolders)
{
    // As on a desktop that sets neither: afterwards both are unset again, not empty (an empty
    // XDG_DATA_DIRS would leave later tests of this process without the system's folders).
    const quaymark::testing::ScopedEnvironmentVariable outerDirs("XDG_DATA_DIRS", std::nullopt);
    const quaymark::testing::ScopedEnvironmentVariable outerDesktop("XDG_CURRENT_DESKTOP", std::nullopt);
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    std::optional<XdgAppBindings::Directories> read;
    {
        const quaymark::testing::ScopedEnvironmentVariable config("XDG_CONFIG_HOME", path("config").toUtf8());
        const quaymark::testing::ScopedEnvironmentVariable dirs("XDG_DATA_DIRS", (path("a") + QLatin1Char(':') + path("b")).toUtf8());
        const quaymark::testing::ScopedEnvironmentVariable desktop("XDG_CURRENT_DESKTOP", QByteArray("ubuntu:GNOME"));
        read = XdgAppBindings::Directories::fromEnvironment();
    }
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_DATA_DIRS"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_CURRENT_DESKTOP"));
    EXPECT_EQ(qgetenv("XDG_CONFIG_HOME"), configHome);
    const XdgAppBindings::Directories& fromEnvironment = *read;
    EXPECT_EQ(fromEnvironment.configHome, path("config"));
    EXPECT_EQ(fromEnvironment.dataDirs, (QStringList{path("a"), path("b")}));
    EXPECT_EQ(fromEnvironment.desktopNames, (QStringList{QStringLiteral("ubuntu"), QStringLiteral("gnome")}));
    const XdgAppBindings bindings(fromEnvironment);
    EXPECT_EQ(bindings.userAssociationFile(), path("config/mimeapps.list"));
    EXPECT_EQ(bindings.associationFiles().mid(0, 3),
              (QStringList{path("config/ubuntu-mimeapps.list"), path("config/gnome-mimeapps.list"), path("config/mimeapps.list")}));
}

struct SettingCase {
    const char* name;
    QByteArray before;
    QByteArray after;
};

void PrintTo(const SettingCase& c, std::ostream* out)
{
    *out << c.name;
}

class SettingDefaultText : public ::testing::TestWithParam<SettingCase> {};

TEST_P(SettingDefaultText, changesOnlyTheTypesLine)
{
    EXPECT_EQ(XdgAppBindings::settingDefault(GetParam().before, QStringLiteral("text/plain"), QStringLiteral("new.desktop")),
              GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingDefaultText,
    ::testing::Values(
        SettingCase{"empty", "", "[Default Applications]\ntext/plain=new.desktop;\n"},
        SettingCase{"sectionMissing", "[Added Associations]\ntext/plain=a.desktop;",
                    "[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\ntext/plain=new.desktop;\n"},
        SettingCase{"keyMissing", "[Default Applications]\n# note\nimage/png=a.desktop\n\n[Later]\nx=y\n",
                    "[Default Applications]\n# note\nimage/png=a.desktop\ntext/plain=new.desktop;\n\n[Later]\nx=y\n"},
        SettingCase{"keyPresent", "[Default Applications]\ntext/plain = old.desktop;new.desktop;other.desktop\n",
                    "[Default Applications]\ntext/plain=new.desktop;old.desktop;other.desktop;\n"},
        SettingCase{"duplicateLines", "[Default Applications]\ntext/plain=a.desktop\nimage/png=b.desktop\ntext/plain=c.desktop\n",
                    "[Default Applications]\ntext/plain=new.desktop;a.desktop;c.desktop;\nimage/png=b.desktop\n"},
        SettingCase{"otherSectionsUntouched", "[Removed Associations]\ntext/plain=x.desktop\n[Default Applications]\n",
                    "[Removed Associations]\ntext/plain=x.desktop\n[Default Applications]\ntext/plain=new.desktop;\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AssociationList, readsTheThreeSectionsByCanonicalTypeNames)
{
    const auto list = XdgAppBindings::parseAssociations("[Default Applications]\ntext/plain=a.desktop;;b.desktop\n"
                                                        "# c\n[Added Associations]\ntext/x-markdown=m.desktop;\n"
                                                        "[Removed Associations]\nimage/png=r.desktop\n[Desktop Entry]\nName=x\n");
    EXPECT_EQ(list.defaults.value(QStringLiteral("text/plain")), (QStringList{QStringLiteral("a.desktop"), QStringLiteral("b.desktop")}));
    EXPECT_EQ(list.added.value(QStringLiteral("text/markdown")), QStringList{QStringLiteral("m.desktop")}) << "an alias is its type";
    EXPECT_EQ(list.removed.value(QStringLiteral("image/png")), QStringList{QStringLiteral("r.desktop")});
    EXPECT_EQ(list.defaults.size(), 1);
}

} // namespace
} // namespace quaymark::platform
