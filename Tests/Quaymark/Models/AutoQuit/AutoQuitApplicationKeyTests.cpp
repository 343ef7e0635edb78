#include "Models/AutoQuit/AutoQuitApplicationKey.hpp"

#include <gtest/gtest.h>

// The one spelling of auto-quit's application keys, and reading them back.

using namespace quaymark;

TEST(AutoQuitApplicationKey, TheBundleKeyElseThePathKey)
{
    const std::optional<QUrl> app = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/./notes.desktop"));
    const struct {
        const char* name;
        std::optional<QString> bundleIdentifier;
        std::optional<QUrl> url;
        std::optional<QString> key;
        QStringList keys;
    } cases[] = {
        {"identifier and place", QStringLiteral("org.example.Notes"), app, QStringLiteral("bundle:org.example.Notes"),
         {QStringLiteral("bundle:org.example.Notes"), QStringLiteral("path:/usr/share/applications/notes.desktop")}},
        {"an empty identifier counts as none", QString(), app, QStringLiteral("path:/usr/share/applications/notes.desktop"),
         {QStringLiteral("path:/usr/share/applications/notes.desktop")}},
        {"the identifier alone", QStringLiteral("org.example.Notes"), std::nullopt, QStringLiteral("bundle:org.example.Notes"),
         {QStringLiteral("bundle:org.example.Notes")}},
        {"neither", std::nullopt, std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AutoQuitApplicationKey::key(c.bundleIdentifier, c.url), c.key);
        EXPECT_EQ(AutoQuitApplicationKey::keys(c.bundleIdentifier, c.url), c.keys);
    }
}

TEST(AutoQuitApplicationKey, KeysReadBack)
{
    const struct {
        QString key;
        std::optional<QString> bundleIdentifier;
        std::optional<QString> path;
    } cases[] = {
        {QStringLiteral("bundle:org.example.Notes"), QStringLiteral("org.example.Notes"), std::nullopt},
        {QStringLiteral("path:/opt/Notes.app"), std::nullopt, QStringLiteral("/opt/Notes.app")},
        {AutoQuitApplicationKey::nameKey(QStringLiteral("Notes")), std::nullopt, std::nullopt},
        {QStringLiteral("pid:42"), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(AutoQuitApplicationKey::bundleIdentifier(c.key), c.bundleIdentifier);
        EXPECT_EQ(AutoQuitApplicationKey::path(c.key), c.path);
    }
    EXPECT_EQ(AutoQuitApplicationKey::nameKey(QStringLiteral("Notes")), QStringLiteral("name:Notes"));
}
