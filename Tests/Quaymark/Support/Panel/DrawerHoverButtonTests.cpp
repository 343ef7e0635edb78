#include "Support/Panel/DrawerHoverButton.hpp"
#include "Support/Panel/DrawerSectionTitle.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkInputChrome.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Panel/QuickDrawerTitleIcon.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace quaymark;

namespace {

const QColor kRed(200, 0, 0);
const QColor kBlue(0, 0, 200);

struct LookCase {
    const char* name;
    bool withShape;
    std::optional<QColor> color;
    std::optional<QColor> hoverColor;
    bool hovered;
    bool pressed;
    bool enabled;
    DrawerHoverButtonStyle::Appearance expected;
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class DrawerHoverButtonStyleTest : public ::testing::TestWithParam<LookCase> {};

TEST_P(DrawerHoverButtonStyleTest, HighlightColourAndDimming)
{
    const LookCase& c = GetParam();
    DrawerHoverButtonStyle style{c.withShape ? DrawerHoverButtonStyle::capsule() : nullptr, c.color, c.hoverColor};
    EXPECT_EQ(style.appearance(c.hovered, c.pressed, c.enabled), c.expected);
}

using Look = DrawerHoverButtonStyle::Appearance;
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawerHoverButtonStyleTest,
    ::testing::Values(
        LookCase{"RestingWithShape", true, kRed, kBlue, false, false, true, Look{kRed, 0, 1}},
        LookCase{"HoveredWithShape", true, kRed, kBlue, true, false, true, Look{kBlue, 0.06, 1}},
        LookCase{"PressedWithShape", true, kRed, kBlue, true, true, true, Look{kBlue, 0.12, 1}},
        LookCase{"DisabledNeverHighlights", true, kRed, kBlue, true, true, false, Look{kRed, 0, 1}},
        LookCase{"HoverColourAloneChangesNothing", true, std::nullopt, kBlue, true, false, true,
                 Look{std::nullopt, 0.06, 1}},
        LookCase{"ColourWithoutHoverColourStays", true, kRed, std::nullopt, true, false, true, Look{kRed, 0.06, 1}},
        LookCase{"NoShapeDimsWhilePressedEvenUnhovered", false, std::nullopt, std::nullopt, false, true, true,
                 Look{std::nullopt, 0, 0.7}},
        LookCase{"NoShapeHoveredIsNotDimmed", false, std::nullopt, std::nullopt, true, false, true,
                 Look{std::nullopt, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

class DrawerHoverButtonTest : public ::testing::Test {
protected:
    ~DrawerHoverButtonTest() override { QuaymarkMotion::setPanelAnimationEnabledProvider({}); }
    void enter(QWidget* w)
    {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(w, &event);
    }
    void leave(QWidget* w)
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(w, &event);
    }
};

TEST_F(DrawerHoverButtonTest, HighlightAppearsAtOnceWithoutMotionAndEasesWithIt)
{
    DrawerHoverButton button(DrawerHoverButtonStyle{DrawerHoverButtonStyle::roundedRectangle(6), kRed, kBlue});
    button.setText("Open");
    button.show();
    QuaymarkMotion::setPanelAnimationEnabledProvider([] { return false; });
    enter(&button);
    EXPECT_DOUBLE_EQ(button.drawnHighlightOpacity(), 0.06);
    leave(&button);
    EXPECT_DOUBLE_EQ(button.drawnHighlightOpacity(), 0);

    QuaymarkMotion::setPanelAnimationEnabledProvider([] { return true; });
    enter(&button);
    EXPECT_LT(button.drawnHighlightOpacity(), 0.06);
    // The ease runs on the real clock: wait for its end, however loaded the machine is.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button.drawnHighlightOpacity() == 0.06; }, 5000));
    button.setEnabled(false);
    EXPECT_DOUBLE_EQ(button.drawnHighlightOpacity(), 0) << "a disabled button drops the highlight";
    EXPECT_EQ(button.appearance().foreground, kRed);
}

TEST(DrawerSectionTitleTest, StaysOnOneLineAndTruncates)
{
    QFont font;
    font.setPixelSize(12);
    DrawerSectionTitle title("Recently Used Settings Panes", font);
    title.resize(400, 20);
    EXPECT_EQ(title.shownTitle(), "Recently Used Settings Panes");
    EXPECT_GT(title.hairlineRect().width(), 0);
    EXPECT_EQ(title.hairlineRect().right(), 400);
    title.resize(60, 20);
    EXPECT_NE(title.shownTitle(), title.title());
    EXPECT_TRUE(title.shownTitle().endsWith(QChar(0x2026)));
    EXPECT_EQ(title.sizeHint().height(), qCeil(QFontMetricsF(font).height()));
}

TEST(QuickDrawerTitleIconTest, FallsBackToLineIconsWithoutResources)
{
    QTemporaryDir empty;
    const auto table = QuickDrawerTitleIcon::makeIconTable(empty.path());
    EXPECT_EQ(table.keys().size(), 3);
    for (const QString raw : {"settings", "finder", "application"}) {
        ASSERT_TRUE(table.contains(raw)) << raw.toStdString();
        EXPECT_FALSE(table.value(raw).isNull()) << raw.toStdString();
    }
    QuickDrawerTitleIcon icon(DrawerShortcutKind::finder);
    EXPECT_EQ(icon.size(), QSize(26, 26));
    icon.grab();
}

TEST(QuickDrawerTitleIconTest, UsesTheDrawerIconResourceWhenPresent)
{
    QTemporaryDir dir;
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::green);
    // Any image format Qt reads stands in for the icon file.
    ASSERT_TRUE(image.save(dir.filePath("FinderDrawer.icns"), "PNG"));
    const auto table = QuickDrawerTitleIcon::makeIconTable(dir.path());
    const QImage finder = table.value("finder").pixmap(QSize(22, 22)).toImage();
    ASSERT_FALSE(finder.isNull());
    EXPECT_EQ(finder.pixelColor(11, 11), QColor(Qt::green));
}

TEST(QuaymarkInputChromeTest, BorderFollowsTheInputsFocus)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* chrome = new QuaymarkInputChrome(new QLineEdit, 8, &window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(chrome);
    layout->addWidget(other);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    other->setFocus();
    EXPECT_EQ(chrome->borderWidth(), 1.0);
    EXPECT_EQ(chrome->borderColor(), QuaymarkThemeColors::inputBorder().resolve());
    chrome->input()->setFocus();
    EXPECT_EQ(chrome->borderWidth(), 1.4);
    EXPECT_EQ(chrome->borderColor(), QuaymarkThemeColors::controlAccent().opacity(0.7).resolve());
}

} // namespace
