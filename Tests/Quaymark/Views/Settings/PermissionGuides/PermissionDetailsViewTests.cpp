// The permission details sheet: the six sections of its entry and never the summary, only the
// texts selectable, the source link only for an address that parses, and the close button and
// Escape both dismissing it.
#include "Views/Settings/PermissionGuides/PermissionDetailsView.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace quaymark;

namespace permission_details_view_test {

TEST(PermissionDetailsViewTest, ShowsTheSixSectionsOfEveryEntryButNotItsSummary)
{
    for (const PermissionDetails* entry : PermissionDetails::all()) {
        PermissionDetailsView view(*entry, [] {});
        EXPECT_EQ(view.size(), QSize(700, 560)) << entry->title.toStdString();
        EXPECT_EQ(view.titleLabel()->text(), entry->title);
        const QStringList expected{entry->definition, entry->features,  entry->timing,
                                   entry->dataUsage,  entry->boundary, entry->deniedImpact};
        ASSERT_EQ(view.sectionTexts().size(), 6);
        ASSERT_EQ(view.sectionHeadings().size(), 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(view.sectionTexts()[i]->text(), expected[i]) << entry->title.toStdString() << " " << i;
            EXPECT_TRUE(view.sectionTexts()[i]->textInteractionFlags() & Qt::TextSelectableByMouse);
            EXPECT_EQ(view.sectionHeadings()[i]->textInteractionFlags(), Qt::NoTextInteraction);
        }
        EXPECT_EQ(view.sectionHeadings()[0]->text(), QStringLiteral("What Is This?"));
        EXPECT_EQ(view.sectionHeadings()[5]->text(), QStringLiteral("What Happens Without It"));
        for (const QLabel* label : view.findChildren<QLabel*>()) {
            EXPECT_NE(label->text(), entry->summary) << entry->title.toStdString() << ": the summary is not shown";
        }
        EXPECT_EQ(view.titleLabel()->textInteractionFlags(), Qt::NoTextInteraction);
        ASSERT_NE(view.panel(), nullptr);
        EXPECT_TRUE(view.panel()->isAncestorOf(view.sectionTexts()[0])) << "the sections scroll";
        EXPECT_FALSE(view.panel()->isAncestorOf(view.titleLabel())) << "the header stays";
    }
}

TEST(PermissionDetailsViewTest, SourceLinkNamesItsSourceAndOpensThePage)
{
    const struct {
        const char* name;
        const PermissionDetails* entry;
        QString address; // empty: the entry's own
        bool hasLink;
        const char* tip;
    } cases[] = {
        {"a permission: the vendor's documentation", &PermissionDetails::screenRecording(), {}, true,
         "Open Apple Documentation"},
        {"the network switch: the program's privacy page", &PermissionDetails::networkPrivacy(), {}, true,
         "Open Quaymark Privacy"},
        {"an address that does not parse: no link", &PermissionDetails::automation(), QStringLiteral("not an address"),
         false, ""},
        {"an empty address: no link", &PermissionDetails::automation(), QStringLiteral(" "), false, ""},
        {"a page of this computer that is not there: no link", &PermissionDetails::networkPrivacy(),
         QStringLiteral("file:///nonexistent-quaymark-folder/privacy.html#privacy"), false, ""},
    };
    for (const auto& c : cases) {
        PermissionDetails entry = *c.entry;
        if (!c.address.isEmpty())
            entry.officialHelpURL = c.address;
        QList<QUrl> opened;
        PermissionDetailsView view(entry, [] {}, nullptr, [&](const QUrl& url) { opened.append(url); });
        ASSERT_EQ(view.sourceLink() != nullptr, c.hasLink) << c.name;
        ASSERT_NE(view.closeButton(), nullptr) << c.name;
        if (!c.hasLink)
            continue;
        EXPECT_EQ(view.sourceLink()->toolTip(), QString::fromUtf8(c.tip)) << c.name;
        EXPECT_EQ(view.sourceLink()->focusPolicy(), Qt::NoFocus) << c.name;
        view.sourceLink()->click();
        EXPECT_EQ(opened, QList<QUrl>{QUrl(entry.officialHelpURL)}) << c.name << ": the stored address, unchanged";
    }
}

TEST(PermissionDetailsViewTest, CloseButtonAndEscapeBothDismiss)
{
    const struct {
        const char* name;
        std::function<void(PermissionDetailsView&)> act;
    } cases[] = {
        {"close button", [](PermissionDetailsView& view) { view.closeButton()->click(); }},
        {"Escape", [](PermissionDetailsView& view) { QTest::keyClick(&view, Qt::Key_Escape); }},
    };
    for (const auto& c : cases) {
        int dismissals = 0;
        PermissionDetailsView view(PermissionDetails::accessibility(), [&] { ++dismissals; });
        EXPECT_EQ(view.closeButton()->toolTip(), QStringLiteral("Close"));
        c.act(view);
        EXPECT_EQ(dismissals, 1) << c.name;
    }
}

} // namespace permission_details_view_test
