// The permission page's data: the stored Automation grants read from a database of 1,000 rows,
// and the main thread's part of a page refresh (the snapshot rebuilt from the stores, the stored
// statuses and the icons already looked up).
#include "Services/Permissions/Automation/StoredAutomationPermissionReader.hpp"
#include "Services/Permissions/Automation/TCCPermissionReader.hpp"
#include "Services/Permissions/Settings/SettingsPermissionSnapshot.hpp"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace quaymark;

namespace {

const QString client = QStringLiteral("dev.quaymark.Quaymark");

// 1,000 Apple Events rows: 250 targets of the program, each with four rows of different age,
// among rows of other clients and services.
QString thousandRowDatabase(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("TCC.db"));
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE access (service TEXT, client TEXT, auth_value INTEGER, indirect_object_identifier TEXT, "
                 "last_modified INTEGER)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO access VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
    const QByteArray own = client.toUtf8();
    for (int i = 0; i < 1000; ++i) {
        const QByteArray target = QStringLiteral("org.example.app%1").arg(i % 250).toUtf8();
        const bool ours = i % 10 != 9;
        sqlite3_reset(insert);
        sqlite3_bind_text(insert, 1, i % 20 == 19 ? "kTCCServiceScreenCapture" : "kTCCServiceAppleEvents", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, ours ? own.constData() : "com.other.App", -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, i % 3 == 0 ? 0 : 2);
        sqlite3_bind_text(insert, 4, target.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 5, i);
        sqlite3_step(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

void BM_StoredGrantsOfAThousandRows(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = thousandRowDatabase(dir);
    qsizetype found = 0;
    for (auto _ : state) {
        const auto statuses = StoredAutomationPermissionReader::statuses(client, path);
        found = statuses.size();
        benchmark::DoNotOptimize(statuses);
    }
    state.counters["targets"] = double(found);
}
BENCHMARK(BM_StoredGrantsOfAThousandRows)->Unit(benchmark::kMillisecond);

void BM_PermissionSnapshotRefresh(benchmark::State& state)
{
    QHash<QString, TCCPermissionStatus> stored;
    QHash<QString, QImage> icons;
    for (const auto& target : TCCPermissionReader::automationTargets()) {
        stored.insert(target.bundleIdentifier, TCCPermissionStatus::allowed);
        QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::blue);
        icons.insert(target.bundleIdentifier, icon);
    }
    SettingsPermissionSnapshot::Sources sources;
    sources.isAccessibilityTrusted = [] { return true; };
    sources.appBackgroundActivity = [] { return TCCPermissionStatus::allowed; };
    sources.isInstalled = [&icons](const QString& id) { return icons.contains(id); };
    sources.icon = [&icons](const QString& id) { return icons.value(id); };
    const QList<AutomationPermissionTarget> preferred{{QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome")}};
    SettingsPermissionSnapshot previous;
    for (auto _ : state) {
        SettingsPermissionSnapshot snapshot = SettingsPermissionSnapshot::current(
            FullDiskAccessEffectiveState::effective, ScreenRecordingEffectiveState::needsRestart, stored, preferred, sources);
        // The controller compares before it announces a change.
        benchmark::DoNotOptimize(snapshot == previous);
        previous = std::move(snapshot);
    }
}
BENCHMARK(BM_PermissionSnapshotRefresh)->Unit(benchmark::kMicrosecond);

} // namespace
