// The Trash drawer's detail side: fonts from the panel size, the information lines present only
// when known, the two-step delete, nothing acting while busy, the bounded thumbnail and a pane
// that scrolls without a bar.
#include "Support/Panel/DrawerFilledButton.hpp"
#include "Support/Panel/DrawerSectionTitle.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Views/Finder/Preview/FinderDrawerPreviewLabels.hpp"
#include "Views/Finder/Preview/FinderDrawerThumbnailView.hpp"
#include "Views/Trash/TrashDrawerPreviewPane.hpp"
#include "Views/Trash/TrashInlineConfirmation.hpp"
#include "Quaymark/Views/TabFocusWalk.hpp"

#include <QApplication>
#include <QLabel>
#include <QMimeDatabase>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

TrashItem trashPaneItem(const QString& name, bool dated = true)
{
    TrashItem item;
    item.url = QUrl::fromLocalFile(QStringLiteral("/nonexistent-trash/files/") + name);
    item.name = name;
    item.bytes = 100;
    if (dated) {
        item.modificationDate = QDateTime(QDate(2026, 3, 4), QTime(9, 30), Qt::UTC);
        item.deletedAt = QDateTime(QDate(2026, 12, 1), QTime(18, 5), Qt::UTC);
    }
    return item;
}

// What the pane asked for, signal by signal.
struct TrashPaneSignals {
    explicit TrashPaneSignals(TrashDrawerPreviewPane& pane)
        : asked(&pane, &TrashDrawerPreviewPane::deleteAsked)
        , cancelled(&pane, &TrashDrawerPreviewPane::deleteCancelled)
        , confirmed(&pane, &TrashDrawerPreviewPane::deleteConfirmed)
        , restored(&pane, &TrashDrawerPreviewPane::restoreRequested)
    {
    }
    QSignalSpy asked, cancelled, confirmed, restored;
};

void trashPaneSettle(QWidget& widget)
{
    widget.show();
    QApplication::processEvents();
}

double trashPointSize(double size)
{
    return QuaymarkFont::system(size).pointSizeF();
}

TEST(TrashDrawerPreviewPane, FontsFollowThePanelFontSize)
{
    struct Case {
        double panel, title, detail;
    };
    for (const Case& c : {Case{8, 10, 9}, Case{14, 14, 13}, Case{6, 10, 9}, Case{12, 12, 11}}) {
        TrashDrawerPreviewPane pane(trashPaneItem(QStringLiteral("photo.png")), c.panel);
        EXPECT_EQ(pane.titleLabel()->font().pointSizeF(), trashPointSize(c.title)) << c.panel;
        EXPECT_EQ(pane.titleLabel()->font().weight(), QFont::DemiBold);
        const auto* heading = pane.infoSection()->findChild<DrawerSectionTitle*>();
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->font().pointSizeF(), trashPointSize(c.title));
        EXPECT_EQ(pane.putBackButton()->button()->font().pointSizeF(), trashPointSize(c.detail));
        EXPECT_EQ(pane.putBackButton()->button()->font().weight(), QFont::DemiBold);
        EXPECT_EQ(pane.deleteButton()->button()->font().pointSizeF(), trashPointSize(c.detail));
        ASSERT_FALSE(pane.infoRows().isEmpty());
        for (const auto& [label, value] : pane.infoRows()) {
            EXPECT_EQ(label->font().pointSizeF(), trashPointSize(c.detail));
            EXPECT_EQ(value->font().pointSizeF(), trashPointSize(c.detail));
            EXPECT_EQ(label->width(), 82);
        }
    }
}

