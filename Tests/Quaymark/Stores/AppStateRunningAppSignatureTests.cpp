#include "Stores/Apps/RunningAppSignature.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

RunningAppInfo signatureApp(const QString& bundleID, qint32 pid)
{
    RunningAppInfo info;
    info.id = QStringLiteral("bundle:") + bundleID;
    info.pid = pid;
    info.name = bundleID;
    info.bundleIdentifier = bundleID;
    info.bundleURL = QUrl::fromLocalFile(QStringLiteral("/Applications/%1.app").arg(bundleID));
    WindowInfo window;
    window.id = quint32(pid * 10);
    window.ownerPID = pid;
    window.ownerName = bundleID;
    window.title = QStringLiteral("Window");
    window.frame = QRectF(0, 0, 800, 600);
    info.windows = {window};
    return info;
}

} // namespace

TEST(AppStateRunningAppSignature, OnlyTheFieldsTheListShowsCount)
{
    const QList<RunningAppInfo> base = {signatureApp(QStringLiteral("a"), 1), signatureApp(QStringLiteral("b"), 2)};
    const auto signature = RunningAppSignature::of(base);

    struct Change {
        const char* name;
        std::function<void(RunningAppInfo&)> apply;
        bool changesSignature;
    };
    const Change changes[] = {
        {"window moved", [](RunningAppInfo& a) { a.windows[0].frame.translate(40, 0); }, false},
        {"window owner name", [](RunningAppInfo& a) { a.windows[0].ownerName = QStringLiteral("x"); }, false},
        {"launch date", [](RunningAppInfo& a) { a.launchDate = QDateTime::currentDateTimeUtc(); }, false},
        {"icon", [](RunningAppInfo& a) { a.icon = QIcon(); }, false},
        {"bundle URL written differently", [](RunningAppInfo& a) { a.bundleURL = QUrl::fromLocalFile(QStringLiteral("/Applications/./a.app/")); }, false},
        {"window title", [](RunningAppInfo& a) { a.windows[0].title = QStringLiteral("Other"); }, true},
        {"window added", [](RunningAppInfo& a) { a.windows.append(a.windows[0]); }, true},
        {"badge", [](RunningAppInfo& a) { a.notificationBadgeCount = 3; }, true},
        {"active", [](RunningAppInfo& a) { a.isActive = true; }, true},
        {"kept", [](RunningAppInfo& a) { a.isKeptInDock = true; }, true},
        {"pid", [](RunningAppInfo& a) { a.pid = 9; }, true},
        {"no bundle URL", [](RunningAppInfo& a) { a.bundleURL.reset(); }, true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        QList<RunningAppInfo> changed = base;
        change.apply(changed[0]);
        EXPECT_EQ(RunningAppSignature::of(changed) != signature, change.changesSignature);
    }

    // Order counts.
    const QList<RunningAppInfo> swapped = {base[1], base[0]};
    EXPECT_NE(RunningAppSignature::of(swapped), signature);
}
