#include "Views/Trash/TrashInlineConfirmation.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Panel/DrawerFilledButton.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>

#include <cmath>

namespace quaymark {

QSize TrashInlineConfirmation::cancelSize(double height)
{
    return {int(std::ceil(height + 4)), int(std::ceil(height))};
}

TrashInlineConfirmation::TrashInlineConfirmation(QString label, double height, double fontSize, std::function<void()> cancel,
                                                 std::function<void()> confirm, QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const auto shape = DrawerHoverButtonStyle::roundedRectangle(kCornerRadius);

    m_cancel = new DrawerFilledButton(DrawerHoverButtonStyle{.shape = shape, .color = {}, .hoverColor = {}},
                                      QuaymarkSystemColors::label().opacity(kCancelFillOpacity), shape, this);
    m_cancel->setLabelColor(QuaymarkSystemColors::secondaryLabel());
    m_cancel->setSymbol(QStringLiteral("xmark"), kCancelSymbolSize);
    m_cancel->button()->setFont(QuaymarkFont::system(kCancelSymbolSize, QFont::Medium));
    m_cancel->button()->setAccessibleName(QuaymarkL10n::string(QStringLiteral("common.cancel"), QStringLiteral("Cancel")));
    m_cancel->setFixedSize(cancelSize(height));

    m_confirm = new DrawerFilledButton(DrawerHoverButtonStyle{.shape = shape, .color = {}, .hoverColor = {}},
                                       DrawerFilledButton::systemRed().opacity(kConfirmFillOpacity), shape, this);
    m_confirm->setStyleColors(DrawerFilledButton::systemRed(), std::nullopt);
    const QFont labelFont = QuaymarkFont::system(labelFontSize(fontSize), QFont::DemiBold);
    m_confirm->button()->setFont(labelFont);
    m_confirm->button()->setText(label);
    m_confirm->button()->setAccessibleName(label);
    // Its ideal width: the whole label between the paddings.
    const int labelWidth = int(std::ceil(QFontMetricsF(labelFont).horizontalAdvance(label)));
    m_confirm->setFixedSize(labelWidth + 1 + 2 * kConfirmPadding, int(std::ceil(height)));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    row->setSizeConstraint(QLayout::SetFixedSize);
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);
    row->addWidget(m_confirm, 0, Qt::AlignVCenter);

    connect(m_cancel->button(), &QAbstractButton::clicked, this, [cancel = std::move(cancel)] {
        if (cancel)
            cancel();
    });
    connect(m_confirm->button(), &QAbstractButton::clicked, this, [confirm = std::move(confirm)] {
        if (confirm)
            confirm();
    });
}

QSize TrashInlineConfirmation::sizeHint() const
{
    return {m_cancel->width() + kSpacing + m_confirm->width(), std::max(m_cancel->height(), m_confirm->height())};
}

} // namespace quaymark
