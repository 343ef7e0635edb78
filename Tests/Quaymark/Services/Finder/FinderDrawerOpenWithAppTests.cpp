// The applications offered to open a file: links resolved and the first of each kept, the program
// itself left out, file-browser order, and the name rule.
#include "Services/Finder/FinderDrawerOpenWithApp.hpp"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

// The desktop's answers, from tables.
class TableAppBindings final : public platform::AppBindings {
public:
    QStringList applicationsForContentType(const QString&) const override { return listed; }
    std::optional<QString> defaultApplicationForContentType(const QString&) const override { return std::nullopt; }
    QStringList applicationsForFile(const QString&) const override { return listed; }
    std::optional<QString> defaultApplicationForFile(const QString&) const override { return std::nullopt; }
    std::expected<void, QString> setDefaultApplicationForContentTypeOfFile(const QString&, const QString&) override
    {
        return std::unexpected(QStringLiteral("read-only"));
    }
    std::optional<platform::BundleMetadata> application(const QString& path) const override
    {
        const auto found = entries.constFind(path);
        return found == entries.cend() ? std::nullopt : std::optional(*found);
    }

    QStringList listed;
    QHash<QString, platform::BundleMetadata> entries;
};

class FinderDrawerOpenWithAppTest : public ::testing::Test {
protected:
    QString entry(const QString& fileName, std::optional<QString> id, std::optional<QString> displayName,
                  std::optional<QString> bundleName = std::nullopt)
    {
        const QString path = QDir(folder.path()).filePath(fileName);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        bindings.entries.insert(QFileInfo(path).canonicalFilePath(), {std::move(id), std::move(displayName), std::move(bundleName)});
        return QFileInfo(path).canonicalFilePath();
    }
    QStringList names(const QList<FinderDrawerOpenWithApp>& apps) const
    {
        QStringList out;
        for (const FinderDrawerOpenWithApp& app : apps)
            out.append(app.name);
        return out;
    }

    QTemporaryDir folder;
    TableAppBindings bindings;
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/report.txt"));
};

TEST_F(FinderDrawerOpenWithAppTest, TheProgramItselfIsNeverOffered)
{
    bindings.listed = {entry("quaymark.desktop", QStringLiteral("quaymark.desktop"), QStringLiteral("Quaymark")),
                       entry("editor.desktop", QStringLiteral("editor.desktop"), QStringLiteral("Editor"))};
    EXPECT_EQ(names(FinderDrawerOpenWithApp::apps(bindings, file, QStringLiteral("quaymark.desktop"))), QStringList{"Editor"});
    // Two missing identifiers are equal: a program without one leaves out entries without one.
    bindings.listed.append(entry("anonymous.desktop", std::nullopt, QStringLiteral("Anonymous")));
    EXPECT_EQ(names(FinderDrawerOpenWithApp::apps(bindings, file, std::nullopt)), (QStringList{"Editor", "Quaymark"}));
}

TEST_F(FinderDrawerOpenWithAppTest, AnEntryReachedThroughTwoPathsIsListedOnce)
{
    const QString real = entry("viewer.desktop", QStringLiteral("viewer.desktop"), QStringLiteral("Viewer"));
    const QString link = QDir(folder.path()).filePath(QStringLiteral("viewer-link.desktop"));
    ASSERT_TRUE(QFile::link(real, link));
    bindings.listed = {link, real, QDir(folder.path()).filePath(QStringLiteral("./viewer.desktop"))};
    const QList<FinderDrawerOpenWithApp> apps = FinderDrawerOpenWithApp::apps(bindings, file, QStringLiteral("quaymark.desktop"));
    ASSERT_EQ(apps.size(), 1);
    EXPECT_EQ(apps[0].appURL, QUrl::fromLocalFile(real)) << "the resolved path";
}

TEST_F(FinderDrawerOpenWithAppTest, NumbersSortByValueAndEqualNamesKeepTheDesktopsOrder)
{
    const QString ten = entry("ten.desktop", QStringLiteral("ten"), QStringLiteral("Editor 10"));
    const QString two = entry("two.desktop", QStringLiteral("two"), QStringLiteral("editor 2"));
    const QString firstSame = entry("same-a.desktop", QStringLiteral("same-a"), QStringLiteral("Atlas"));
    const QString secondSame = entry("same-b.desktop", QStringLiteral("same-b"), QStringLiteral("Atlas"));
    bindings.listed = {ten, secondSame, two, firstSame};
    const QList<FinderDrawerOpenWithApp> apps = FinderDrawerOpenWithApp::apps(bindings, file, QStringLiteral("quaymark.desktop"));
    EXPECT_EQ(names(apps), (QStringList{"Atlas", "Atlas", "editor 2", "Editor 10"}));
    ASSERT_EQ(apps.size(), 4);
    EXPECT_EQ(apps[0].appURL, QUrl::fromLocalFile(secondSame)) << "listed first by the desktop";
    EXPECT_EQ(apps[1].appURL, QUrl::fromLocalFile(firstSame));
}

struct NameCase {
    const char* fileName;
    std::optional<QString> displayName;
    std::optional<QString> bundleName;
    bool known;
    const char* expected;
};

class FinderDrawerOpenWithAppName : public FinderDrawerOpenWithAppTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FinderDrawerOpenWithAppName, DisplayNameThenNameThenFileName)
{
    const NameCase& c = GetParam();
    QString path = entry(QString::fromUtf8(c.fileName), QStringLiteral("id"), c.displayName, c.bundleName);
    if (!c.known)
        bindings.entries.clear();
    EXPECT_EQ(FinderDrawerOpenWithApp::appName(bindings, QUrl::fromLocalFile(path)), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, FinderDrawerOpenWithAppName,
    ::testing::Values(NameCase{"a.desktop", QStringLiteral("Shown"), QStringLiteral("Plain"), true, "Shown"},
                    NameCase{"b.desktop", QStringLiteral(""), QStringLiteral("Plain"), true, "Plain"},
                    NameCase{"c.desktop", std::nullopt, QStringLiteral("Plain"), true, "Plain"},
                    NameCase{"Sketch Pad.app", QStringLiteral(""), QStringLiteral(""), true, "Sketch Pad"},
                    NameCase{"org.example.Notes.desktop", std::nullopt, std::nullopt, true, "org.example.Notes"},
                    NameCase{"Unknown.app", QStringLiteral("Never read"), std::nullopt, false, "Unknown"}));

} // namespace
