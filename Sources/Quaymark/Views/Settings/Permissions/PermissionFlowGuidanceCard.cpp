#include "Views/Settings/Permissions/PermissionFlowGuidanceCard.hpp"

#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkSymbolView.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Settings/PermissionGuides/PermissionFlowHighlight.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace quaymark {

PermissionFlowGuidanceCard::PermissionFlowGuidanceCard(const QString& text, QWidget* parent)
    : QWidget(parent), m_symbol(new QuaymarkSymbolView(QStringLiteral("lock.app.dashed"), 30, this)),
      m_text(new QLabel(text, this))
{
    setObjectName(QStringLiteral("permissionFlowGuidanceCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_symbol->setFixedSize(30, 30);
    m_symbol->setColor(QuaymarkThemeColors::controlAccent());
    m_symbol->setAccessibleName({});
    m_symbol->setFocusPolicy(Qt::NoFocus);
    m_text->setFont(QuaymarkFont::system(14, QFont::Medium));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 13, 16, 13);
    layout->setSpacing(12);
    layout->addWidget(m_symbol, 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 1, Qt::AlignVCenter);
    layout->addSpacing(12);
}

QString PermissionFlowGuidanceCard::text() const
{
    return m_text->text();
}

PermissionFlowGuidanceCard::Colors PermissionFlowGuidanceCard::colors(bool dark)
{
    if (dark)
        return {PermissionFlowHighlightStyle::darkTitleColor(), PermissionFlowHighlightStyle::darkBackgroundColor(),
                PermissionFlowHighlightStyle::darkBorderColor()};
    QuaymarkColorEnvironment environment = QuaymarkColorEnvironment::current();
    environment.dark = false;
    return {QuaymarkThemeColors::primaryText().opacity(0.88).resolve(environment),
            PermissionFlowHighlightStyle::lightBackgroundColor(),
            QuaymarkThemeColors::controlAccent().opacity(0.56).resolve(environment)};
}

void PermissionFlowGuidanceCard::paintEvent(QPaintEvent*)
{
    const Colors palette = colors(QuaymarkColorEnvironment::current().dark);
    if (m_text->palette().color(QPalette::WindowText) != palette.title) {
        QPalette textPalette = m_text->palette();
        textPalette.setColor(QPalette::WindowText, palette.title);
        m_text->setPalette(textPalette);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, palette.fill);
    painter.setPen(QPen(palette.border, 1));
    painter.drawPath(shape);
}

} // namespace quaymark
