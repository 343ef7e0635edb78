#include "Services/Browsers/Dia/DiagnosticLogExporter.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

using namespace quaymark;

namespace {

DiagnosticEnvironmentSnapshot sampleSnapshot()
{
    DiagnosticEnvironmentSnapshot snapshot;
    snapshot.appVersion = QStringLiteral("1.4.0");
    snapshot.buildNumber = QStringLiteral("812");
    snapshot.operatingSystemName = QStringLiteral("Linux");
    snapshot.operatingSystem = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    snapshot.architecture = QStringLiteral("x86_64");
    snapshot.localeIdentifier = QStringLiteral("en_US");
    snapshot.permissions = {{"screen_recording", "denied"}, {"accessibility", "allowed"}, {"full_disk_access", ""}};
    snapshot.generatedAt = QDateTime(QDate(2025, 1, 31), QTime(8, 15, 42, 678), Qt::UTC);
    return snapshot;
}

const QByteArray sampleHeader = "# Quaymark Diagnostic Log\n"
                                "# Generated at: 2025-01-31T08:15:42Z\n"
                                "# App version: 1.4.0\n"
                                "# Build: 812\n"
                                "# Linux: Debian GNU/Linux 12 (bookworm)\n"
                                "# Architecture: x86_64\n"
                                "# Locale: en_US\n"
                                "# Log window: last 24 hours\n"
                                "# Privacy: URLs, email addresses, and local paths are redacted\n"
                                "## Permission snapshot\n"
                                "accessibility=allowed\n"
                                "full_disk_access=unknown\n"
                                "screen_recording=denied\n"
                                "## Diagnostic log";

const QByteArray notice = "[Older log entries were omitted to keep this file under 5 MB.]";

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(DiagnosticLogExporterRender, EmptyLogAndEmptyPermissions)
{
    auto document = DiagnosticLogExporter::renderDocument(sampleSnapshot(), {}, QStringLiteral("/home/ada"));
    EXPECT_FALSE(document.didTruncate);
    EXPECT_EQ(document.bytes, sampleHeader + "\n(No cached diagnostic entries.)\n");

    DiagnosticEnvironmentSnapshot bare = sampleSnapshot();
    bare.permissions.clear();
    document = DiagnosticLogExporter::renderDocument(bare, "2025-01-31T08:00:00.000Z [INFO] a", {});
    EXPECT_TRUE(document.bytes.contains("## Permission snapshot\nnone\n## Diagnostic log\n2025-01-31T08:00:00.000Z [INFO] a\n"));
}

TEST(DiagnosticLogExporterRender, RedactsTheWholeLogOnceMore)
{
    const QByteArray log =
        "t [INFO] edited by hand: /srv/ada/notes and /Users/ada/x and /home/bob/y\nt [INFO] ada@example.org";
    const auto document = DiagnosticLogExporter::renderDocument(sampleSnapshot(), log, QStringLiteral("/srv/ada"));
    EXPECT_TRUE(document.bytes.endsWith(
        "t [INFO] edited by hand: <redacted-home>/notes and <redacted-path> and <redacted-path>\n"
        "t [INFO] <redacted-email>\n"));
}

TEST(DiagnosticLogExporterRender, CapsAtFiveMebibytesFromTheNewestEnd)
{
    const qsizetype fitting = DiagnosticLogExporter::maximumDocumentBytes - sampleHeader.size() - 2;
    QByteArray log(fitting, 'a');
    log[log.size() - 1] = 'z';
    auto document = DiagnosticLogExporter::renderDocument(sampleSnapshot(), log, {});
    EXPECT_FALSE(document.didTruncate);
    EXPECT_EQ(document.bytes.size(), DiagnosticLogExporter::maximumDocumentBytes);

    log.prepend('b');
    document = DiagnosticLogExporter::renderDocument(sampleSnapshot(), log, {});
    EXPECT_TRUE(document.didTruncate);
    EXPECT_EQ(document.bytes.size(), DiagnosticLogExporter::maximumDocumentBytes);
    EXPECT_TRUE(document.bytes.startsWith(sampleHeader + "\n" + notice + "\n"));
    EXPECT_TRUE(document.bytes.endsWith("az")); // no final line feed after a cut
}

TEST(DiagnosticLogExporterRender, CutThroughACharacterStaysUnderTheCap)
{
    // Three-byte characters, so the cut lands inside one whatever the header's size.
    QString text;
    for (qsizetype i = 0; i < DiagnosticLogExporter::maximumDocumentBytes / 3 + 10; ++i)
        text += QChar(0x20AC);
    const auto document = DiagnosticLogExporter::renderDocument(sampleSnapshot(), text.toUtf8(), {});
    EXPECT_TRUE(document.didTruncate);
    EXPECT_LE(document.bytes.size(), DiagnosticLogExporter::maximumDocumentBytes);
    const QString decoded = QString::fromUtf8(document.bytes);
    EXPECT_FALSE(decoded.contains(QChar(0xFFFD)));
    EXPECT_TRUE(decoded.endsWith(QChar(0x20AC)));
}

TEST(DiagnosticLogExporterRender, RepairsInvalidUtf8)
{
    const auto document = DiagnosticLogExporter::renderDocument(sampleSnapshot(), QByteArray("ok \xff end"), {});
    EXPECT_TRUE(QString::fromUtf8(document.bytes).endsWith(QStringLiteral("ok \uFFFD end\n")));
}

TEST(DiagnosticLogExporterNames, SuggestedFilenameUsesLocalTime)
{
    const QDateTime local(QDate(2025, 1, 31), QTime(8, 15, 42), Qt::LocalTime);
    EXPECT_EQ(DiagnosticLogExporter::suggestedFilename(local), QStringLiteral("Quaymark-Diagnostics-20250131-081542.log"));
    EXPECT_EQ(DiagnosticLogExporter::suggestedFilename(local.toUTC()),
              QStringLiteral("Quaymark-Diagnostics-20250131-081542.log"));
}

TEST(DiagnosticEnvironment, StatesTheArchitectureOfThisBuild)
{
    const auto snapshot = DiagnosticEnvironmentSnapshot::describingThisBuild();
#if defined(__x86_64__)
    EXPECT_EQ(snapshot.architecture, QStringLiteral("x86_64"));
#elif defined(__aarch64__)
    EXPECT_EQ(snapshot.architecture, QStringLiteral("arm64"));
#endif
    EXPECT_FALSE(snapshot.appVersion.isEmpty());
    EXPECT_FALSE(snapshot.operatingSystem.isEmpty());
    EXPECT_TRUE(snapshot.generatedAt.isValid());
#if defined(Q_OS_LINUX)
    EXPECT_EQ(snapshot.operatingSystemName, QStringLiteral("Linux"));
#endif
    EXPECT_TRUE(snapshot.operatingSystem.startsWith(QSysInfo::prettyProductName()));
}

TEST(DiagnosticLogExporterRender, HeaderNamesTheSystemItRunsOn)
{
    DiagnosticEnvironmentSnapshot snapshot = sampleSnapshot();
    snapshot.operatingSystemName = QStringLiteral("FreeBSD");
    snapshot.operatingSystem = QStringLiteral("FreeBSD 14.1");
    EXPECT_TRUE(DiagnosticLogExporter::renderDocument(snapshot, {}, {}).bytes.contains("\n# FreeBSD: FreeBSD 14.1\n"));
    snapshot.operatingSystemName.clear();
    EXPECT_TRUE(DiagnosticLogExporter::renderDocument(snapshot, {}, {}).bytes.contains("\n# System: FreeBSD 14.1\n"));
}

class DiagnosticLogExportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2025, 1, 31), QTime(8, 0), Qt::UTC)};
    DiagnosticLogStore store{dir.filePath("log/diagnostics.log"), clock, Duration(std::chrono::hours(1))};
};

