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

    EXPECT_FALSE(ApplicationStoreSearch::findSoftwareCentre([](const QString&) { return false; })) << "no desktop entry: no store search";
    const auto found = ApplicationStoreSearch::findSoftwareCentre(
        [](const QString& identifier) { return identifier == ApplicationStoreSearch::softwareCentreIdentifier; });
    previousPath.reset();
    ASSERT_TRUE(found);
    const QString program = found->program;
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

// GNOME Software and Discover, each by its desktop entry and its program on PATH (stand-ins in a
// folder of their own): the first one with both is the drawer's, by its name.
TEST(ApplicationStoreSearch, EitherSoftwareCentreIsFoundByItsEntryAndProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* program : {"gnome-software", "plasma-discover"}) {
        QFile file(dir.filePath(QLatin1String(program)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    const quaymark::testing::ScopedEnvironmentVariable previousPath("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()));
    const struct {
        QStringList entries;
        const char* name; // empty: none
        const char* program;
    } cases[] = {
        {{QStringLiteral("org.gnome.Software")}, "GNOME Software", "gnome-software"},
        {{QStringLiteral("org.kde.discover")}, "Discover", "plasma-discover"},
        {{QStringLiteral("org.kde.discover"), QStringLiteral("org.gnome.Software")}, "GNOME Software", "gnome-software"},
        {{QStringLiteral("org.example.Other")}, "", ""},
        {{}, "", ""},
    };
    for (const auto& c : cases) {
        const auto found = ApplicationStoreSearch::findSoftwareCentre([&](const QString& id) { return c.entries.contains(id); });
        if (!*c.name) {
            EXPECT_FALSE(found.has_value()) << qPrintable(c.entries.join(u','));
            continue;
        }
        ASSERT_TRUE(found.has_value()) << qPrintable(c.entries.join(u','));
        EXPECT_EQ(found->name, QLatin1String(c.name));
        EXPECT_EQ(found->program, dir.filePath(QLatin1String(c.program)));
    }
    // An entry whose program is gone is not a software centre.
    QFile::remove(dir.filePath(QStringLiteral("plasma-discover")));
    EXPECT_FALSE(ApplicationStoreSearch::findSoftwareCentre([](const QString& id) { return id == QStringLiteral("org.kde.discover"); }));
}