TEST(TrashDrawerPreviewPane, InformationLinesArePresentOnlyWhenKnown)
{
    const QMimeDatabase database;
    const QString pngKind = database.mimeTypeForName(QStringLiteral("image/png")).comment();
    const QString folderKind = database.mimeTypeForName(QStringLiteral("inode/directory")).comment();
    TrashItem folder = trashPaneItem(QStringLiteral("Projects"));
    folder.isDirectory = true;
    TrashItem onlyDeleted = trashPaneItem(QStringLiteral("zq7vk"), false);
    onlyDeleted.deletedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);

    struct Case {
        TrashItem item;
        QStringList labels;
        QStringList values;
    };
    const Case cases[] = {
        {trashPaneItem(QStringLiteral("zq7vk"), false), {}, {}},
        {trashPaneItem(QStringLiteral("photo.png"), false), {QStringLiteral("Kind")}, {pngKind}},
        {trashPaneItem(QStringLiteral("photo.png")),
         {QStringLiteral("Kind"), QStringLiteral("Deleted"), QStringLiteral("Modified")},
         {pngKind, TrashDrawerPreviewPane::dateText(*trashPaneItem(QStringLiteral("x")).deletedAt),
          TrashDrawerPreviewPane::dateText(*trashPaneItem(QStringLiteral("x")).modificationDate)}},
        {folder, {QStringLiteral("Kind"), QStringLiteral("Deleted"), QStringLiteral("Modified")},
         {folderKind, TrashDrawerPreviewPane::dateText(*folder.deletedAt), TrashDrawerPreviewPane::dateText(*folder.modificationDate)}},
        {onlyDeleted, {QStringLiteral("Deleted")}, {TrashDrawerPreviewPane::dateText(*onlyDeleted.deletedAt)}},
    };
    ASSERT_FALSE(pngKind.isEmpty());
    for (const Case& c : cases) {
        TrashDrawerPreviewPane pane(c.item, 13);
        QStringList labels;
        QStringList values;
        for (const auto& [label, value] : pane.infoRows()) {
            labels << label->text();
            values << value->fullText();
        }
        EXPECT_EQ(labels, c.labels) << c.item.name.toStdString();
        EXPECT_EQ(values, c.values) << c.item.name.toStdString();
        // The heading is always there; absent lines take no space (no widget at all).
        const auto* heading = pane.infoSection()->findChild<DrawerSectionTitle*>();
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->title(), QStringLiteral("Basic Information"));
        EXPECT_EQ(pane.infoSection()->layout()->count(), 1 + c.labels.size());
    }
    // A date reads in the abbreviated month form with its time.
    EXPECT_TRUE(TrashDrawerPreviewPane::dateText(QDateTime(QDate(2026, 12, 1), QTime(18, 5))).startsWith(QStringLiteral("Dec 1, 2026")));
}

