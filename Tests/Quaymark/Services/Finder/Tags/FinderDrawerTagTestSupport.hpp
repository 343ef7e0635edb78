#pragma once

// What the tag tests share: attributes in memory, a disk-backed folder of real files, and a walker
// the test drives.
#include "Services/Finder/Tags/FinderDrawerTagAttribute.hpp"

#include "Files/ExtendedAttributes.hpp"
#include "Platform/System/Spotlight.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QTemporaryDir>

#include <cerrno>
#include <optional>
#include <sys/xattr.h>

namespace quaymark::tag_tests {

// Attributes held in memory, counting the writes and removals that reach them.
struct FakeTagAttributes {
    // Set by the test only while no writer runs.
    QHash<QString, QByteArray> values;
    QHash<QString, int> readErrors;
    int writes = 0;
    int removals = 0;

    FinderDrawerTagStore store()
    {
        FinderDrawerTagStore store;
        store.read = [this](const QString& path) -> platform::ExtendedAttributes::ReadOutcome {
            if (readErrors.contains(path))
                return {std::nullopt, readErrors.value(path)};
            if (!values.contains(path))
                return {std::nullopt, ENODATA};
            return {values.value(path), 0};
        };
        store.write = [this](const QString& path, const QByteArray& value) {
            ++writes;
            values.insert(path, value);
            return 0;
        };
        store.remove = [this](const QString& path) {
            ++removals;
            return values.remove(path) ? 0 : ENODATA;
        };
        return store;
    }
};


// The real attributes, counting the writes and removals that reach each file (any thread).
struct CountingTagStore {
    QMutex lock;
    QHash<QString, int> changes;

    FinderDrawerTagStore store()
    {
        FinderDrawerTagStore real = FinderDrawerTagStore::real();
        FinderDrawerTagStore counting = real;
        counting.write = [this, real](const QString& path, const QByteArray& value) {
            count(path);
            return real.write(path, value);
        };
        counting.remove = [this, real](const QString& path) {
            count(path);
            return real.remove(path);
        };
        return counting;
    }
    void count(const QString& path)
    {
        QMutexLocker locked(&lock);
        ++changes[path];
    }
    QHash<QString, int> taken()
    {
        QMutexLocker locked(&lock);
        return std::exchange(changes, {});
    }
};

// A folder on a disk-backed file system: the build tree (tmpfs may refuse user attributes).
class FinderDrawerTagFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(QStringLiteral(QUAYMARK_TEST_BINARY_DIR "/tmp"));
        m_dir.emplace(QStringLiteral(QUAYMARK_TEST_BINARY_DIR "/tmp/tags-XXXXXX"));
        ASSERT_TRUE(m_dir->isValid());
        const QString probe = make(QStringLiteral("probe"));
        if (::setxattr(QFile::encodeName(probe).constData(), "user.quaymark.probe", "1", 1, 0) != 0 && errno == ENOTSUP)
            GTEST_SKIP() << "the build tree's file system keeps no user attributes";
    }
    QString make(const QString& name)
    {
        const QString path = m_dir->filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    QString root() const { return m_dir->path(); }

    std::optional<QTemporaryDir> m_dir;
};

// A walker whose runs the test drives: batches go out when the test says, and a run never ends
// by itself.
class ScriptedWalker final : public platform::FileNameSearch {
public:
    struct Started {
        platform::FileNameQuery query;
        Sink sink;
        std::shared_ptr<platform::FileNameSearchRun> run;
    };
    std::shared_ptr<platform::FileNameSearchRun> start(platform::FileNameQuery query, QObject*, Sink sink) override
    {
        auto run = std::make_shared<platform::FileNameSearchRun>();
        started.append({std::move(query), std::move(sink), run});
        return run;
    }
    void send(qsizetype index, const QStringList& paths, bool finished)
    {
        QList<platform::FileNameMatch> batch;
        for (const QString& path : paths)
            batch.append({path, std::nullopt});
        if (!started.at(index).run->isStopped())
            started.at(index).sink(batch, finished);
    }
    QList<Started> started;
};

} // namespace quaymark::tag_tests
