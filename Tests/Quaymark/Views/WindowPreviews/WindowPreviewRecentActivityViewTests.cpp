#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/Browsers/Favicons/FaviconImageCache.hpp"
#include "Views/FadingSingleLineTitle.hpp"
#include "Views/WindowPreviews/WindowPreviewRecentActivityView.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QBuffer>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

using RecentKind = WindowPreviewRecentActivityKind;
using RecentRow = WindowPreviewRecentActivityRow;

WindowPreviewRecentActivityItem recentItem(const QString& id, RecentKind kind = RecentKind::recentVisit, const QString& title = {})
{
    WindowPreviewRecentActivityItem item;
    item.id = id;
    item.title = title.isEmpty() ? QStringLiteral("Page ") + id : title;
    item.kind = kind;
    return item;
}

WindowPreviewRecentActivitySection recentSection(RecentKind kind, int count)
{
    WindowPreviewRecentActivitySection section;
    section.kind = kind;
    for (int i = 0; i < count; ++i)
        section.items.append(recentItem(rawValue(kind) + QString::number(i), kind));
    return section;
}

void sendEnter(QWidget* widget)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(widget, &enter);
}

void sendLeave(QWidget* widget)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
}

QByteArray pngBytes(const QColor& color)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A list in a 520-point-wide host, recording what it asks of its owner.
struct RecentListHarness {
    // Declared before the host: the list reports leaving when the host goes.
    QList<bool> hoverReports;
    QStringList performed;
    int toggles = 0;
    QWidget host;
    WindowPreviewRecentActivityList* list = new WindowPreviewRecentActivityList(&host);

    RecentListHarness() { host.resize(520, 400); }

    void show(QList<WindowPreviewRecentActivitySection> sections, int columns, double maximumHeight, bool canExpand = false,
              bool isExpanded = false)
    {
        WindowPreviewRecentActivityList::Content content;
        content.sections = std::move(sections);
        content.columns = columns;
        content.maximumHeight = maximumHeight;
        content.canExpand = canExpand;
        content.isExpanded = isExpanded;
        content.toggleExpanded = [this] { ++toggles; };
        content.perform = [this](const WindowPreviewRecentActivityItem& item) { performed.append(item.id); };
        content.onHoverChange = [this](bool hovered) { hoverReports.append(hovered); };
        list->setContent(std::move(content));
        list->resize(520, list->height());
        host.show();
    }
};

