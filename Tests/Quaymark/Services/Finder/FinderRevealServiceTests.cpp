#include "Services/Finder/FinderRevealService.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quaymark;

namespace {

// A file manager that answers as told: `answers` false plays one that failed or timed out.
class ScriptedFileManager final : public platform::FileReveal {
public:
    void showItems(QList<QUrl> urls, Duration timeout, QObject* context, std::function<void(bool)> done) override
    {
        shown << urls;
        timeouts << timeout;
        QMetaObject::invokeMethod(context, [done = std::move(done), ok = answers] { done(ok); }, Qt::QueuedConnection);
    }
    QList<QList<QUrl>> shown;
    QList<Duration> timeouts;
    bool answers = true;
};

struct FinderReveal : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QDir().mkpath(folder.filePath(QStringLiteral("a")));
        QDir().mkpath(folder.filePath(QStringLiteral("b")));
        for (const char* name : {"a/one.txt", "a/two.txt", "b/three.txt"}) {
            QFile file(folder.filePath(QString::fromUtf8(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("gone")), folder.filePath(QStringLiteral("broken"))));
    }
    QUrl at(const QString& relative) const { return QUrl::fromLocalFile(folder.filePath(relative)); }

    QTemporaryDir folder;
    std::shared_ptr<ScriptedFileManager> fileManager = std::make_shared<ScriptedFileManager>();
    QList<QUrl> opened;
    FinderRevealService service{fileManager, [this](const QUrl& url) { opened << url; }};
};

TEST_F(FinderReveal, OneItemIsRevealedOnlyWhenSomethingIsThere)
{
    struct Case {
        const char* what;
        QUrl url;
        bool revealed;
    };
    const Case cases[] = {
        {"a file", at(QStringLiteral("a/one.txt")), true},
        {"a folder", at(QStringLiteral("b")), true},
        {"a path with dots and double slashes", QUrl::fromLocalFile(folder.path() + QStringLiteral("//b/../a/./one.txt")), true},
        {"nothing there", at(QStringLiteral("a/missing.txt")), false},
        {"a broken link", at(QStringLiteral("broken")), false},
        {"not a file", QUrl(QStringLiteral("https://example.com/a")), false},
    };
    for (const Case& c : cases) {
        fileManager->shown.clear();
        EXPECT_EQ(service.reveal(c.url), c.revealed) << c.what;
        EXPECT_EQ(fileManager->shown.size(), c.revealed ? 1 : 0) << c.what;
    }
    service.reveal(QUrl::fromLocalFile(folder.path() + QStringLiteral("//b/../a/./one.txt")));
    ASSERT_EQ(fileManager->shown.size(), 1);
    EXPECT_EQ(fileManager->shown.front(), QList<QUrl>{at(QStringLiteral("a/one.txt"))});
    EXPECT_EQ(fileManager->timeouts.back(), FinderRevealService::showTimeout);
}

TEST_F(FinderReveal, AListGoesInOneRequestInItsOrderAndTheEmptyListInNone)
{
    service.reveal(QList<QUrl>{});
    EXPECT_TRUE(fileManager->shown.isEmpty());
    const QList<QUrl> items{at(QStringLiteral("b/three.txt")), at(QStringLiteral("a/one.txt")), at(QStringLiteral("a/missing"))};
    service.reveal(items);
    ASSERT_EQ(fileManager->shown.size(), 1);
    EXPECT_EQ(fileManager->shown.front(), items);
    QTest::qWait(0);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(FinderReveal, WhenNoFileManagerAnswersTheFoldersAreOpened)
{
    fileManager->answers = false;
    service.reveal(QList<QUrl>{at(QStringLiteral("b/three.txt")), at(QStringLiteral("a/one.txt")), at(QStringLiteral("a/two.txt"))});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 10000));
    EXPECT_EQ(opened, (QList<QUrl>{at(QStringLiteral("b")), at(QStringLiteral("a"))}));

    opened.clear();
    FinderRevealService without(nullptr, [this](const QUrl& url) { opened << url; });
    EXPECT_TRUE(without.reveal(at(QStringLiteral("a/one.txt"))));
    EXPECT_EQ(opened, QList<QUrl>{at(QStringLiteral("a"))});
}

TEST(FinderRevealFolders, DistinctEnclosingFoldersBounded)
{
    QList<QUrl> many;
    for (int i = 0; i < 20; ++i)
        many << QUrl::fromLocalFile(QStringLiteral("/data/f%1/item").arg(i));
    const QList<QUrl> folders = FinderRevealService::enclosingFolders(many);
    ASSERT_EQ(folders.size(), FinderRevealService::maximumFallbackFolders);
    EXPECT_EQ(folders.front(), QUrl::fromLocalFile(QStringLiteral("/data/f0")));
    EXPECT_EQ(FinderRevealService::enclosingFolders({QUrl::fromLocalFile(QStringLiteral("/"))}), QList<QUrl>{QUrl::fromLocalFile("/")});
}

} // namespace
