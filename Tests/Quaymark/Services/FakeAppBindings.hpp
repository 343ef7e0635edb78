#pragma once

#include "Platform/Accessibility/AppBindings.hpp"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace quaymark {

// The desktop's associations in memory, keyed by file extension for file questions and by MIME
// type for type questions. Each change may be scripted to fail or to be silently ignored. Safe to
// use from the service's worker thread.
class FakeAppBindings final : public platform::AppBindings {
public:
    struct Outcome {
        bool reportsError = false;
        bool applies = true;
    };
    struct Change {
        QString applicationPath;
        QString filePath;
        bool fileExisted = false;
        QByteArray fileContent;
        QFile::Permissions folderPermissions;
    };

    void addApplication(const QString& path, const QString& identifier, const QString& name)
    {
        const std::lock_guard lock(mutex);
        applications.insert(path, platform::BundleMetadata{identifier, name, std::nullopt});
    }
    void script(const QString& extension, std::initializer_list<Outcome> list)
    {
        const std::lock_guard lock(mutex);
        for (const Outcome& outcome : list)
            outcomes[extension].push_back(outcome);
    }
    // File questions about the extension wait, on the thread that asks, until they are released:
    // an answer that must come after a later step of the test.
    void holdFileQuestions(const QString& extension)
    {
        const std::lock_guard lock(holdMutex);
        heldExtension = extension;
    }
    void releaseFileQuestions()
    {
        {
            const std::lock_guard lock(holdMutex);
            heldExtension.reset();
        }
        holdChanged.notify_all();
    }
    QList<Change> recordedChanges() const
    {
        const std::lock_guard lock(mutex);
        return changes;
    }

    QStringList applicationsForContentType(const QString& mimeType) const override
    {
        const std::lock_guard lock(mutex);
        return ableByType.value(mimeType);
    }
    std::optional<QString> defaultApplicationForContentType(const QString& mimeType) const override
    {
        const std::lock_guard lock(mutex);
        return defaultByType.contains(mimeType) ? std::optional(defaultByType.value(mimeType)) : std::nullopt;
    }
    QStringList applicationsForFile(const QString& filePath) const override
    {
        waitWhileHeld(filePath);
        const std::lock_guard lock(mutex);
        return ableByExtension.value(extension(filePath));
    }
    std::optional<QString> defaultApplicationForFile(const QString& filePath) const override
    {
        const std::lock_guard lock(mutex);
        const QString key = extension(filePath);
        return defaultByExtension.contains(key) ? std::optional(defaultByExtension.value(key)) : std::nullopt;
    }
    std::expected<void, QString> setDefaultApplicationForContentTypeOfFile(const QString& applicationPath,
                                                                           const QString& filePath) override
    {
        const std::lock_guard lock(mutex);
        QFile file(filePath);
        const bool existed = file.open(QIODevice::ReadOnly);
        changes.append({applicationPath, filePath, existed, existed ? file.readAll() : QByteArray(),
                        QFileInfo(QFileInfo(filePath).absolutePath()).permissions()});
        Outcome outcome;
        if (auto& queue = outcomes[extension(filePath)]; !queue.empty()) {
            outcome = queue.front();
            queue.pop_front();
        }
        if (outcome.applies)
            defaultByExtension.insert(extension(filePath), answerFor.value(applicationPath, applicationPath));
        if (outcome.reportsError)
            return std::unexpected(QStringLiteral("refused"));
        return {};
    }
    std::optional<platform::BundleMetadata> application(const QString& applicationPath) const override
    {
        const std::lock_guard lock(mutex);
        return applications.contains(applicationPath) ? std::optional(applications.value(applicationPath)) : std::nullopt;
    }

    static QString extension(const QString& path) { return QFileInfo(path).suffix().toLower(); }

    void waitWhileHeld(const QString& filePath) const
    {
        const QString asked = extension(filePath);
        std::unique_lock lock(holdMutex);
        holdChanged.wait(lock, [&] { return heldExtension != asked; });
    }

    mutable std::mutex mutex;
    QHash<QString, platform::BundleMetadata> applications; // by path
    QHash<QString, QStringList> ableByType;
    QHash<QString, QString> defaultByType;
    QHash<QString, QStringList> ableByExtension;
    QHash<QString, QString> defaultByExtension;
    // The entry the desktop reports after a change to an application (another path for the same
    // program); none: the application itself.
    QHash<QString, QString> answerFor;
    QHash<QString, std::deque<Outcome>> outcomes;
    QList<Change> changes;
    mutable std::mutex holdMutex;
    mutable std::condition_variable holdChanged;
    std::optional<QString> heldExtension;
};

} // namespace quaymark
