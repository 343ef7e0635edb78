#include "Services/AppLibrary/Actions/ApplicationStoreSearch.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace quaymark;

TEST(ApplicationStoreSearch, TheStoreAddressEncodesTheQuerySeparators)
{
    struct Case {
        QString query;
        QString encodedQuery;
    };
    const Case cases[] = {
        {QStringLiteral("a&b"), QStringLiteral("a%26b")},
        {QStringLiteral("c++"), QStringLiteral("c%2B%2B")},
        {QStringLiteral("x=y?"), QStringLiteral("x%3Dy%3F")},
        {QStringLiteral("text editor"), QStringLiteral("text%20editor")},
        {QStringLiteral("a/b:c"), QStringLiteral("a/b:c")},
        {QStringLiteral("记事本"), QStringLiteral("%E8%AE%B0%E4%BA%8B%E6%9C%AC")},
        {QStringLiteral("#%"), QStringLiteral("%23%25")},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = ApplicationStoreSearch::appStoreSearchURL(c.query);
        ASSERT_TRUE(url.has_value()) << c.query.toStdString();
        EXPECT_EQ(url->toString(QUrl::FullyEncoded),
                  QStringLiteral("macappstore:search.store.example/WebObjects/MZSearch.woa/wa/search?q=") + c.encodedQuery)
            << c.query.toStdString();
        EXPECT_EQ(url->scheme(), QStringLiteral("macappstore"));
    }
}

// A stand-in software centre on PATH writes the arguments it got, one per line: the query
// arrives as one argument, as typed, with nothing a shell would have read into it.
TEST(ApplicationStoreSearch, TheSoftwareCentreGetsTheQueryAsOneArgumentWithoutAShell)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("arguments"));
    const QString script = dir.filePath(ApplicationStoreSearch::softwareCentreProgram);
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \"$0.part\"\nmv \"$0.part\" \"" +
               QFile::encodeName(record) + "\"\n");
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    std::optional<quaymark::testing::ScopedEnvironmentVariable> previousPath(std::in_place, "PATH");
    qputenv("PATH", QFile::encodeName(dir.path()) + ":" + previousPath->previous().value_or(QByteArray()));

    EXPECT_TRUE(ApplicationStoreSearch::softwareCentrePath(false).isEmpty()) << "no desktop entry: no store search";
    const QString program = ApplicationStoreSearch::softwareCentrePath(true);
    previousPath.reset();
    ASSERT_EQ(program, script);

    const QString query = QStringLiteral("text editor; touch ") + dir.filePath(QStringLiteral("pwned")) + QStringLiteral(" $(id) `id` 'q' \"r\" *");
    ASSERT_TRUE(ApplicationStoreSearch::startSoftwareCentreSearch(program, query));
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!QFile::exists(record) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile written(record);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the stand-in ran";
    EXPECT_EQ(QString::fromUtf8(written.readAll()), QStringLiteral("--search\n") + query + u'\n');
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(ApplicationStoreSearch::startSoftwareCentreSearch(QString(), query)) << "no program: nothing starts";
}
