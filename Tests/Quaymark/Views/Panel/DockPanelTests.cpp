#include "Views/Panel/DockPanel.hpp"

#include "Support/HoverDiagnostics.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <limits>

using namespace quaymark;

namespace {

class DockPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        button = new QPushButton(QStringLiteral("Row"), content);
        field = new QLineEdit(content);
        layout->addWidget(button);
        layout->addWidget(field);
        panel.setContentView(content);
        panel.setFrame(QRect(20, 40, 240, 300));
        panel.browserTabShortcutRouter.hasTarget = [this] { return hasTarget; };
        panel.browserTabShortcutRouter.perform = [this](BrowserTabShortcutAction action) { performed << action; };
        panel.interactionAction = [this] { ++interactions; };
        panel.browserTabShortcutTargetClear = [this] { ++targetClears; };
        panel.orderFront(true);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    }
    QWindow* window() { return panel.windowHandle(); }
    QPoint buttonCentre() { return button->mapTo(&panel, button->rect().center()); }

    DockPanel panel;
    QWidget* content = nullptr;
    QPushButton* button = nullptr;
    QLineEdit* field = nullptr;
    bool hasTarget = true;
    QList<BrowserTabShortcutAction> performed;
    int interactions = 0;
    int targetClears = 0;
};

TEST_F(DockPanelTest, BrowserTabKeysAreTakenOnlyWithATargetAndOutsideTextFields)
{
    button->setFocus();
    QTest::keyClick(window(), Qt::Key_W, Qt::ControlModifier);
    QTest::keyPress(window(), Qt::Key_BracketLeft, Qt::ControlModifier);
    QTest::keyPress(window(), Qt::Key_BracketLeft, Qt::ControlModifier, -1); // held down
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_BracketLeft, Qt::ControlModifier, QString(), true);
    QCoreApplication::sendEvent(window(), &repeat);
    EXPECT_EQ(performed, (QList<BrowserTabShortcutAction>{BrowserTabShortcutAction::close, BrowserTabShortcutAction::back,
                                                          BrowserTabShortcutAction::back}));
    EXPECT_GE(interactions, 3);

    // Typed into a text field, or without a target, the keys reach the focused view.
    performed.clear();
    field->setFocus();
    QTest::keyClick(window(), Qt::Key_A);
    QTest::keyClick(window(), Qt::Key_W, Qt::ControlModifier);
    hasTarget = false;
    button->setFocus();
    QTest::keyClick(window(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(performed.isEmpty());
    EXPECT_EQ(field->text(), QStringLiteral("a"));
}

TEST_F(DockPanelTest, AClickOnAnyViewEndsThePresentationAndClearsTheTabTarget)
{
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(window(), Qt::LeftButton, {}, buttonCentre());
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(interactions, 1);
    EXPECT_EQ(targetClears, 1);
    QTest::mouseClick(window(), Qt::RightButton, {}, buttonCentre());
    EXPECT_EQ(targetClears, 2);
    // No view keeps the keyboard after the click; a text field does, to be typed in.
    QCoreApplication::processEvents();
    EXPECT_FALSE(button->hasFocus());
    QTest::mouseClick(window(), Qt::LeftButton, {}, field->mapTo(&panel, field->rect().center()),
                      QApplication::doubleClickInterval() + 10);
    QCoreApplication::processEvents();
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(DockPanelTest, TheMouseUpEndingANativeDragIsSwallowed)
{
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mousePress(window(), Qt::LeftButton, {}, buttonCentre());
    panel.noteNativeReorderStarted();
    panel.noteNativeReorderEnded();
    QTest::mouseRelease(window(), Qt::LeftButton, {}, buttonCentre());
    EXPECT_EQ(clicked.count(), 0);
    // The next click is an ordinary one again (not taken for the second half of a double click).
    QTest::mousePress(window(), Qt::LeftButton, {}, buttonCentre(), QApplication::doubleClickInterval() + 10);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, buttonCentre());
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(DockPanelTest, ChangingTheLevelKeepsTheWindowShownAndKey)
{
    QSignalSpy resigned(&panel, &DockPanel::resignedKey);
    QWindow* before = window();
    panel.setLevel(DockPanel::kNormalLevel);
    panel.setLevel(DockPanel::kFloatingLevel);
    panel.orderFront(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(window(), before);
    EXPECT_EQ(resigned.count(), 0);
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(DockPanelTest, CommandCommaOpensTheSettingsOrGoesOnLikeAnyKey)
{
    // What reaches the focused view.
    struct Keys : QObject {
        int commas = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Comma)
                ++commas;
            return false;
        }
    } keys;
    button->installEventFilter(&keys);
    button->setFocus();

    // No settings window to open: the key is not swallowed.
    QTest::keyClick(window(), Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(keys.commas, 1);

    int opened = 0;
    panel.settingsShortcutAction = [&] { ++opened; };
    QTest::keyClick(window(), Qt::Key_Comma, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(keys.commas, 1);
    // Other modifiers make it another key.
    QTest::keyClick(window(), Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(keys.commas, 2);
}

TEST_F(DockPanelTest, ThePanelStandsInsideTheMarginsItsShadowIsPaintedInto)
{
    // Offscreen windows are composited: the panel paints its own shadow, 24 points of blur
    // reaching 12 points further down.
    const QMargins margins = panel.shadowMargins();
    ASSERT_EQ(margins, QMargins(24, 12, 24, 36));
    EXPECT_EQ(panel.frame(), QRect(20, 40, 240, 300));
    EXPECT_EQ(panel.geometry(), QRect(20 - 24, 40 - 12, 240 + 48, 300 + 48));
    EXPECT_EQ(content->geometry(), QRect(24, 12, 240, 300));
    panel.setFrame(QRect(30, 40, 250, 300));
    EXPECT_EQ(panel.frame(), QRect(30, 40, 250, 300));
    EXPECT_EQ(content->geometry().size(), QSize(250, 300));

    const QImage image = panel.grab().toImage();
    auto alpha = [&](int x, int y) { return image.pixelColor(x, y).alpha(); };
    const int middle = margins.left() + 125;
    const int below = margins.top() + 300; // the first row under the panel
    // Under the panel the shadow is darkest and fades out with the distance; at most 0.18 black.
    EXPECT_GT(alpha(middle, below), alpha(middle, below + 12));
    EXPECT_GT(alpha(middle, below + 12), alpha(middle, below + 24));
    EXPECT_GT(alpha(middle, below), 20);
    EXPECT_LE(alpha(middle, below), 46);
    EXPECT_LT(alpha(middle, image.height() - 1), 3);
    EXPECT_EQ(image.pixelColor(middle, below).red(), 0);
    // Beside the panel it is fainter, the same on both sides, and gone at the margin's edge.
    const int level = margins.top() + 150;
    EXPECT_GT(alpha(margins.left() - 1, level), 5);
    EXPECT_LT(alpha(margins.left() - 1, level), alpha(middle, below));
    EXPECT_NEAR(alpha(margins.left() - 1, level), alpha(image.width() - margins.right(), level), 1);
    EXPECT_LT(alpha(0, level), 3);
    // Above the panel's top edge there is less of it than below the bottom edge.
    EXPECT_LT(alpha(middle, margins.top() - 1), alpha(middle, below));
    // The panel's own surface (here in the content's margin) is opaque, nothing of what lies
    // behind it shows through, and no shadow underneath darkens it.
    EXPECT_EQ(alpha(margins.left() + 4, level), 255);
    EXPECT_EQ(image.pixelColor(margins.left() + 4, level).rgb(), QuaymarkThemeColors::windowBackground().resolve().rgb());
}

TEST_F(DockPanelTest, APartialRepaintGivesThePixelsOfTheWholePanel)
{
    content->hide();
    const QImage whole = panel.grab().toImage();
    const QRect panelRect = panel.frame().translated(-panel.geometry().topLeft());
    // Inside the surface (drawn as a flat fill), over a rounded corner and across the border.
    const QRect parts[] = {
        QRect(panelRect.center() - QPoint(6, 6), QSize(12, 12)),
        QRect(panelRect.topLeft(), QSize(30, 30)),
        QRect(panelRect.left() - 4, panelRect.center().y(), 12, 12),
        QRect(panelRect.left() + 40, panelRect.bottom() - 3, 12, 12),
    };
    for (const QRect& part : parts) {
        const QImage drawn = panel.grab(part).toImage().convertToFormat(whole.format());
        EXPECT_EQ(drawn, whole.copy(part)) << part.x() << "," << part.y() << " " << part.width() << "x" << part.height();
    }
}

} // namespace

namespace {

TEST_F(DockPanelTest, WhileTheRevealDrawsThePanelItsContentIsHiddenAndGetsTheFocusBack)
{
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    const QRect panelRect = panel.revealPanelRect();
    EXPECT_EQ(panelRect.size(), QSize(240, 300));
    EXPECT_EQ(panel.revealBackgroundSnapshot().deviceIndependentSize(), QSizeF(240, 300));

    panel.setRevealPresentationActive(true);
    EXPECT_TRUE(panel.isRevealPresentationActive());
    EXPECT_FALSE(content->isVisible());
    QSignalSpy painted(&panel, &DockPanel::painted);
    panel.repaint();
    EXPECT_EQ(painted.count(), 1) << "paints still reach the controller";

    panel.setRevealPresentationActive(false);
    EXPECT_TRUE(content->isVisible());
    EXPECT_TRUE(field->hasFocus());
}

} // namespace

namespace {

TEST_F(DockPanelTest, OnAPresentationCanvasThePanelKeepsItsPlaceOnScreen)
{
    const QRect resting(20, 40, 240, 300);
    const QPoint buttonOnScreen = button->mapToGlobal(QPoint(0, 0));
    const QMargins margins = panel.shadowMargins();

    // A canvas reaching 30 points left, 10 up and 50 right of the panel.
    const QRect canvas(resting.x() - 30, resting.y() - 10, resting.width() + 80, resting.height() + 10);
    panel.setPresentationCanvas(canvas, resting);
    EXPECT_TRUE(panel.hasPresentationCanvas());
    EXPECT_EQ(panel.geometry(), canvas.marginsAdded(margins));
    EXPECT_EQ(panel.frame(), resting) << "the panel itself has not moved";
    EXPECT_EQ(panel.panelRect(), QRect(QPoint(30 + margins.left(), 10 + margins.top()), resting.size()));
    EXPECT_EQ(panel.revealPanelRect(), panel.panelRect());
    EXPECT_EQ(content->geometry(), panel.panelRect());
    EXPECT_EQ(button->mapToGlobal(QPoint(0, 0)), buttonOnScreen);

    // A hidden content view (a reveal drawing meanwhile) is placed as well.
    panel.setRevealPresentationActive(true);
    panel.setPresentationCanvas(canvas.adjusted(-10, 0, 0, 0), resting);
    EXPECT_EQ(content->geometry(), panel.panelRect());
    panel.setRevealPresentationActive(false);
    EXPECT_EQ(button->mapToGlobal(QPoint(0, 0)), buttonOnScreen);

    panel.setFrame(resting);
    EXPECT_FALSE(panel.hasPresentationCanvas());
    EXPECT_EQ(panel.geometry(), resting.marginsAdded(margins));
    EXPECT_EQ(content->geometry(), QRect(QPoint(margins.left(), margins.top()), resting.size()));
    EXPECT_EQ(button->mapToGlobal(QPoint(0, 0)), buttonOnScreen);
}

TEST_F(DockPanelTest, AWindowIgnoringTheMouseLetsNoClickThrough)
{
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    panel.setIgnoresMouseEvents(true);
    QTest::mouseClick(window(), Qt::LeftButton, {}, buttonCentre());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(interactions, 0) << "nor ends an animation";

    panel.setIgnoresMouseEvents(false);
    QTest::mouseClick(window(), Qt::LeftButton, {}, buttonCentre());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(interactions, 1);

    panel.setAlpha(0.4);
    EXPECT_NEAR(panel.windowOpacity(), 0.4, 0.01);
    panel.setAlpha(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(panel.windowOpacity(), 1.0);
}

TEST_F(DockPanelTest, AMouseEventThatReachesThePanelLateIsTraced)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HoverDiagnosticsLog log(dir.filePath(QStringLiteral("hover-diag.log")));
    HoverDiagnostics::install(&log);
    const auto move = [&](qint64 stampOffsetMs) {
        const QPointF at(buttonCentre());
        QMouseEvent event(QEvent::MouseMove, at, window()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        event.setTimestamp(quint64(HoverDiagnostics::monotonicMilliseconds() + stampOffsetMs));
        QCoreApplication::sendEvent(window(), &event);
    };
    move(-5000); // happened five seconds before it arrived
    move(10000); // a stamp ahead of the clock has another reference
    HoverDiagnostics::install(nullptr);
    log.waitUntilWritten();

    QFile file(log.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << lines.join(u'|').toStdString();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(R"(^\S+ event (\d+) delivered (\d+) ms late$)")).match(lines.first());
    ASSERT_TRUE(match.hasMatch()) << lines.first().toStdString();
    EXPECT_EQ(match.captured(1).toInt(), int(QEvent::MouseMove));
    EXPECT_GE(match.captured(2).toLongLong(), 5000);
}

} // namespace
