// The permission card: fonts from the panel size, a one-line header that fades, the body centred
// with or without its picture, a message that wraps within its margins, and a button that acts
// once per press and never takes focus.
#include "Support/Panel/DrawerFilledButton.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Views/FadingSingleLineTitle.hpp"
#include "Views/Panel/QuickToolPermissionView.hpp"
#include "Quaymark/Views/TabFocusWalk.hpp"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

QImage permissionCardPicture(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    return image;
}

QWidget* permissionCardIcon()
{
    auto* icon = new QWidget;
    icon->setFixedSize(18, 18);
    return icon;
}

std::unique_ptr<QuickToolPermissionView> permissionCard(std::optional<QImage> picture, double fontSize = 13,
                                                        QString title = QStringLiteral("Quick Trash"),
                                                        QString message = QStringLiteral("Allow reading the Trash."),
                                                        std::function<void()> action = {})
{
    auto card = std::make_unique<QuickToolPermissionView>(title, message, std::move(picture), fontSize, permissionCardIcon(),
                                                          std::move(action));
    card->resize(300, 400);
    card->show();
    QApplication::processEvents();
    return card;
}

// The rectangle of a body element in body coordinates.
QRect permissionBodyRect(const QuickToolPermissionView& card, const QWidget* element)
{
    return QRect(element->mapTo(card.body(), QPoint(0, 0)), element->size());
}

TEST(QuickToolPermissionView, FontsFollowThePanelFontSize)
{
    struct Case {
        double panel, title, body;
    };
    for (const Case& c : {Case{14, 18, 13}, Case{12, 16, 11}, Case{8, 12, 9}, Case{6, 12, 9}, Case{10, 14, 9}}) {
        auto card = permissionCard(std::nullopt, c.panel);
        EXPECT_EQ(card->titleView()->font().pointSizeF(), QuaymarkFont::system(c.title).pointSizeF()) << c.panel;
        EXPECT_EQ(card->titleView()->font().weight(), QFont::DemiBold);
        EXPECT_EQ(card->messageLabel()->font().pointSizeF(), QuaymarkFont::system(c.body).pointSizeF());
        EXPECT_EQ(card->enableButton()->button()->font().pointSizeF(), QuaymarkFont::system(c.body).pointSizeF());
        EXPECT_EQ(card->enableButton()->button()->font().weight(), QFont::Medium);
    }
}

TEST(QuickToolPermissionView, TheHeaderIsOneFadingLineFiftyTwoPointsHigh)
{
    const QString longTitle = QString(QStringLiteral("A very long permission title ")).repeated(6);
    for (const QString& title : {QStringLiteral("Quick Trash"), longTitle}) {
        auto card = permissionCard(std::nullopt, 13, title);
        EXPECT_EQ(card->header()->height(), 52);
        EXPECT_EQ(card->headerIcon()->parentWidget(), card->header());
        EXPECT_EQ(card->headerIcon()->x(), 10);
        EXPECT_EQ(card->titleView()->x(), 10 + 18 + 8);
        EXPECT_LE(card->titleView()->geometry().right() + 1, 300 - 12);
        EXPECT_EQ(card->titleView()->height(), card->titleView()->sizeHint().height()) << "one line";
        EXPECT_EQ(card->titleView()->isFading(), title == longTitle);
        EXPECT_EQ(card->divider()->geometry(), QRect(0, 52, 300, 1));
    }
}

TEST(QuickToolPermissionView, TheBodyIsCentredWithOrWithoutItsPicture)
{
    for (const bool withPicture : {true, false}) {
        auto card = permissionCard(withPicture ? std::optional(permissionCardPicture({144, 72})) : std::nullopt);
        const QRect message = permissionBodyRect(*card, card->messageLabel());
        const QRect button = permissionBodyRect(*card, card->enableButton());
        QRect group = message.united(button);
        if (withPicture) {
            ASSERT_NE(card->largeIconView(), nullptr);
            const QRect picture = permissionBodyRect(*card, card->largeIconView());
            EXPECT_EQ(picture.size(), QSize(72, 72));
            EXPECT_EQ(message.top() - picture.bottom() - 1, 14);
            EXPECT_NEAR(picture.center().x(), card->body()->width() / 2.0, 1);
            group = group.united(picture);
        } else {
            EXPECT_EQ(card->largeIconView(), nullptr) << "the message comes first";
        }
        EXPECT_EQ(button.top() - message.bottom() - 1, 14 + 4);
        const int above = group.top();
        const int below = card->body()->height() - group.bottom() - 1;
        EXPECT_NEAR(above, below, 1.5) << "centred vertically, picture " << withPicture;
        EXPECT_NEAR(button.center().x(), card->body()->width() / 2.0, 1);
        EXPECT_EQ(card->enableButton()->button()->text(), QStringLiteral("Enable"));
    }
    // Assistive technology passes over the picture and reads the rest.
    auto card = permissionCard(permissionCardPicture({72, 72}));
    QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(card->largeIconView());
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->state().invisible);
    EXPECT_TRUE(picture->text(QAccessible::Name).isEmpty());
    QAccessibleInterface* message = QAccessible::queryAccessibleInterface(card->messageLabel());
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->state().invisible);
    // A wide picture keeps its aspect in the 72-point frame.
    EXPECT_EQ(QuickToolPermissionView::largeIconRect({144, 72}), QRectF(0, 18, 72, 36));
    EXPECT_EQ(QuickToolPermissionView::largeIconRect({30, 60}), QRectF(18, 0, 36, 72));
}

TEST(QuickToolPermissionView, ALongMessageWrapsWithinTheSideMargins)
{
    const QString message = QString(QStringLiteral("The drawer needs to read the Trash folder to list its items. ")).repeated(5);
    auto card = permissionCard(std::nullopt, 13, QStringLiteral("Quick Trash"), message);
    const QRect shown = permissionBodyRect(*card, card->messageLabel());
    EXPECT_GE(shown.left(), 28);
    EXPECT_LE(shown.right() + 1, 300 - 28);
    EXPECT_GT(shown.height(), 3 * QFontMetrics(card->messageLabel()->font()).height()) << "several lines";
    EXPECT_TRUE(card->messageLabel()->alignment() & Qt::AlignHCenter);
}

TEST(QuickToolPermissionView, TheButtonActsOncePerPressAndTabNeverFocusesIt)
{
    int presses = 0;
    auto card = permissionCard(std::nullopt, 13, QStringLiteral("Quick Trash"), QStringLiteral("Allow."), [&] { ++presses; });
    QTest::mouseClick(card->enableButton()->button(), Qt::LeftButton);
    QTest::mouseClick(card->enableButton()->button(), Qt::LeftButton);
    EXPECT_EQ(presses, 2);
    EXPECT_TRUE(card->isVisible()) << "the card never removes itself";
    EXPECT_EQ(tabPressesOffTheFields(new QuickToolPermissionView(QStringLiteral("Quick Trash"), QStringLiteral("Allow."),
                                                                   std::nullopt, 13, permissionCardIcon(), {}),
                                       4),
              0);
    EXPECT_EQ(card->enableButton()->button()->accessibleName(), QStringLiteral("Enable"));
    EXPECT_EQ(card->titleView()->accessibleName(), QStringLiteral("Quick Trash"));
    EXPECT_EQ(card->messageLabel()->accessibleName(), QStringLiteral("Allow."));
}

} // namespace
