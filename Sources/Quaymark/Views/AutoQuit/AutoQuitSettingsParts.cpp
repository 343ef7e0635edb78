#include "Views/AutoQuit/AutoQuitSettingsParts.hpp"

#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"

#include <QLabel>
#include <QPainter>

namespace quaymark {

namespace {

class AutoQuitElidedLabel final : public QLabel {
public:
    AutoQuitElidedLabel(const QString& text, QWidget* parent, QuaymarkThemeColor color)
        : QLabel(text, parent)
        , m_color(std::move(color))
    {
        QuaymarkThemeBinding::repaintOnChange(this);
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    void setTextColor(QuaymarkThemeColor color)
    {
        m_color = std::move(color);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(m_color.resolve());
        painter.setFont(font());
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
        painter.drawText(rect(), int(alignment()) | Qt::TextSingleLine, shown);
    }

private:
    QuaymarkThemeColor m_color;
};

} // namespace

QLabel* autoQuitTextLabel(const QString& text, double size, QFont::Weight weight, bool secondary, QWidget* parent)
{
    auto* label = new AutoQuitElidedLabel(text, parent,
                                          secondary ? QuaymarkSystemColors::secondaryLabel() : QuaymarkSystemColors::label());
    label->setFont(QuaymarkFont::system(size, weight));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

void setAutoQuitTextColor(QLabel* label, const QuaymarkThemeColor& color)
{
    if (auto* elided = dynamic_cast<AutoQuitElidedLabel*>(label))
        elided->setTextColor(color);
}

AutoQuitSymbolButton::AutoQuitSymbolButton(QString symbol, double pointSize, QSize frame, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(std::move(symbol))
    , m_pointSize(pointSize)
{
    setFixedSize(frame);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    QuaymarkThemeBinding::repaintOnChange(this);
}

void AutoQuitSymbolButton::setSymbol(QString symbol)
{
    m_symbol = std::move(symbol);
    update();
}

void AutoQuitSymbolButton::setCircleOpacity(double opacity)
{
    m_circleOpacity = opacity;
    update();
}

void AutoQuitSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_circleOpacity > 0) {
        QColor fill = QuaymarkSystemColors::label().resolve();
        fill.setAlphaF(float(fill.alphaF() * m_circleOpacity));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
    }
    const QColor color = QuaymarkSystemColors::secondaryLabel().resolve();
    const QPixmap symbol = QuaymarkIcons::pixmap(m_symbol, m_pointSize, isDown() ? color.darker(130) : color,
                                                 devicePixelRatioF());
    const QSizeF size = symbol.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), symbol);
}

AutoQuitDivider::AutoQuitDivider(double leadingInset, double trailingInset, double opacity, QWidget* parent)
    : QWidget(parent)
    , m_leading(leadingInset)
    , m_trailing(trailingInset)
    , m_opacity(opacity)
{
    setFixedHeight(1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QuaymarkThemeBinding::repaintOnChange(this);
}

void AutoQuitDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor color = QuaymarkSystemColors::separator().resolve();
    color.setAlphaF(float(color.alphaF() * m_opacity));
    painter.fillRect(QRectF(m_leading, 0, std::max(0.0, width() - m_leading - m_trailing), 1), color);
}

} // namespace quaymark
