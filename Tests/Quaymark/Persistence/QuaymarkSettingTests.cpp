#include "Persistence/QuaymarkSetting.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

using namespace quaymark;

namespace {

class SettingTest : public ::testing::Test {
protected:
    QString file(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    QuaymarkConfigurationStoreOptions options() const
    {
        QuaymarkConfigurationStoreOptions o;
        o.coalesceDelay = std::chrono::milliseconds(5);
        o.resourceFolder = folder.path();
        return o;
    }
    QTemporaryDir folder;
    QuaymarkConfigurationStore own{file("own/configuration.json"), options()};
    QuaymarkConfigurationStore environment{file("environment/configuration.json"), options()};
    QuaymarkRuntimeStore runtime{file("runtime.json")};
};

} // namespace

TEST_F(SettingTest, RuntimeOnlyKeysGoToTheRuntimeStoreEvenUnderAnEnvironmentStore)
{
    QWidget root;
    QWidget child(&root);
    QuaymarkConfigurationStoreEnvironment::install(&root, &environment);

    QuaymarkSetting<bool> displayed(QStringLiteral("Quaymark.hasDisplayedPlayer"), false, &own, &runtime);
    displayed.setOwner(&child);
    EXPECT_TRUE(displayed.isRuntimeOnly());
    displayed = true;
    EXPECT_TRUE(displayed.value());
    EXPECT_EQ(runtime.data(QStringLiteral("Quaymark.hasDisplayedPlayer")), QByteArray("true"));
    EXPECT_FALSE(own.configuration().preferences.contains(QStringLiteral("Quaymark.hasDisplayedPlayer")));
    EXPECT_FALSE(environment.configuration().preferences.contains(QStringLiteral("Quaymark.hasDisplayedPlayer")));

    // A stored value of another type reads as the default.
    QuaymarkSetting<QString> recent(QStringLiteral("Quaymark.settingsDrawerRecentUse.v1"), QStringLiteral("none"), &own, &runtime);
    runtime.set(qint64(4), recent.key());
    EXPECT_EQ(recent.value(), QStringLiteral("none"));
}

TEST_F(SettingTest, OtherKeysUseTheEnvironmentStoreElseTheirOwn)
{
    QWidget root;
    QWidget child(&root);
    QuaymarkSetting<double> fontSize(QStringLiteral("Quaymark.panelFontSize"), 14, &own, &runtime);
    fontSize = 18.0;
    EXPECT_EQ(own.configuration().appearance.panelFontSize, 18);

    QuaymarkConfigurationStoreEnvironment::install(&root, &environment);
    fontSize.setOwner(&child);
    EXPECT_EQ(fontSize.value(), 14) << "reads the environment's store";
    fontSize = 22.0;
    EXPECT_EQ(environment.configuration().appearance.panelFontSize, 22);
    EXPECT_EQ(own.configuration().appearance.panelFontSize, 18);

    QuaymarkSetting<QStringList> dock(QStringLiteral("Quaymark.unifiedDockOrder.v1"), {}, &own, &runtime);
    dock = QStringList{QStringLiteral("bundle:a")};
    EXPECT_EQ(own.configuration().preferences.value(dock.key()), QByteArray(R"(["bundle:a"])"));
    EXPECT_EQ(dock.value(), QStringList{QStringLiteral("bundle:a")});
}

TEST_F(SettingTest, TheWidgetIsSignalledAfterEveryAcceptedChangeOnly)
{
    QWidget widget;
    QuaymarkSetting<PanelAnimationStyle> style(QStringLiteral("Quaymark.panelAnimationStyle"), PanelAnimationStyle::hinge,
                                               &own, &runtime);
    int redraws = 0;
    style.observe(&widget, [&] { ++redraws; });
    style = PanelAnimationStyle::magnetic;
    style = PanelAnimationStyle::magnetic;
    EXPECT_EQ(redraws, 1) << "writing the stored value announces nothing";
    EXPECT_EQ(style.value(), PanelAnimationStyle::magnetic);

    QuaymarkSetting<QString> moveTargets(QStringLiteral("Quaymark.finderDrawerRecentMoveTargets.v1"), QString(), &own, &runtime);
    int runtimeRedraws = 0;
    moveTargets.observe(&widget, [&] { ++runtimeRedraws; });
    moveTargets = QStringLiteral("/tmp/a");
    EXPECT_EQ(runtimeRedraws, 0) << "the runtime store announces later, on the main thread";
    QCoreApplication::processEvents();
    EXPECT_EQ(runtimeRedraws, 1);
}
