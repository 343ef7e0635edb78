#include "Views/Shortcuts/ShortcutDefaultLetterIconView.hpp"
#include "Views/Shortcuts/ShortcutDragPreviewView.hpp"

#include <QImage>

#include <gtest/gtest.h>

using namespace quaymark;

namespace shortcut_icon_views_test {

bool fullyTransparent(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
        }
    }
    return true;
}

TEST(ShortcutDefaultLetterIconView, ShowsTheTitlesFirstCharacterOrTheLocalisedInitial)
{
    struct Case {
        QString title;
        QString letter;
    };
    const QList<Case> cases{
        {"  mail", "m"}, {"Notes", "N"}, {"", "L"}, {" \n\t", "L"}, {QString::fromUtf8("\xF0\x9F\x98\x80x"), QString::fromUtf8("\xF0\x9F\x98\x80")},
        {QString::fromUtf8("e\xCC\x81t\xC3\xA9"), QString::fromUtf8("e\xCC\x81")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortcutDefaultLetterIconView::letter(c.title), c.letter) << c.title.toStdString();
}

TEST(ShortcutDefaultLetterIconView, CornerRadiusAndLetterSizeFollowTheIconSize)
{
    EXPECT_DOUBLE_EQ(ShortcutDefaultLetterIconView::cornerRadius(28), 6.16);
    EXPECT_DOUBLE_EQ(ShortcutDefaultLetterIconView::cornerRadius(64), 8);
    EXPECT_DOUBLE_EQ(ShortcutDefaultLetterIconView::letterPointSize("m", 64), 0.56 * 64);

    ShortcutDefaultLetterIconView view("Mail", 28);
    EXPECT_EQ(view.size(), QSize(28, 28));
    const QImage image = view.grab().toImage();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);            // outside the rounded corner
    EXPECT_GT(qAlpha(image.pixel(3, 14)), 200);         // the light square
    EXPECT_GT(qRed(image.pixel(3, 14)), 200);
}

TEST(ShortcutDragPreviewView, TheIconIsTheImageElseTheLetterElseTheLineIcon)
{
    QPixmap picture(8, 8);
    picture.fill(Qt::red);
    struct Case {
        const char* name;
        ShortcutDragPreview preview;
        ShortcutDragPreviewView::Icon icon;
        QString symbol;
    };
    ShortcutDragPreview withImage;
    withImage.image = picture;
    withImage.defaultTitle = QStringLiteral("Mail");
    ShortcutDragPreview withLetter;
    withLetter.image = QPixmap();
    withLetter.defaultTitle = QStringLiteral("Mail");
    ShortcutDragPreview withSymbol;
    withSymbol.symbolName = QStringLiteral("globe");
    ShortcutDragPreview withEmptySymbol;
    withEmptySymbol.symbolName = QString();
    const QList<Case> cases{
        {"image", withImage, ShortcutDragPreviewView::Icon::image, "app.dashed"},
        {"null image, default title", withLetter, ShortcutDragPreviewView::Icon::letter, "app.dashed"},
        {"symbol", withSymbol, ShortcutDragPreviewView::Icon::symbol, "globe"},
        {"empty symbol name", withEmptySymbol, ShortcutDragPreviewView::Icon::symbol, "app.dashed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortcutDragPreviewView::iconKind(c.preview), c.icon) << c.name;
        EXPECT_EQ(ShortcutDragPreviewView::symbol(c.preview), c.symbol) << c.name;
    }
}

TEST(ShortcutDragPreviewView, AMissingLineIconLeavesAnEmptySquareInTheFullFrame)
{
    ShortcutDragPreview preview;
    preview.title = QStringLiteral("Docs");
    preview.symbolName = QStringLiteral("no-such-line-icon-anywhere");
    preview.iconSize = 40;
    preview.itemHeight = 60;
    preview.showsTitle = false;
    const ShortcutDragPreviewView view(preview);
    EXPECT_EQ(view.size(), QSize(40, 60));
    EXPECT_FALSE(view.titleFrame().has_value());
    const QPixmap pixmap = ShortcutDragPreviewView::render(preview, 2);
    EXPECT_EQ(pixmap.size(), QSize(80, 120));
    EXPECT_TRUE(fullyTransparent(pixmap.toImage()));
}

TEST(ShortcutDragPreviewView, AnImageIsClippedToItsCornersAndTheTitleSitsBelowTheIcon)
{
    QPixmap picture(40, 40);
    picture.fill(Qt::red);
    ShortcutDragPreview preview;
    preview.title = QStringLiteral("A rather long shortcut title");
    preview.image = picture;
    preview.iconSize = 40;
    preview.itemHeight = 64;
    preview.showsTitle = true;
    preview.iconCornerRadius = 10;
    const ShortcutDragPreviewView view(preview);
    ASSERT_TRUE(view.titleFrame().has_value());
    EXPECT_EQ(view.titleFrame()->top(), 47);
    EXPECT_EQ(view.titleFrame()->width(), 40);

    const QImage image = ShortcutDragPreviewView::render(preview, 1).toImage();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::red));
    bool titleDrawn = false;
    for (int y = 47; y < 64 && !titleDrawn; ++y) {
        for (int x = 0; x < 40 && !titleDrawn; ++x)
            titleDrawn = qAlpha(image.pixel(x, y)) > 0;
    }
    EXPECT_TRUE(titleDrawn);
}

} // namespace shortcut_icon_views_test