TEST_F(DiagnosticLogExportTest, DebugLinesFollowPersistedLinesAndExistingFileIsReplaced)
{
    store.append(DiagnosticLevel::Debug, QStringLiteral("older debug"), clock.now().addSecs(-60));
    store.append(DiagnosticLevel::Info, QStringLiteral("info"));
    store.append(DiagnosticLevel::Error, QStringLiteral("error"));
    const QString destination = dir.filePath("report.log");
    QFile existing(destination);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("previous export");
    existing.close();

    const auto result = QCoro::waitFor(DiagnosticLogExporter(store).exportLog(destination, sampleSnapshot()));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (DiagnosticLogExportResult{destination, false}));
    EXPECT_EQ(readFile(destination), sampleHeader + "\n"
                                                    "2025-01-31T08:00:00.000Z [INFO] info\n"
                                                    "2025-01-31T08:00:00.000Z [ERROR] error\n"
                                                    "2025-01-31T07:59:00.000Z [DEBUG] older debug\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.log"});
}

TEST_F(DiagnosticLogExportTest, DestinationThatCannotBeWrittenFailsAndLeavesNoTemporaryFile)
{
    // A folder in the way of the destination: the temporary file is written, the rename fails.
    const QString occupied = dir.filePath("out/report.log");
    ASSERT_TRUE(QDir().mkpath(occupied));
    auto result = DiagnosticLogExporter(store).exportLogBlocking(occupied, sampleSnapshot(), {});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), DiagnosticLogExportError::writeFailed);
    EXPECT_EQ(describe(result.error()), QStringLiteral("The diagnostic log file could not be written."));
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"report.log"});

    // A file where a folder should be: nothing can be created at all.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    result = DiagnosticLogExporter(store).exportLogBlocking(dir.filePath("blocker/report.log"), sampleSnapshot(), {});
    EXPECT_FALSE(result.has_value());
}

} // namespace

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Simulated/SimulatedDesktop.hpp"

