#include "Views/Panel/List/RunningAppsListModel.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "RunningAppsFixtures.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The saved strip, list and window orders survive a restart: written as the settings' texts,
// read back by a new store on the same file and applied to the running applications.

using namespace quaymark;
using namespace quaymark::testing;

namespace {

const QString persistedHorizontalKey = QStringLiteral("Quaymark.horizontalRunningAppOrder.v1");
const QString persistedVerticalKey = QStringLiteral("Quaymark.verticalRunningAppOrder.v1");
const QString persistedWindowKey = QStringLiteral("Quaymark.verticalWindowOrder.v1");
const QString persistedHiddenKey = QStringLiteral("Quaymark.hiddenVerticalRunningAppIDs.v1");

QStringList persistedAppIDs(const QList<RunningAppInfo>& apps)
{
    QStringList ids;
    for (const auto& app : apps)
        ids.append(app.id);
    return ids;
}

QStringList persistedWindowIDs(const QList<WindowInfo>& windows)
{
    QStringList ids;
    for (const auto& window : windows)
        ids.append(QString::number(window.id));
    return ids;
}

// The model's inputs as the panel builds them from the configuration.
RunningAppsListInputs persistedInputs(const QuaymarkConfigurationStore& store, QList<RunningAppInfo> running)
{
    const QuaymarkConfiguration configuration = store.configuration();
    RunningAppsListInputs inputs;
    inputs.runningApps = std::move(running);
    inputs.horizontalOrder = configuration.runningApps.horizontalOrder;
    inputs.verticalOrder = configuration.runningApps.verticalOrder;
    inputs.windowOrder = VerticalWindowOrder(configuration.runningApps.windowOrder);
    inputs.hiddenAppIDs = configuration.runningApps.hiddenAppIDs;
    return inputs;
}

} // namespace

TEST(RunningAppOrderPersistence, SavedOrdersAreReappliedAfterARestart)
{
    const RunningAppInfo a = makeApp(QStringLiteral("com.example.a"), QStringLiteral("A"), 11,
                                     {makeWindow(1, 11, QStringLiteral("one")), makeWindow(2, 11, QStringLiteral("two")),
                                      makeWindow(3, 11, QStringLiteral("three"))});
    const RunningAppInfo b = makeApp(QStringLiteral("com.example.b"), QStringLiteral("B"), 12,
                                     {makeWindow(4, 12, QStringLiteral("b"))});
    const RunningAppInfo c = makeApp(QStringLiteral("com.example.c"), QStringLiteral("C"), 13,
                                     {makeWindow(5, 13, QStringLiteral("c"))});
    const QList<RunningAppInfo> running{a, b, c};
    auto key = [&](quint32 window) {
        return QStringLiteral(R"({"appID":"%1","ownerPID":11,"windowID":%2})").arg(a.id).arg(window);
    };
    const QString gone = QStringLiteral("bundle:com.example.gone");

    const struct {
        const char* name;
        QString horizontal;
        QString vertical;
        QString windows;
        QString hidden;
        QStringList strip;
        QStringList list;
        QStringList windowsOfA;
    } cases[] = {
        {"nothing saved", {}, {}, {}, {}, {a.id, b.id, c.id}, {a.id, b.id, c.id}, {"1", "2", "3"}},
        // A blank line, a repeat and a trailing line feed are harmless; the first B counts.
        {"lines with blanks and repeats", b.id + "\n" + a.id + "\n\n" + b.id + "\n", c.id + "\n" + gone + "\n" + a.id,
         {}, {}, {b.id, a.id, c.id}, {c.id, a.id, b.id}, {"1", "2", "3"}},
        // The same key twice counts once; windows without a key follow.
        {"window order", {}, {}, "[" + key(3) + "," + key(1) + "," + key(3) + "]", {}, {a.id, b.id, c.id},
         {a.id, b.id, c.id}, {"3", "1", "2"}},
        {"window order that is no JSON", {}, {}, QStringLiteral("[{not json"), {}, {a.id, b.id, c.id},
         {a.id, b.id, c.id}, {"1", "2", "3"}},
        {"hidden from the list only", c.id, {}, {}, c.id + "\n", {c.id, a.id, b.id}, {a.id, b.id}, {"1", "2", "3"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("configuration.json"));
        {
            QuaymarkConfigurationStore first(path);
            first.set(k.horizontal, persistedHorizontalKey);
            first.set(k.vertical, persistedVerticalKey);
            first.set(k.windows, persistedWindowKey);
            first.set(k.hidden, persistedHiddenKey);
            ASSERT_TRUE(first.flush().has_value());
        }
        QuaymarkConfigurationStore restarted(path);
        ASSERT_FALSE(restarted.loadFailed());
        RunningAppsListModel model;
        model.setInputs(persistedInputs(restarted, running));
        EXPECT_EQ(persistedAppIDs(model.horizontalApps()), k.strip);
        EXPECT_EQ(persistedAppIDs(model.verticalApps()), k.list);
        EXPECT_EQ(persistedWindowIDs(model.inputs().windowOrder.ordered(a.windows, a.id)), k.windowsOfA);
        // The window order reads back without repeats.
        const auto reread = VerticalWindowOrder::fromRawValue(restarted.value(persistedWindowKey, QString()));
        QSet<VerticalWindowOrderKey> unique(reread.keys.cbegin(), reread.keys.cend());
        EXPECT_EQ(unique.size(), reread.keys.size());
    }
}
