#include "Services/AppLibrary/Pinning/DrawerLinkIconRenderer.hpp"

#include "Services/Trash/TrashShortcut.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

ShortcutItem rendererWebLink(const QString& title)
{
    ShortcutItem shortcut;
    shortcut.id = QUuid::createUuid();
    shortcut.title = title;
    shortcut.value = QStringLiteral("https://example.org");
    return shortcut;
}

QImage rendererSolidImage(const QColor& color)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

} // namespace

TEST(DrawerLinkIconRenderer, DrawsTheSourceIntoARoundedSquareCentredIn128Points)
{
    DrawerLinkIconRenderer::Sources sources;
    sources.configuredImage = [](const ShortcutItem&) { return std::optional<QImage>(rendererSolidImage(Qt::green)); };
    DrawerLinkIconRenderer renderer(std::move(sources));
    const QImage image = renderer.image(rendererWebLink(QStringLiteral("Example")));
    ASSERT_EQ(image.size(), QSize(128, 128));
    EXPECT_EQ(image.pixelColor(64, 64), QColor(Qt::green));
    // Outside the 103-point square, and in its rounded corner, nothing is drawn.
    EXPECT_EQ(image.pixelColor(5, 64).alpha(), 0);
    EXPECT_EQ(image.pixelColor(14, 14).alpha(), 0);
    EXPECT_EQ(image.pixelColor(20, 64), QColor(Qt::green));
}

TEST(DrawerLinkIconRenderer, ReusesALookUntilAFieldOrTheTrashFillChanges)
{
    bool trashFull = true;
    QStringList asked;
    DrawerLinkIconRenderer::Sources sources;
    sources.trashImage = [&](bool full) {
        asked << (full ? QStringLiteral("full") : QStringLiteral("empty"));
        return std::optional<QImage>(rendererSolidImage(full ? Qt::black : Qt::white));
    };
    sources.trashIsFull = [&] { return trashFull; };
    DrawerLinkIconRenderer renderer(std::move(sources));

    ShortcutItem link = rendererWebLink(QStringLiteral("Example"));
    renderer.image(link);
    renderer.image(link);
    EXPECT_EQ(renderer.renderCount(), 1u);
    link.title = QStringLiteral("Renamed");
    renderer.image(link);
    EXPECT_EQ(renderer.renderCount(), 2u);

    const ShortcutItem trash = TrashShortcut::item();
    EXPECT_EQ(renderer.image(trash).pixelColor(64, 64), QColor(Qt::black));
    trashFull = false;
    EXPECT_EQ(renderer.image(trash).pixelColor(64, 64), QColor(Qt::white));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("full"), QStringLiteral("empty")}));
    EXPECT_TRUE(DrawerLinkIconRenderer::cacheKey(trash, false).endsWith(QChar(0x001F) + QStringLiteral("empty")));
    EXPECT_EQ(DrawerLinkIconRenderer::cacheKey(link, std::nullopt).split(QChar(0x001F)).size(), 8);
}

TEST(DrawerLinkIconRenderer, KeepsAtMostItsBoundOfLooks)
{
    DrawerLinkIconRenderer renderer;
    for (int i = 0; i < DrawerLinkIconRenderer::kCacheLimit + 40; ++i)
        renderer.image(rendererWebLink(QStringLiteral("Link %1").arg(i)));
    EXPECT_LE(renderer.cachedCount(), DrawerLinkIconRenderer::kCacheLimit);
    EXPECT_GT(renderer.cachedCount(), 0);
}

TEST(DrawerLinkIconRenderer, WithoutAnImageTheTitlesFirstVisibleCharacterStandsIn)
{
    struct Case {
        QString title;
        QString expected;
    };
    for (const Case& c : QList<Case>{{QStringLiteral("  Files"), QStringLiteral("F")},
                                     {QStringLiteral("\tweb"), QStringLiteral("w")},
                                     {QStringLiteral("\nNotes"), QStringLiteral("\n")},
                                     {QStringLiteral("邮件"), QStringLiteral("邮")},
                                     {QString(), QString()}}) {
        ShortcutItem link = rendererWebLink(c.title);
        const ShortcutTextIcon icon = DrawerLinkIconRenderer::fallbackTextIcon(link);
        EXPECT_EQ(icon.text, c.expected);
        EXPECT_EQ(icon.color, QStringLiteral("3274DF"));
    }
    QStringList drawn;
    DrawerLinkIconRenderer::Sources sources;
    sources.configuredImage = [](const ShortcutItem&) { return std::optional<QImage>(); };
    sources.textIcon = [&](const ShortcutTextIcon& icon) {
        drawn << icon.text;
        return rendererSolidImage(Qt::blue);
    };
    DrawerLinkIconRenderer renderer(std::move(sources));
    EXPECT_EQ(renderer.image(rendererWebLink(QStringLiteral(" Mail"))).pixelColor(64, 64), QColor(Qt::blue));
    EXPECT_EQ(drawn, QStringList{QStringLiteral("M")});
}
