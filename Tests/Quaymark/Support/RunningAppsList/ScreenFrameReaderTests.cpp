#include "Support/RunningAppsList/ScreenFrameReader.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace quaymark {
namespace screen_frame_reader_tests {

class ScreenFrameReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->setGeometry(100, 80, 300, 200);
        holder = new QWidget(window.get());
        holder->setGeometry(20, 30, 120, 90);
        reader = new ScreenFrameReader<QString>(boxes, "tile", holder);
        reader->setGeometry(10, 5, 40, 40);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QRectF expected(const QWidget* view) const
    {
        return QRectF(QPointF(view->mapToGlobal(QPoint(0, 0))), QSizeF(view->size()));
    }

    ScreenFrameBoxes<QString> boxes;
    std::unique_ptr<QWidget> window;
    QWidget* holder = nullptr;
    ScreenFrameReader<QString>* reader = nullptr;
};

TEST_F(ScreenFrameReaderTest, AFrameIsGivenOnlyWhileTheReaderIsShownInAShownWindow)
{
    EXPECT_EQ(boxes.screenFrame("never"), std::nullopt);
    ASSERT_EQ(boxes.screenFrame("tile"), expected(reader));
    const struct {
        const char* name;
        std::function<void()> hide;
        std::function<void()> show;
    } cases[] = {
        {"reader hidden", [&] { reader->hide(); }, [&] { reader->show(); }},
        {"ancestor hidden", [&] { holder->hide(); }, [&] { holder->show(); }},
        {"window ordered out", [&] { window->hide(); }, [&] { window->show(); }},
    };
    for (const auto& c : cases) {
        c.hide();
        EXPECT_EQ(boxes.screenFrame("tile"), std::nullopt) << c.name;
        c.show();
        EXPECT_EQ(boxes.screenFrame("tile"), expected(reader)) << c.name << ": the same key answers again";
    }
    // Moved with its window: the frame is worked out when asked.
    window->move(window->pos() + QPoint(40, 25));
    QTest::qWait(20);
    EXPECT_EQ(boxes.screenFrame("tile"), expected(reader));
    const QRectF appKit = *reader->appKitScreenFrame();
    EXPECT_EQ(appKit.size(), QSizeF(40, 40));
}

TEST_F(ScreenFrameReaderTest, TheReaderUpdatedLastWinsAndAFreedOneAnswersNothing)
{
    auto* other = new ScreenFrameReader<QString>(boxes, "tile", window.get());
    other->setGeometry(200, 100, 30, 30);
    other->show();
    other->registerView();
    EXPECT_EQ(boxes.screenFrame("tile"), expected(other));
    delete other;
    EXPECT_EQ(boxes.screenFrame("tile"), std::nullopt) << "the first reader still exists but was not updated";
    reader->registerView();
    EXPECT_EQ(boxes.screenFrame("tile"), expected(reader));
}

TEST_F(ScreenFrameReaderTest, ClicksGoThroughToTheViewBehind)
{
    auto* button = new QPushButton(QStringLiteral("Go"), holder);
    button->setGeometry(reader->geometry());
    button->show();
    reader->raise();
    // The reader lies in front, yet the point belongs to the button.
    EXPECT_EQ(holder->childAt(reader->geometry().center()), button);
}

} // namespace screen_frame_reader_tests
} // namespace quaymark
