#include "Views/Browsers/BrowserTabPreviewFrameStore.hpp"

#include <gtest/gtest.h>

#include <QApplication>

namespace quaymark {
namespace tab_preview_frame_store_tests {

BrowserTabPreviewTarget frameTab(const QString& id)
{
    BrowserTabPreviewTarget t;
    t.id = id;
    t.key.tabID = id;
    t.title = id;
    return t;
}

BrowserTabPreviewFrameStore::ConversationProvider frameConversation(const QString& threadID)
{
    return [threadID] {
        DivedSidebarThreadInfo thread;
        thread.id = threadID;
        return ConversationPreview{ConversationPreview::Thread{thread, ConversationPreviewKind::dived}, {}, {}};
    };
}

// A shown window at a known place with rows 200 wide and 30 high, stacked 40 apart, each row kept
// registered by its reader.
class BrowserTabPreviewFrameStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.setGeometry(300, 200, 400, 400);
        for (int i = 0; i < 3; ++i) {
            auto* row = new QWidget(&window);
            row->setGeometry(20, 10 + i * 40, 200, 30);
            auto* reader = new BrowserTabPreviewRowFrameReader(row, &store);
            if (i == 2)
                reader->update(QStringLiteral("row2"), std::nullopt, frameConversation(QStringLiteral("t2")));
            else
                reader->update(QStringLiteral("row%1").arg(i), frameTab(QString::number(i)));
            rows.append(row);
            readers.append(reader);
        }
    }
    void showWindow()
    {
        window.show();
        QCoreApplication::processEvents();
        origin = QPointF(rows[0]->mapToGlobal(QPoint(0, 0)));
    }

    BrowserTabPreviewFrameStore store;
    QWidget window;
    QList<QWidget*> rows;
    QList<BrowserTabPreviewRowFrameReader*> readers;
    QPointF origin; // the first row's top-left on screen
};

TEST_F(BrowserTabPreviewFrameStoreTest, RowsRegisterOnceShownAndReportScreenFrames)
{
    EXPECT_FALSE(store.rowView(QStringLiteral("row0")));
    showWindow();
    EXPECT_EQ(store.rowView(QStringLiteral("row0")), rows[0]);
    EXPECT_EQ(store.frame(QStringLiteral("row1")), QRectF(origin + QPointF(0, 40), QSizeF(200, 30)));
    // The frame follows the row; a hidden row has none.
    rows[1]->move(20, 200);
    EXPECT_EQ(store.frame(QStringLiteral("row1")), QRectF(origin + QPointF(0, 190), QSizeF(200, 30)));
    rows[1]->hide();
    EXPECT_FALSE(store.frame(QStringLiteral("row1")));
}

struct NearestCase {
    const char* name;
    QPointF offset; // from the first row's top-left
    std::optional<QString> row;
    std::optional<QString> tab;
};

class NearestRowTest : public BrowserTabPreviewFrameStoreTest, public ::testing::WithParamInterface<NearestCase> {};

TEST_P(NearestRowTest, FindsTheRowWithinSixPoints)
{
    const NearestCase& c = GetParam();
    showWindow();
    const auto row = store.nearestRow(origin + c.offset);
    const auto tab = store.nearestTab(origin + c.offset);
    EXPECT_EQ(row ? std::optional(row->id) : std::nullopt, c.row);
    EXPECT_EQ(tab && tab->target ? std::optional(tab->target->id) : std::nullopt, c.tab);
}

// Rows: row0 y 0...30, row1 y 40...70, row2 (a conversation) y 80...110, all x 0...200.
INSTANTIATE_TEST_SUITE_P(
    Points, NearestRowTest,
    ::testing::Values(NearestCase{"Inside", {100, 15}, QStringLiteral("row0"), QStringLiteral("0")},
                      NearestCase{"LeftEdgeIncluded", {0, 15}, QStringLiteral("row0"), QStringLiteral("0")},
                      NearestCase{"RightEdgeIncluded", {200, 15}, QStringLiteral("row0"), QStringLiteral("0")},
                      NearestCase{"PastTheRightEdge", {200.01, 15}, std::nullopt, std::nullopt},
                      NearestCase{"SixAboveStillFinds", {100, -6}, QStringLiteral("row0"), QStringLiteral("0")},
                      NearestCase{"JustOverSixAbove", {100, -6.01}, std::nullopt, std::nullopt},
                      NearestCase{"NearerOfTwoInTheGap", {100, 33}, QStringLiteral("row0"), QStringLiteral("0")},
                      NearestCase{"OtherSideOfTheGap", {100, 38}, QStringLiteral("row1"), QStringLiteral("1")},
                      NearestCase{"RowWithoutATabOnlyForRows", {100, 95}, QStringLiteral("row2"), std::nullopt},
                      NearestCase{"TabQueriesSkipRowsWithoutTab", {100, 76}, QStringLiteral("row2"), QStringLiteral("1")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserTabPreviewFrameStoreTest, RenamedRowsMoveTheirEntryAndStaleRemovalsLeaveNewOnes)
{
    showWindow();
    readers[0]->update(QStringLiteral("renamed"), frameTab(QStringLiteral("9")));
    EXPECT_FALSE(store.rowView(QStringLiteral("row0")));
    EXPECT_EQ(store.nearestTab(origin + QPointF(10, 10))->target->id, QStringLiteral("9"));
    // Another view takes row1's id over; the old row going away leaves the new entry.
    auto* other = new QWidget(&window);
    other->setGeometry(20, 300, 200, 30);
    other->show();
    store.report(QStringLiteral("row1"), other, frameTab(QStringLiteral("new")));
    delete rows[1];
    EXPECT_EQ(store.rowView(QStringLiteral("row1")), other);
    delete other;
    EXPECT_FALSE(store.rowView(QStringLiteral("row1")));
    EXPECT_FALSE(store.frame(QStringLiteral("row1")));
}

TEST_F(BrowserTabPreviewFrameStoreTest, AConversationRowAnswersWithItsCurrentCardAndARowWithNeitherIsNeverFound)
{
    showWindow();
    const auto found = store.nearestRow(origin + QPointF(100, 95));
    ASSERT_TRUE(found && found->conversation);
    EXPECT_EQ(found->conversation().identity(), QStringLiteral("thread:t2"));
    // A new card replaces the provider in place, under the same id.
    readers[2]->update(QStringLiteral("row2"), std::nullopt, frameConversation(QStringLiteral("t3")));
    EXPECT_EQ(store.nearestAnyRow(origin + QPointF(100, 95))->conversation().identity(), QStringLiteral("thread:t3"));
    EXPECT_EQ(store.rowView(QStringLiteral("row2")), rows[2]);
    // Without a tab or a card the row stays registered, but no query finds it.
    readers[2]->update(QStringLiteral("row2"), std::nullopt);
    EXPECT_EQ(store.rowView(QStringLiteral("row2")), rows[2]);
    EXPECT_FALSE(store.nearestRow(origin + QPointF(100, 95)));
    EXPECT_EQ(store.nearestRow(origin + QPointF(100, 76))->id, QStringLiteral("row1")) << "the neighbour within reach instead";
}

} // namespace tab_preview_frame_store_tests
} // namespace quaymark