TEST(WindowPreviewRecentActivityListView, TakesTheSmallerOfItsNaturalAndItsAllowedHeight)
{
    struct Case {
        const char* name;
        QList<int> counts;
        int columns;
        double maximumHeight;
        double height;
        bool scrolls;
    };
    const Case cases[] = {
        {"no sections take no space", {}, 1, 300, 0, false},
        {"no allowed height takes no space", {5}, 1, 0, 0, false},
        {"natural 165 in 100 scrolls", {5}, 1, 100, 100, true},
        {"natural 165 in 300 does not", {5}, 1, 300, 165, false},
        {"natural 87 in 90 does not", {4}, 2, 90, 87, false},
        {"two sections in two columns", {5, 3}, 2, 400, 191, false},
        {"exactly the natural height does not scroll", {5}, 1, 165, 165, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecentListHarness h;
        QList<WindowPreviewRecentActivitySection> sections;
        const RecentKind kinds[] = {RecentKind::recentlyClosed, RecentKind::recentVisit};
        for (int i = 0; i < c.counts.size(); ++i)
            sections.append(recentSection(kinds[i], c.counts[i]));
        h.show(sections, c.columns, c.maximumHeight);
        EXPECT_DOUBLE_EQ(h.list->listHeight(), c.height);
        EXPECT_EQ(h.list->height(), int(c.height));
        EXPECT_EQ(h.list->scrolls(), c.scrolls);
        EXPECT_EQ(h.list->rows().isEmpty(), c.height == 0);
        if (c.height == 0)
            continue;
        // The groups' area under the 9-point divider band: scrollable by the overflow only.
        QScrollBar* bar = h.list->scrollArea()->verticalScrollBar();
        EXPECT_EQ(bar->maximum() > 0, c.scrolls);
        EXPECT_EQ(h.list->scrollArea()->geometry().top(), 9);
    }
}

TEST(WindowPreviewRecentActivityListView, RowsFillAGridOfFixedColumns)
{
    struct Case {
        int columns;
        QList<QPoint> positions;
    };
    // Groups start 8 below the divider band; header 18, 4, then 22-point rows 4 apart.
    const Case cases[] = {
        {0, {{0, 30}, {0, 56}, {0, 82}}},
        {1, {{0, 30}, {0, 56}, {0, 82}}},
        {2, {{0, 30}, {248, 30}, {0, 56}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        RecentListHarness h;
        h.show({recentSection(RecentKind::recentlyClosed, 3)}, c.columns, 400);
        const QList<RecentRow*> rows = h.list->rows();
        ASSERT_EQ(rows.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(rows[i]->size(), QSize(240, 22));
            EXPECT_EQ(rows[i]->mapTo(h.list, QPoint(0, 0)), c.positions[i] + QPoint(0, 9)) << i;
        }
    }
}

TEST(WindowPreviewRecentActivityListView, ExpandButtonShowsInTheFirstHeaderOnlyWhileHovered)
{
    struct Case {
        bool canExpand;
        bool isExpanded;
        const char* text;
        const char* chevron;
    };
    const Case cases[] = {
        {true, false, "All", "chevron.down"},
        {true, true, "Collapse", "chevron.up"},
        {false, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "cannot expand");
        RecentListHarness h;
        h.show({recentSection(RecentKind::recentlyClosed, 2), recentSection(RecentKind::recentVisit, 2)}, 1, 400, c.canExpand, c.isExpanded);
        EXPECT_EQ(h.list->groupTitles(), (QStringList{QStringLiteral("Recently Closed"), QStringLiteral("Recent Visits")}));
        EXPECT_EQ(h.list->expandButton(), nullptr) << "hidden until the pointer is over the list";
        sendEnter(h.list);
        EXPECT_TRUE(h.list->isHistoryHovered());
        WindowPreviewRecentActivityExpandButton* button = h.list->expandButton();
        if (!c.canExpand) {
            EXPECT_EQ(button, nullptr);
            continue;
        }
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(button->chevronName(), QString::fromLatin1(c.chevron));
        EXPECT_EQ(button->height(), 19);
        // In the first header, at its trailing end.
        const QRect header = h.list->firstHeader()->geometry();
        EXPECT_TRUE(header.contains(button->geometry().center()));
        EXPECT_EQ(button->geometry().right(), header.right());
        button->click();
        EXPECT_EQ(h.toggles, 1);
        sendLeave(h.list);
        EXPECT_EQ(h.list->expandButton(), nullptr);
    }
}

// Set when the last copy of a function's captured state goes.
bool recentListStateGone = false;
bool recentListStateGoneDuringCall = false;

struct RecentListCallState {
    ~RecentListCallState() { recentListStateGone = true; }
};

// An owner whose model changed: it hands the list its new content at once, then goes on. Only the
// function itself holds its state.
std::function<void()> answerWithNewContent(WindowPreviewRecentActivityList* list)
{
    return [list, state = std::make_shared<RecentListCallState>()] {
        WindowPreviewRecentActivityList::Content next;
        next.sections = {recentSection(RecentKind::recentlyClosed, 6)};
        next.columns = 1;
        next.maximumHeight = 400;
        list->setContent(std::move(next));
        recentListStateGoneDuringCall = recentListStateGone;
    };
}

TEST(WindowPreviewRecentActivityListView, AnOwnerAnsweringAClickWithNewContentKeepsTheRunningFunctionAlive)
{
    for (const bool expandButton : {true, false}) {
        SCOPED_TRACE(expandButton ? "expand button" : "row");
        RecentListHarness h;
        recentListStateGone = false;
        recentListStateGoneDuringCall = false;
        WindowPreviewRecentActivityList* list = h.list;
        WindowPreviewRecentActivityList::Content content;
        content.sections = {recentSection(RecentKind::recentlyClosed, 6)};
        content.columns = 1;
        content.maximumHeight = 400;
        content.canExpand = true;
        if (expandButton)
            content.toggleExpanded = answerWithNewContent(list);
        else
            content.perform = [answer = answerWithNewContent(list)](const WindowPreviewRecentActivityItem&) { answer(); };
        list->setContent(std::move(content));
        list->resize(520, list->height());
        h.host.show();
        if (expandButton) {
            sendEnter(list);
            ASSERT_NE(list->expandButton(), nullptr);
            list->expandButton()->click();
        } else {
            list->rows().first()->click();
        }
        EXPECT_FALSE(recentListStateGoneDuringCall) << "the function's state went while it still ran";
        EXPECT_TRUE(recentListStateGone) << "and went once the call was over";
    }
}

TEST(WindowPreviewRecentActivityListView, TellsItsOwnerWhenThePointerLeavesOrTheListGoes)
{
    RecentListHarness h;
    h.show({recentSection(RecentKind::recentlyClosed, 2)}, 1, 400);
    sendEnter(h.list);
    sendLeave(h.list);
    EXPECT_EQ(h.hoverReports, (QList<bool>{true, false}));

    sendEnter(h.list);
    h.list->hide();
    EXPECT_EQ(h.hoverReports, (QList<bool>{true, false, true, false})) << "disappearing while hovered counts as leaving";
    EXPECT_TRUE(h.list->isHistoryHovered()) << "its own flag is left as it was";
}

TEST(WindowPreviewRecentActivityListView, ClickingARowPerformsItsEntryAndRowsAreKeptByIdentifier)
{
    RecentListHarness h;
    h.show({recentSection(RecentKind::recentlyClosed, 3)}, 1, 400);
    RecentRow* second = h.list->rows()[1];
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(100, 11));
    EXPECT_EQ(h.performed, QStringList{QStringLiteral("recentlyClosed1")});

    // A new list with the same entry keeps that entry's row (and its hover state).
    WindowPreviewRecentActivitySection changed = recentSection(RecentKind::recentlyClosed, 3);
    changed.items.removeFirst();
    h.show({changed}, 1, 400);
    ASSERT_EQ(h.list->rows().size(), 2);
    EXPECT_EQ(h.list->rows()[0], second);
}

TEST(WindowPreviewRecentActivityRowView, ChoosesTheEntryIconInOrder)
{
    const QImage supplied = [] {
        QImage image(18, 18, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    }();
    struct Case {
        const char* name;
        RecentKind kind;
        std::optional<QByteArray> favicon;
        std::optional<QImage> iconImage;
        RecentRow::IconChoice choice;
    };
    const Case cases[] = {
        {"folder over a supplied image", RecentKind::recentFolder, std::nullopt, supplied, RecentRow::IconChoice::folder},
        {"sidebar folder", RecentKind::sidebarFolder, pngBytes(Qt::blue), std::nullopt, RecentRow::IconChoice::folder},
        {"supplied image over a favicon", RecentKind::recentlyClosed, pngBytes(Qt::blue), supplied, RecentRow::IconChoice::suppliedImage},
        {"favicon", RecentKind::recentVisit, pngBytes(Qt::green), std::nullopt, RecentRow::IconChoice::favicon},
        {"no favicon bytes", RecentKind::recentVisit, std::nullopt, std::nullopt, RecentRow::IconChoice::globe},
        {"bytes that are not an image", RecentKind::recentVisit, QByteArray("not an image"), std::nullopt, RecentRow::IconChoice::globe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecentRow row(recentItem(QStringLiteral("e"), c.kind), c.favicon, c.iconImage, 14, [] {});
        EXPECT_FALSE(row.iconImage().isNull()) << "never an empty space, also while a favicon decodes";
        // A favicon is decoded off the main thread and chosen when it lands.
        ASSERT_TRUE(QTest::qWaitFor([] { return FaviconImageCache::images().decodesInFlight() == 0; }, 30000));
        QCoreApplication::processEvents();
        EXPECT_EQ(row.iconChoice(), c.choice);
        EXPECT_FALSE(row.iconImage().isNull()) << "never an empty space";
    }
}

TEST(WindowPreviewRecentActivityRowView, TitlesNeverGoBelowTenPoints)
{
    const std::pair<double, double> cases[] = {{8, 10}, {10, 10}, {16, 16}};
    for (const auto& [panel, expected] : cases) {
        SCOPED_TRACE(panel);
        RecentRow row(recentItem(QStringLiteral("e")), std::nullopt, std::nullopt, panel, [] {});
        EXPECT_DOUBLE_EQ(row.titleFontSize(), expected);
        EXPECT_EQ(row.titleView()->font().pointSizeF(), QuaymarkFont::system(expected, QFont::Medium).pointSizeF());
        // Icon box 18, 7 apart, 6 kept free at the trailing edge.
        EXPECT_EQ(row.titleView()->geometry(), QRect(25, 1, 209, 20));
    }
}

TEST(WindowPreviewRecentActivityRowView, HoverHighlightAnimatesOnlyWhenMotionIsAllowed)
{
    struct Case {
        bool panelAnimation;
        bool reduceMotion;
        bool animates;
    };
    const Case cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("animation %1, reduce %2").arg(c.panelAnimation).arg(c.reduceMotion).toStdString());
        QuaymarkMotion::setPanelAnimationEnabledProvider([on = c.panelAnimation] { return on; });
        quaymark::testing::forceReduceMotion(c.reduceMotion);
        RecentRow row(recentItem(QStringLiteral("e")), std::nullopt, std::nullopt, 14, [] {});
        sendEnter(&row);
        EXPECT_TRUE(row.isHovered());
        EXPECT_EQ(row.isAnimatingHighlight(), c.animates);
        EXPECT_DOUBLE_EQ(row.highlightProgress(), c.animates ? 0.0 : 1.0);
        sendLeave(&row);
        EXPECT_FALSE(row.isHovered());
    }
    QuaymarkMotion::setPanelAnimationEnabledProvider({});
    quaymark::testing::forceReduceMotion(std::nullopt);
}

TEST(WindowPreviewRecentActivityListView, GroupTitlesFollowTheSectionKind)
{
    EXPECT_EQ(WindowPreviewRecentActivityList::groupTitle(RecentKind::recentFolder), QStringLiteral("Recent Folders"));
    EXPECT_EQ(WindowPreviewRecentActivityList::groupTitle(RecentKind::sidebarFolder), QStringLiteral("Sidebar"));
}

} // namespace