TEST(TrashDrawerPreviewPane, DeletingAsksFirstThenConfirmsOrCancels)
{
    const TrashItem item = trashPaneItem(QStringLiteral("photo.png"));
    TrashDrawerPreviewPane pane(item, 13);
    pane.resize(311, 600);
    trashPaneSettle(pane);
    TrashPaneSignals spies(pane);
    auto& [asked, cancelled, confirmed, restored] = spies;

    EXPECT_EQ(pane.deleteButton()->size(), QSize(34, 30));
    EXPECT_EQ(pane.putBackButton()->height(), 30);
    QTest::mouseClick(pane.deleteButton()->button(), Qt::LeftButton);
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.at(0).at(0).toString(), item.id());
    EXPECT_FALSE(pane.isConfirming()) << "the drawer decides; the pane only asks";

    pane.setConfirming(true);
    QApplication::processEvents();
    ASSERT_NE(pane.confirmation(), nullptr);
    EXPECT_FALSE(pane.deleteButton()->isVisible());
    EXPECT_EQ(pane.confirmation()->confirmButton()->button()->text(), QStringLiteral("Delete Permanently"));
    EXPECT_EQ(pane.confirmation()->cancelButton()->size(), QSize(34, 30));
    EXPECT_EQ(pane.confirmation()->x(), pane.putBackButton()->geometry().right() + 1 + 8) << "in the icon's place";
    EXPECT_EQ(pane.scrollArea()->widget()->width(), pane.scrollArea()->viewport()->width())
        << "a wide strip does not widen the pane";
    const QWidget* row = pane.confirmation()->parentWidget();
    EXPECT_LE(pane.confirmation()->geometry().right(), row->contentsRect().right())
        << "the strip stays within the pane: Put Back keeps only its symbol meanwhile";
    EXPECT_TRUE(pane.putBackButton()->button()->text().isEmpty());
    EXPECT_EQ(pane.putBackButton()->button()->accessibleName(), QStringLiteral("Put Back"));

    QTest::mouseClick(pane.confirmation()->cancelButton()->button(), Qt::LeftButton);
    EXPECT_EQ(cancelled.count(), 1);
    QTest::mouseClick(pane.confirmation()->confirmButton()->button(), Qt::LeftButton);
    ASSERT_EQ(confirmed.count(), 1);
    EXPECT_EQ(confirmed.at(0).at(0).value<TrashItem>(), item);

    // Cleared from the strip's own press, the strip goes and the icon returns.
    QObject::connect(&pane, &TrashDrawerPreviewPane::deleteCancelled, &pane, [&] { pane.setConfirming(false); });
    QTest::mouseClick(pane.confirmation()->cancelButton()->button(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(pane.confirmation(), nullptr);
    EXPECT_TRUE(pane.deleteButton()->isVisible());
    EXPECT_EQ(pane.putBackButton()->button()->text(), QStringLiteral("Put Back")) << "the title returns with the icon";

    QTest::mouseClick(pane.putBackButton()->button(), Qt::LeftButton);
    ASSERT_EQ(restored.count(), 1);
    EXPECT_EQ(restored.at(0).at(0).value<TrashItem>(), item);
}

TEST(TrashDrawerPreviewPane, WhileBusyNoClickActs)
{
    TrashDrawerPreviewPane pane(trashPaneItem(QStringLiteral("photo.png")), 13);
    pane.resize(311, 600);
    trashPaneSettle(pane);
    TrashPaneSignals spies(pane);
    auto& [asked, cancelled, confirmed, restored] = spies;

    pane.setBusy(true);
    QTest::mouseClick(pane.putBackButton()->button(), Qt::LeftButton);
    QTest::mouseClick(pane.deleteButton()->button(), Qt::LeftButton);
    pane.setConfirming(true);
    QApplication::processEvents();
    ASSERT_NE(pane.confirmation(), nullptr);
    QTest::mouseClick(pane.confirmation()->cancelButton()->button(), Qt::LeftButton);
    QTest::mouseClick(pane.confirmation()->confirmButton()->button(), Qt::LeftButton);
    EXPECT_EQ(restored.count() + asked.count() + cancelled.count() + confirmed.count(), 0);
    EXPECT_FALSE(pane.confirmation()->confirmButton()->button()->isEnabled());
    EXPECT_NE(pane.putBackButton()->graphicsEffect(), nullptr) << "dimmed while busy";

    pane.setBusy(false);
    QTest::mouseClick(pane.confirmation()->confirmButton()->button(), Qt::LeftButton);
    EXPECT_EQ(confirmed.count(), 1) << "enabled again once the action ended";
    EXPECT_EQ(pane.putBackButton()->graphicsEffect(), nullptr);
}

TEST(TrashDrawerPreviewPane, TheThumbnailStaysWithinItsBoundsAndTheContentScrollsWithoutABar)
{
    for (const int height : {150, 320, 600, 1400}) {
        TrashDrawerPreviewPane pane(trashPaneItem(QStringLiteral("photo.png")), 13);
        pane.resize(311, height);
        trashPaneSettle(pane);
        const int thumbnail = pane.thumbnailView()->height();
        EXPECT_GE(thumbnail, 180) << height;
        EXPECT_LE(thumbnail, 220) << height;
        EXPECT_FALSE(pane.scrollArea()->verticalScrollBar()->isVisible());
        EXPECT_FALSE(pane.scrollArea()->horizontalScrollBar()->isVisible());
        const int contentHeight = pane.scrollArea()->widget()->height();
        if (contentHeight > pane.scrollArea()->viewport()->height()) {
            EXPECT_GT(pane.scrollArea()->verticalScrollBar()->maximum(), 0) << "taller content scrolls: " << height;
        }
        if (height == 150) {
            EXPECT_GT(contentHeight, 150);
        }
        EXPECT_EQ(pane.thumbnailView()->x(), 14);
        EXPECT_EQ(pane.thumbnailView()->y(), 14);
    }
}

TEST(TrashDrawerPreviewPane, ALongNameLosesItsMiddleWithinThreeLines)
{
    const QString name = QStringLiteral("Begin-") + QString(QStringLiteral("middle part of a long name ")).repeated(20)
                         + QStringLiteral("-End.txt");
    TrashDrawerPreviewPane pane(trashPaneItem(name), 13);
    pane.resize(311, 600);
    trashPaneSettle(pane);
    const QStringList lines = pane.titleLabel()->shownLines(pane.titleLabel()->width());
    EXPECT_EQ(lines.size(), 3);
    const QString shown = lines.join(QString());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Begin-")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("-End.txt")));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_EQ(pane.titleLabel()->fullText(), name);
}

TEST(TrashDrawerPreviewPane, AnotherItemReplacesTitleAndLinesAndDropsTheConfirmation)
{
    TrashDrawerPreviewPane pane(trashPaneItem(QStringLiteral("photo.png")), 13);
    pane.setConfirming(true);
    const TrashItem next = trashPaneItem(QStringLiteral("zq7vk"), false);
    pane.setItem(next);
    EXPECT_EQ(pane.titleLabel()->fullText(), QStringLiteral("zq7vk"));
    EXPECT_TRUE(pane.infoRows().isEmpty());
    EXPECT_EQ(pane.thumbnailView()->url(), next.url);
    EXPECT_FALSE(pane.isConfirming());
}

TEST(TrashDrawerPreviewPane, TabNeverFocusesAButton)
{
    for (const bool confirming : {false, true}) {
        auto* pane = new TrashDrawerPreviewPane(trashPaneItem(QStringLiteral("photo.png")), 13);
        pane->setConfirming(confirming);
        EXPECT_EQ(tabPressesOffTheFields(pane, 6), 0) << "confirming " << confirming;
    }
}

} // namespace
