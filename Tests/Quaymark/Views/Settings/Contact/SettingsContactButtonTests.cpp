// The contact popup: the e-mail card always, the messaging card only in the Simplified-Chinese
// interface; each copy link writes its value and then reads "Copied"; a new opening starts again.
#include "Views/Settings/Contact/SettingsContactButton.hpp"

#include "Support/Settings/SettingsDesignToggle.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>

#include <memory>

using namespace quaymark;

namespace {

QList<SettingsContactCopyLink*> copyLinks(QWidget* popup)
{
    return popup->findChildren<SettingsContactCopyLink*>();
}

} // namespace

TEST(SettingsContactButtonTest, TheMessagingCardShowsOnlyInSimplifiedChinese)
{
    const struct {
        const char* name;
        QuaymarkLanguage language;
        bool showsMessaging;
    } cases[] = {
        {"English", QuaymarkLanguage::english, false},
        {"Simplified Chinese", QuaymarkLanguage::simplifiedChinese, true},
    };
    for (const auto& c : cases) {
        SettingsContactButton button(QStringLiteral("quaymark-id"), QStringLiteral("help@example.org"), c.language);
        std::unique_ptr<QWidget> popup(button.popup());
        EXPECT_NE(popup->findChild<QWidget*>(SettingsContactButton::emailCardID), nullptr) << c.name;
        EXPECT_EQ(popup->findChild<QWidget*>(SettingsContactButton::weChatCardID) != nullptr, c.showsMessaging) << c.name;
        QStringList values;
        for (SettingsContactCopyLink* link : copyLinks(popup.get()))
            values.append(link->value());
        values.sort();
        QStringList expected = {QStringLiteral("help@example.org")};
        if (c.showsMessaging)
            expected.append(QStringLiteral("quaymark-id"));
        expected.sort();
        EXPECT_EQ(values, expected) << c.name;
    }
}

TEST(SettingsContactButtonTest, CopyLinksWriteTheirValueAndANewOpeningStartsAgain)
{
    SettingsContactButton button(QStringLiteral("quaymark-id"), QStringLiteral("help@example.org"),
                                 QuaymarkLanguage::simplifiedChinese);
    std::unique_ptr<QWidget> popup(button.popup());
    SettingsContactCopyLink* email = nullptr;
    SettingsContactCopyLink* messaging = nullptr;
    for (SettingsContactCopyLink* link : copyLinks(popup.get()))
        (link->value() == QStringLiteral("help@example.org") ? email : messaging) = link;
    ASSERT_NE(email, nullptr);
    ASSERT_NE(messaging, nullptr);
    const QString emailTitle = email->text();
    EXPECT_FALSE(email->copied());

    email->click();
    EXPECT_TRUE(email->copied());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("help@example.org"));
    EXPECT_NE(email->text(), emailTitle) << "it reads Copied";
    messaging->click();
    EXPECT_TRUE(email->copied()) << "nothing resets a link while the popup stays";
    EXPECT_TRUE(messaging->copied());
    EXPECT_EQ(email->text(), messaging->text());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("quaymark-id"));

    std::unique_ptr<QWidget> again(button.popup());
    for (SettingsContactCopyLink* link : copyLinks(again.get())) {
        EXPECT_FALSE(link->copied());
        EXPECT_NE(link->text(), email->text()) << "a new opening shows the titles";
    }
}

TEST(SettingsContactButtonTest, PressingTheButtonPresentsThePopupAndEscapeClosesIt)
{
    QWidget window;
    auto* button = new SettingsContactButton(QStringLiteral("id"), QStringLiteral("help@example.org"),
                                             QuaymarkLanguage::english, &window);
    window.resize(300, 200);
    window.show();
    EXPECT_FALSE(button->showsContact());
    button->button()->click();
    EXPECT_TRUE(button->showsContact());
    QWidget* content = button->popupContent();
    ASSERT_NE(content, nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(content, &escape);
    EXPECT_FALSE(button->showsContact());
    EXPECT_EQ(button->popupContent(), nullptr);
}
