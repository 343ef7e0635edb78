// The two web shortcuts a fresh configuration starts with: the same identifiers on every machine
// and every run, web kinds with automatic icons, and the icon a shortcut ships with as both its
// own and its default image (or none when the image is missing).
#include "Persistence/QuaymarkConfiguration.hpp"
#include "Persistence/QuaymarkDefaults.hpp"
#include "Shortcuts/ShortcutItem.hpp"
#include "Shortcuts/ShortcutKind.hpp"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QUuid>

using namespace quaymark;

namespace {

struct DefaultShortcutCase {
    const char* name;
    ShortcutItem (*make)();
    QUuid (*id)();
    const char* idText;
    const char* title;
    const char* symbol;
    const char* iconFile;
};

TEST(QuaymarkDefaultsTest, TheTwoWebShortcutsHaveFixedIdentitiesAndTheirShippedIcons)
{
    const DefaultShortcutCase cases[] = {
        {"search", &QuaymarkDefaults::googleShortcut, &QuaymarkDefaults::googleShortcutID,
         "E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1E00", "Google", "globe", "Google-iOS-512x512.png"},
        {"mail", &QuaymarkDefaults::gmailShortcut, &QuaymarkDefaults::gmailShortcutID,
         "E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1E01", "Gmail", "envelope", "Gmail-iOS-512x512.png"},
    };
    for (const DefaultShortcutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ShortcutItem item = c.make();
        EXPECT_EQ(c.id(), QUuid(QString::fromLatin1(c.idText)));
        EXPECT_EQ(item.id, c.id());
        EXPECT_EQ(c.make().id, item.id) << "the same identity on every call";
        EXPECT_EQ(item.title, QString::fromLatin1(c.title));
        EXPECT_EQ(item.kind, ShortcutKind::url);
        EXPECT_TRUE(item.value.startsWith(QLatin1String("https://"))) << item.value.toStdString();
        EXPECT_EQ(item.symbolName, QString::fromLatin1(c.symbol));
        EXPECT_EQ(item.iconStyle, ShortcutIconStyle::automatic);
        EXPECT_FALSE(item.textIcon.has_value());
        EXPECT_EQ(item.defaultIconImagePath, item.iconImagePath);
        if (item.iconImagePath) {
            const QFileInfo icon(*item.iconImagePath);
            EXPECT_TRUE(icon.isFile());
            EXPECT_EQ(icon.fileName(), QString::fromLatin1(c.iconFile));
        }
    }
    EXPECT_TRUE(QuaymarkDefaults::uncommonShortcutIDs().isEmpty());
}

TEST(QuaymarkDefaultsTest, AFreshConfigurationStartsWithSearchThenMail)
{
    const QuaymarkConfiguration fresh;
    ASSERT_EQ(fresh.appSettings.shortcuts.size(), 2);
    EXPECT_EQ(fresh.appSettings.shortcuts[0].id, QuaymarkDefaults::googleShortcutID());
    EXPECT_EQ(fresh.appSettings.shortcuts[1].id, QuaymarkDefaults::gmailShortcutID());
    EXPECT_EQ(QuaymarkConfiguration().appSettings.shortcuts, fresh.appSettings.shortcuts)
        << "two fresh configurations agree, identities included";
}

} // namespace
