#include "Services/AppLibrary/Drawer/ApplicationDrawerSettings.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace quaymark;

TEST(ApplicationDrawerSettings, BindsTheDrawerKeysWithTheirDefaultsAndStoresSavedAliases)
{
    QTemporaryDir folder;
    QuaymarkConfigurationStore store(folder.filePath(QStringLiteral("configuration.json")));
    QuaymarkRuntimeStore runtime(folder.filePath(QStringLiteral("runtime.json")));
    const ApplicationDrawerSettings settings(&store, &runtime);

    EXPECT_EQ(settings.panelFontSize.value(), 14.0);
    EXPECT_EQ(settings.launchpadAppIconSize.value(), 60.0);
    EXPECT_EQ(settings.launchpadAppShowsTitle.value(), true);
    EXPECT_EQ(settings.launchpadAppGridDensity.value(), ApplicationDrawerGridDensity::comfortable);
    settings.launchpadAppIconSize = 72.0;
    EXPECT_EQ(store.configuration().appearance.applicationIconSize, 72.0);
    EXPECT_EQ(settings.appSearchAliasesData.key(), QStringLiteral("Quaymark.launchpadAppSearchAliases.v1"));
    EXPECT_TRUE(settings.searchAliases().isEmpty());

    const ApplicationSearchAliases aliases{{QStringLiteral("bundle:org.mozilla.firefox"), QStringLiteral("ff web")}};
    settings.appSearchAliasesData.setValue(ApplicationSearchAliasCodec::encode(aliases));
    EXPECT_EQ(settings.searchAliases(), aliases);
    // The configuration document holds the same map in its field.
    EXPECT_EQ(store.configuration().applicationDrawer.searchAliases, aliases);
    settings.appSearchAliasesData.setValue(ApplicationSearchAliasCodec::encode({}));
    EXPECT_TRUE(settings.searchAliases().isEmpty());
}
