#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Widgets/SkeletonViews.hpp"
#include "Views/Permissions/PermissionPreviewGuideLabel.hpp"

#include <gtest/gtest.h>

#include <QGraphicsBlurEffect>
#include <QLabel>

using namespace quaymark;

namespace {

PermissionPreviewGuideLabel::Fields guideFields(QString action, std::optional<QString> loading = std::nullopt,
                                                double fontSize = 14)
{
    PermissionPreviewGuideLabel::Fields f;
    f.actionTitle = std::move(action);
    f.loadingTitle = std::move(loading);
    f.fontSize = fontSize;
    f.iconSize = 18;
    f.titleSpacing = 8;
    f.itemSpacing = 6;
    f.rowMinHeight = 24;
    return f;
}

TEST(PermissionPreviewGuideLabel, LoadingShowsThreeSkeletonRowsEvenWithAnEmptyTitle)
{
    for (const QString& loading : {QString(), QStringLiteral("Loading notes…")}) {
        PermissionPreviewGuideLabel label(guideFields("Click to Show Notes", loading));
        ASSERT_NE(label.skeleton(), nullptr);
        const auto spec = label.skeletonSpec();
        EXPECT_EQ(spec.count, 3);
        EXPECT_EQ(spec.iconSize, 18);
        EXPECT_EQ(spec.rowHeight, 24);
        EXPECT_EQ(spec.spacing, 8);
        EXPECT_EQ(label.actionLabel(), nullptr) << "neither the call to action nor the loading text is drawn";
        EXPECT_TRUE(label.findChildren<QLabel*>().isEmpty());
    }
}

TEST(PermissionPreviewGuideLabel, TextsAreOnePointSmallerThanTheListButNeverBelowNine)
{
    const std::pair<double, double> cases[] = {{14, 13}, {10, 9}, {9, 9}, {6, 9}};
    for (const auto& [list, text] : cases) {
        EXPECT_EQ(PermissionPreviewGuideLabel::textFontSize(list), text) << list;
        PermissionPreviewGuideLabel label(guideFields("Click to Show Notes", std::nullopt, list));
        EXPECT_DOUBLE_EQ(label.actionLabel()->font().pointSizeF(), QuaymarkFont::system(text).pointSizeF()) << list;
    }
}

TEST(PermissionPreviewGuideLabel, TheSecondSampleBarGrowsWithTheCallToActionWhileTheFrontTextWraps)
{
    PermissionPreviewGuideLabel shortLabel(guideFields("Show"));
    PermissionPreviewGuideLabel longLabel(guideFields("Click here to allow access and show every note of this notebook"));
    const auto rows = longLabel.sampleRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].text, "Sample title");
    EXPECT_EQ(rows[2].text, "Content after access");
    EXPECT_EQ(rows[1].trailingExtension, 15);
    EXPECT_EQ(rows[0].trailingExtension, 0);
    const double shortBar = shortLabel.placeholderBarWidth(shortLabel.sampleRows()[1]);
    const double longBar = longLabel.placeholderBarWidth(rows[1]);
    EXPECT_GT(longBar, shortBar + 100);
    const QFontMetricsF metrics(longLabel.actionLabel()->font());
    EXPECT_NEAR(longBar, metrics.horizontalAdvance(rows[1].text) + 15, 1);
    EXPECT_TRUE(longLabel.actionLabel()->wordWrap());
}

TEST(PermissionPreviewGuideLabel, OnlyTheCallToActionIsReadAndTheSamplesAreBlurred)
{
    PermissionPreviewGuideLabel label(guideFields("Click to Show Notes"));
    QStringList texts;
    for (const QLabel* l : label.findChildren<QLabel*>())
        if (!l->text().isEmpty())
            texts << l->text();
    EXPECT_EQ(texts, QStringList{"Click to Show Notes"});
    EXPECT_TRUE(label.eyeIcon()->text().isEmpty());
    auto* blur = qobject_cast<QGraphicsBlurEffect*>(label.samples()->graphicsEffect());
    ASSERT_NE(blur, nullptr);
    EXPECT_DOUBLE_EQ(blur->blurRadius(), 2.2);
}

} // namespace
