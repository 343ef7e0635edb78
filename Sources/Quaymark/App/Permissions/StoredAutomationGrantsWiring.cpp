#include "App/Permissions/StoredAutomationGrantsWiring.hpp"

#include "Foundation/QuaymarkFolders.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Platform/Platform.hpp"
#include "Platform/System/Permissions.hpp"
#include "Services/Permissions/Automation/StoredAutomationPermissionReader.hpp"
#include "Services/Permissions/Automation/TCCPermissionReader.hpp"
#include "Simulated/SimulatedPermissions.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>

#include <sqlite3.h>

#include <memory>

namespace quaymark {

namespace {

// Undoes the installation when its owner goes; the writes already queued finish first.
class StoredGrantsInstallation final : public QObject {
public:
    StoredGrantsInstallation(QObject* owner, std::shared_ptr<SerialQueue> queue) : QObject(owner), m_queue(std::move(queue)) {}
    ~StoredGrantsInstallation() override { TCCPermissionReader::install({}); }

private:
    std::shared_ptr<SerialQueue> m_queue;
};

QHash<QString, platform::PermissionStatus> simulatedAutomationGrants(const platform::Permissions& permissions)
{
    QHash<QString, platform::PermissionStatus> grants;
    for (const auto& target : TCCPermissionReader::automationTargets())
        grants.insert(target.bundleIdentifier, permissions.automationStatus(target.bundleIdentifier));
    return grants;
}

} // namespace

bool StoredAutomationGrantsWiring::writeDatabase(const QString& path, const QString& client,
                                                 const QHash<QString, platform::PermissionStatus>& grants, const QDateTime& now)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QString temporary = path + QStringLiteral(".writing");
    QFile::remove(temporary);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(NativePath::toNative(temporary).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = sqlite3_exec(db,
                           "CREATE TABLE access (service TEXT NOT NULL, client TEXT NOT NULL, client_type INTEGER NOT NULL, "
                           "auth_value INTEGER NOT NULL, auth_reason INTEGER NOT NULL, auth_version INTEGER NOT NULL, "
                           "indirect_object_identifier TEXT NOT NULL DEFAULT 'UNUSED', last_modified INTEGER NOT NULL)",
                           nullptr, nullptr, nullptr)
              == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok
         && sqlite3_prepare_v2(db,
                               "INSERT INTO access (service, client, client_type, auth_value, auth_reason, auth_version, "
                               "indirect_object_identifier, last_modified) VALUES ('kTCCServiceAppleEvents', ?, 0, ?, 3, 1, ?, ?)",
                               -1, &insert, nullptr)
                == SQLITE_OK;
    const QByteArray clientBytes = client.toUtf8();
    for (auto it = grants.cbegin(); ok && it != grants.cend(); ++it) {
        int value = -1;
        if (it.value() == platform::PermissionStatus::Allowed)
            value = StoredAutomationPermissionReader::allowedValue;
        else if (it.value() == platform::PermissionStatus::Denied)
            value = StoredAutomationPermissionReader::deniedValue;
        if (value < 0)
            continue;
        const QByteArray target = it.key().toUtf8();
        sqlite3_reset(insert);
        sqlite3_bind_text(insert, 1, clientBytes.constData(), int(clientBytes.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, value);
        sqlite3_bind_text(insert, 3, target.constData(), int(target.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 4, now.toSecsSinceEpoch());
        ok = sqlite3_step(insert) == SQLITE_DONE;
    }
    sqlite3_finalize(insert);
    ok = sqlite3_close(db) == SQLITE_OK && ok;
    if (!ok) {
        QFile::remove(temporary);
        return false;
    }
    // Readers see the old file or the new one, never a half-written one.
    return ::rename(NativePath::toNative(temporary).constData(), NativePath::toNative(path).constData()) == 0;
}

void StoredAutomationGrantsWiring::install(const platform::Platform& platform, const QuaymarkFolders& folders, QObject* owner)
{
    TCCPermissionReader::Configuration configuration;
    configuration.clientBundleIdentifier = AppState::ownBundleIdentifier();
    auto* simulated = dynamic_cast<platform::SimulatedPermissions*>(platform.permissions.get());
    if (!simulated) {
        // No such database on this desktop: the self-probe answers every target.
        TCCPermissionReader::install(std::move(configuration));
        new StoredGrantsInstallation(owner, nullptr);
        return;
    }
    auto queue = std::make_shared<SerialQueue>(QStringLiteral("Quaymark.DemoAutomationGrants"));
    const QString path = StoredAutomationPermissionReader::userDatabasePath(folders.demoHomeFolder());
    configuration.databasePath = path;
    configuration.beforeRead = [weak = std::weak_ptr<SerialQueue>(queue)] {
        if (const auto alive = weak.lock())
            alive->waitUntilIdle();
    };
    TCCPermissionReader::install(std::move(configuration));
    auto* installation = new StoredGrantsInstallation(owner, queue);
    const QString client = *TCCPermissionReader::configuration().clientBundleIdentifier;
    const auto write = [queue, path, client, permissions = platform.permissions] {
        queue->async([path, client, grants = simulatedAutomationGrants(*permissions)] {
            (void)writeDatabase(path, client, grants, QDateTime::currentDateTimeUtc());
        });
    };
    write();
    // Announced under the desktop's lock on the changing thread: the grants are taken there at
    // once, so a read that starts after the change waits for its write.
    QObject::connect(platform.permissions.get(), &platform::Permissions::permissionsChanged, installation, write,
                     Qt::DirectConnection);
}

} // namespace quaymark