namespace {

TEST(DiagnosticEnvironment, PermissionEntriesComeFromThePlatform)
{
    QTemporaryDir dir;
    QFile fixture(dir.filePath("desktop.json"));
    ASSERT_TRUE(fixture.open(QIODevice::WriteOnly));
    fixture.write(R"({"format": "quaymark.desktop",
      "displays": [{"id": 1, "name": "D", "frame": [0, 0, 800, 600], "visibleFrame": [0, 0, 800, 600], "primary": true,
                    "backingScale": 1, "spaces": [{"id": 1, "type": "user"}], "currentSpace": 1}],
      "permissions": {"accessibility": "allowed", "fullDiskAccess": "allowed", "screenRecording": "notDetermined",
                      "automation": {"com.google.Chrome": "denied"}},
      "applications": []})");
    fixture.close();
    auto desktop = platform::SimulatedDesktop::fromFile(dir.filePath("desktop.json"));
    ASSERT_TRUE(desktop.has_value()) << desktop.error().message().toStdString();
    const auto platform = (*desktop)->platform();

    FullDiskAccessSnapshot fullDiskAccess;
    fullDiskAccess.systemStatus = platform::PermissionStatus::Allowed;
    fullDiskAccess.effectiveState = FullDiskAccessEffectiveState::needsRestart;
    fullDiskAccess.generation = 4;
    const auto snapshot = DiagnosticEnvironmentSnapshot::current({platform.permissions.get(), fullDiskAccess, false});
    const QMap<QString, QString> expected{{"accessibility", "allowed"},         {"app_background_activity", "allowed"},
                                          {"chrome_automation", "denied"},      {"full_disk_access", "allowed"},
                                          {"full_disk_access_effective", "needs_restart"}, {"screen_recording", "not_determined"}};
    EXPECT_EQ(snapshot.permissions, expected);

    // Full Disk Access is the sampled state, not the stored permission.
    fullDiskAccess.systemStatus = platform::PermissionStatus::Denied;
    fullDiskAccess.effectiveState = FullDiskAccessEffectiveState::unavailable;
    const auto denied = DiagnosticEnvironmentSnapshot::current({platform.permissions.get(), fullDiskAccess, true});
    EXPECT_EQ(denied.permissions.value("full_disk_access"), QStringLiteral("denied"));
    EXPECT_EQ(denied.permissions.value("full_disk_access_effective"), QStringLiteral("unavailable"));
    EXPECT_EQ(denied.permissions.value("app_background_activity"), QStringLiteral("denied")); // helper not answering

    const auto unknown = DiagnosticEnvironmentSnapshot::current(DiagnosticPermissionSources{});
    EXPECT_EQ(unknown.permissions.value("accessibility"), QStringLiteral("denied"));
    EXPECT_EQ(unknown.permissions.value("full_disk_access"), QStringLiteral("unknown"));
    EXPECT_EQ(unknown.permissions.value("full_disk_access_effective"), QStringLiteral("unavailable"));
    EXPECT_EQ(unknown.permissions.value("app_background_activity"), QStringLiteral("allowed"));
    EXPECT_EQ(unknown.permissions.keys().size(), 6);
}

TEST(DiagnosticEnvironment, SharedSourcesAreTheSnapshotStoreAndTheRuntimeFlag)
{
    FullDiskAccessSnapshot sampled;
    sampled.systemStatus = platform::PermissionStatus::Allowed;
    sampled.effectiveState = FullDiskAccessEffectiveState::effective;
    sampled.generation = 1'000'000;
    FullDiskAccessSnapshotStore::shared().apply(sampled);
    const QString flag = QStringLiteral("Quaymark.appTrashHelperUnresponsive");

    QuaymarkRuntimeStore::shared().set(true, flag);
    auto snapshot = DiagnosticEnvironmentSnapshot::current();
    EXPECT_EQ(snapshot.permissions.value("app_background_activity"), QStringLiteral("denied"));
    EXPECT_EQ(snapshot.permissions.value("full_disk_access"), QStringLiteral("allowed"));
    EXPECT_EQ(snapshot.permissions.value("full_disk_access_effective"), QStringLiteral("effective"));

    QuaymarkRuntimeStore::shared().removeValue(flag);
    snapshot = DiagnosticEnvironmentSnapshot::current();
    EXPECT_EQ(snapshot.permissions.value("app_background_activity"), QStringLiteral("allowed"));
}

} // namespace
