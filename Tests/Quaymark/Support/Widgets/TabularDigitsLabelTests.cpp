// Numbers in a column line up whatever the font's own figures: every digit takes one cell.
#include "Support/Widgets/TabularDigitsLabel.hpp"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

TEST(TabularDigitsLabel, EveryDigitTakesTheWidestDigitsCellSoNumbersOfOneLengthAreEquallyWide)
{
    TabularDigitsLabel label;
    QFont font = label.font();
    font.setPointSizeF(11);
    label.setFont(font);
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(d)));

    struct Case {
        QString text;
        double width;
    };
    const Case cases[] = {
        {QStringLiteral("111 KB"), 3 * widest + metrics.horizontalAdvance(QStringLiteral(" ")) +
                                       metrics.horizontalAdvance(QChar(u'K')) + metrics.horizontalAdvance(QChar(u'B'))},
        {QStringLiteral("888 KB"), 3 * widest + metrics.horizontalAdvance(QStringLiteral(" ")) +
                                       metrics.horizontalAdvance(QChar(u'K')) + metrics.horizontalAdvance(QChar(u'B'))},
        {QStringLiteral("1.5"), 2 * widest + metrics.horizontalAdvance(QChar(u'.'))},
        {QString(), 0},
    };
    for (const Case& c : cases) {
        label.setText(c.text);
        EXPECT_DOUBLE_EQ(label.textWidth(), c.width) << c.text.toStdString();
        EXPECT_EQ(label.sizeHint().width(), int(std::ceil(c.width)));
    }
    label.setText(QStringLiteral("1907"));
    const QList<double> offsets = label.characterOffsets();
    ASSERT_EQ(offsets.size(), 5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(offsets[i + 1] - offsets[i], widest) << i;
    }
}

} // namespace
} // namespace quaymark
