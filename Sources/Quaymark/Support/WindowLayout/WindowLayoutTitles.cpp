#include "Support/WindowLayout/WindowLayoutTitles.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark::windowlayout {

QString title(WindowLayout layout)
{
    switch (layout) {
    case WindowLayout::leftHalf: return QuaymarkL10n::text(QStringLiteral("windowLayout.layout.leftHalf"), QStringLiteral("Left Half"));
    case WindowLayout::rightHalf: return QuaymarkL10n::text(QStringLiteral("windowLayout.layout.rightHalf"), QStringLiteral("Right Half"));
    case WindowLayout::topHalf: return QuaymarkL10n::text(QStringLiteral("windowLayout.layout.topHalf"), QStringLiteral("Top Half"));
    case WindowLayout::bottomHalf: return QuaymarkL10n::text(QStringLiteral("windowLayout.layout.bottomHalf"), QStringLiteral("Bottom Half"));
    case WindowLayout::fill: return QuaymarkL10n::text(QStringLiteral("windowLayout.layout.fill"), QStringLiteral("Fill"));
    case WindowLayout::center: return QuaymarkL10n::text(QStringLiteral("windowLayout.layout.center"), QStringLiteral("Center"));
    case WindowLayout::topLeft: return QuaymarkL10n::text(QStringLiteral("windowLayout.layout.topLeft"), QStringLiteral("Top Left Quarter"));
    case WindowLayout::bottomLeft:
        return QuaymarkL10n::text(QStringLiteral("windowLayout.layout.bottomLeft"), QStringLiteral("Bottom Left Quarter"));
    case WindowLayout::topRight: return QuaymarkL10n::text(QStringLiteral("windowLayout.layout.topRight"), QStringLiteral("Top Right Quarter"));
    case WindowLayout::bottomRight:
        return QuaymarkL10n::text(QStringLiteral("windowLayout.layout.bottomRight"), QStringLiteral("Bottom Right Quarter"));
    }
    return {};
}

QString positionTitle(WindowLayout layout)
{
    switch (layout) {
    case WindowLayout::leftHalf: return QuaymarkL10n::text(QStringLiteral("windowLayout.position.left"), QStringLiteral("on the left"));
    case WindowLayout::rightHalf: return QuaymarkL10n::text(QStringLiteral("windowLayout.position.right"), QStringLiteral("on the right"));
    case WindowLayout::topHalf: return QuaymarkL10n::text(QStringLiteral("windowLayout.position.top"), QStringLiteral("at the top"));
    case WindowLayout::bottomHalf: return QuaymarkL10n::text(QStringLiteral("windowLayout.position.bottom"), QStringLiteral("at the bottom"));
    case WindowLayout::fill:
    case WindowLayout::center: return QuaymarkL10n::text(QStringLiteral("windowLayout.position.center"), QStringLiteral("in the center"));
    case WindowLayout::topLeft:
        return QuaymarkL10n::text(QStringLiteral("windowLayout.position.topLeft"), QStringLiteral("in the top left corner"));
    case WindowLayout::bottomLeft:
        return QuaymarkL10n::text(QStringLiteral("windowLayout.position.bottomLeft"), QStringLiteral("in the bottom left corner"));
    case WindowLayout::topRight:
        return QuaymarkL10n::text(QStringLiteral("windowLayout.position.topRight"), QStringLiteral("in the top right corner"));
    case WindowLayout::bottomRight:
        return QuaymarkL10n::text(QStringLiteral("windowLayout.position.bottomRight"), QStringLiteral("in the bottom right corner"));
    }
    return {};
}

} // namespace quaymark::windowlayout
