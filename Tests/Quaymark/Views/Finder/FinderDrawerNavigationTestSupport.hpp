#pragma once

// A Finder drawer state over a temporary folder tree, its own stores and a manual clock; its pool
// work waits until the test runs it.
#include "Foundation/Scheduler.hpp"
#include "Models/StandardizedPath.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Finder/FinderDrawerRecentAccessStore.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace quaymark {

class FinderDrawerNavigationTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(tree.isValid());
        store = std::make_unique<QuaymarkConfigurationStore>(dir.filePath(QStringLiteral("configuration.json")));
        runtime = std::make_unique<QuaymarkRuntimeStore>(dir.filePath(QStringLiteral("runtime.json")));
        view = std::make_unique<FinderDrawerView>(store.get(), &scheduler);
        view->recentAccessStore = runtime.get();
        view->poolResults.runner = [this](std::function<void()> job) { poolJobs.append(std::move(job)); };
        view->showsHiddenFiles = [] { return false; };
        view->updateFocusedContentHeight = [this](std::optional<double> height) { heights.append(height); };
        view->setFocusedFolderWidth = [this](bool on) { widthCalls.append(on ? "protected on" : "folder off"); };
        view->setFocusedPreviewWidth = [this](bool on, bool) { widthCalls.append(on ? "preview on" : "preview off"); };
        view->useUnprotectedFocusedFolderWidth = [this] { widthCalls.append("unprotected on"); };
        // One root folder, the home.
        home = makeFolder(QStringLiteral("home"));
        view->folders = {rootAt(home)};
    }

    // Runs the waiting pool work (and what it starts) and delivers the results.
    void runPool()
    {
        for (int round = 0; round < 20 && !poolJobs.isEmpty(); ++round) {
            const auto due = std::exchange(poolJobs, {});
            for (const auto& job : due)
                job();
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }
    // A folder below the tree, made with its parents.
    QString makeFolder(const QString& relative)
    {
        const QString path = tree.filePath(relative);
        EXPECT_TRUE(QDir().mkpath(path));
        return standardizedPath(path);
    }
    QString makeFile(const QString& relative)
    {
        const QString path = tree.filePath(relative);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return standardizedPath(path);
    }
    static FinderDrawerFolder rootAt(const QString& path, QList<FinderDrawerFileItem> items = {})
    {
        FinderDrawerFolder folder;
        folder.id = path;
        folder.name = QUrl::fromLocalFile(path).fileName();
        folder.url = QUrl::fromLocalFile(path);
        folder.items = std::move(items);
        return folder;
    }
    static FinderDrawerFileItem itemAt(const QString& path, bool directory)
    {
        FinderDrawerFileItem item;
        item.id = path;
        item.url = QUrl::fromLocalFile(path);
        item.name = item.url.fileName();
        item.iconURL = item.url;
        item.isDirectory = directory;
        return item;
    }
    static QStringList ids(const QList<FinderDrawerFolder>& folders)
    {
        QStringList list;
        for (const FinderDrawerFolder& folder : folders)
            list.append(folder.id);
        return list;
    }
    QStringList recentPaths() const
    {
        QStringList paths;
        for (const FinderDrawerRecentAccessEntry& entry : view->recentAccessEntries())
            paths.append(entry.path);
        return paths;
    }
    // A visit stored as made `secondsAgo` before the clock's now.
    void storeVisits(const QStringList& paths, double secondsAgo)
    {
        QList<FinderDrawerRecentAccessEntry> entries;
        const double now = finderDrawerReferenceSeconds(scheduler.clock().now());
        for (const QString& path : paths)
            entries.append({path, now - secondsAgo});
        runtime->setData(FinderDrawerRecentAccessStore::text(entries).toUtf8(), FinderDrawerRecentAccessStore::foldersKey);
    }
    std::optional<QString> storedSuppressionText() const
    {
        const std::optional<QByteArray> bytes = runtime->data(FinderDrawerRecentAccessStore::suppressionKey);
        return bytes ? std::optional(QString::fromUtf8(*bytes)) : std::nullopt;
    }

    QTemporaryDir dir;
    QTemporaryDir tree;
    ManualScheduler scheduler;
    std::unique_ptr<QuaymarkConfigurationStore> store;
    std::unique_ptr<QuaymarkRuntimeStore> runtime;
    std::unique_ptr<FinderDrawerView> view;
    QString home;
    QList<std::function<void()>> poolJobs;
    QList<std::optional<double>> heights;
    QStringList widthCalls;
};

} // namespace quaymark
