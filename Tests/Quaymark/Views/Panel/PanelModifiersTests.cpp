#include "Services/Panel/PanelController.hpp"
#include "Support/Panel/PanelVerticalFade.hpp"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

using namespace quaymark;

namespace {
// The mask's alpha at `t` (0 at the top, 1 at the bottom), as the gradient blends its stops.
double panelFadeAlphaAt(const QGradientStops& stops, double t)
{
    if (t <= stops.first().first)
        return stops.first().second.alphaF();
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].first) {
            const double span = stops[i].first - stops[i - 1].first;
            const double f = span > 0 ? (t - stops[i - 1].first) / span : 1;
            return stops[i - 1].second.alphaF() + f * (stops[i].second.alphaF() - stops[i - 1].second.alphaF());
        }
    }
    return stops.last().second.alphaF();
}
} // namespace

TEST(PanelVerticalFadeMask, FadesEachEdgeOverItsHeightAndKeepsAZeroHeightEdgeHard)
{
    struct Case {
        double height, top, bottom;
        double alphaAtTop, alphaAtBottom;
        double opaqueFrom, opaqueTo;
    };
    const Case cases[] = {
        {200, 0, 24, 1, 0, 0, 1 - 24.0 / 200}, // hard top edge, 24 points of fade at the bottom
        {200, 24, 24, 0, 0, 24.0 / 200, 1 - 24.0 / 200},
        {20, 24, 24, 0, 0, 0.5, 0.5},           // in a short view each fade takes half at most
        {200, 0, 0, 1, 1, 0, 1},
        {0, 24, 0, 0, 1, 0.5, 1},               // an empty view counts as one point high
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.height << " " << c.top << " " << c.bottom);
        const QGradientStops stops = PanelVerticalFade::mask(c.height, c.top, c.bottom).stops();
        EXPECT_DOUBLE_EQ(panelFadeAlphaAt(stops, 0), c.alphaAtTop);
        EXPECT_DOUBLE_EQ(panelFadeAlphaAt(stops, 1), c.alphaAtBottom);
        EXPECT_DOUBLE_EQ(panelFadeAlphaAt(stops, c.opaqueFrom), 1);
        EXPECT_DOUBLE_EQ(panelFadeAlphaAt(stops, c.opaqueTo), 1);
        if (c.opaqueFrom > 0) {
            EXPECT_NEAR(panelFadeAlphaAt(stops, c.opaqueFrom / 2), 0.5, 0.01) << "half way through the top fade";
        }
        if (c.opaqueTo < 1) {
            EXPECT_NEAR(panelFadeAlphaAt(stops, (1 + c.opaqueTo) / 2), 0.5, 0.01) << "half way through the bottom fade";
        }
    }
}
