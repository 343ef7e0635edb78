#include "Views/Finder/Preview/FinderDrawerPreviewButton.hpp"

#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace quaymark {

namespace {

constexpr int kPreviewButtonIconSpacing = 5;
constexpr double kPreviewButtonRadius = 7;
const QColor kPreviewDestructiveRed(255, 59, 48);

QPainterPath previewButtonShape(const QRectF& rect, FinderDrawerPreviewButton::Kind kind)
{
    QPainterPath path;
    const double r = kPreviewButtonRadius;
    if (kind == FinderDrawerPreviewButton::Kind::splitMain || kind == FinderDrawerPreviewButton::Kind::splitMenu) {
        // One side rounded, the side towards the other half square.
        const bool roundLeft = kind == FinderDrawerPreviewButton::Kind::splitMain;
        QPainterPath rounded;
        rounded.addRoundedRect(rect, r, r);
        QPainterPath square;
        square.addRect(roundLeft ? rect.adjusted(rect.width() / 2, 0, 0, 0) : rect.adjusted(0, 0, -rect.width() / 2, 0));
        return rounded.united(square);
    }
    path.addRoundedRect(rect, r, r);
    return path;
}

} // namespace

FinderDrawerPreviewButton::FinderDrawerPreviewButton(Kind kind, const QString& title, const QString& symbol, double fontSize,
                                                     QWidget* parent)
    : QAbstractButton(parent), m_kind(kind), m_symbol(symbol), m_fontSize(fontSize)
{
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    const bool semibold = kind == Kind::primaryAction || kind == Kind::splitMain || kind == Kind::splitMenu;
    setFont(QuaymarkFont::system(kind == Kind::splitMenu ? 10 : kind == Kind::inlineIcon ? 13 : fontSize,
                                 semibold ? QFont::DemiBold : kind == Kind::inlineIcon ? QFont::Medium : QFont::Normal));
    // The tip shows where the title does not.
    if (kind == Kind::iconOnlyAction || kind == Kind::inlineIcon)
        setToolTip(title);
    if (kind == Kind::inlineIcon)
        setFixedSize(20, 20);
    else if (kind == Kind::splitMenu)
        setFixedSize(32, 30);
    else if (kind == Kind::splitMain)
        setFixedHeight(30);
    setSizePolicy(kind == Kind::action || kind == Kind::primaryAction ? QSizePolicy::Preferred : QSizePolicy::Fixed,
                  QSizePolicy::Fixed);
}

void FinderDrawerPreviewButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

int FinderDrawerPreviewButton::iconSize() const
{
    switch (m_kind) {
    case Kind::splitMenu: return 10;
    case Kind::inlineIcon: return 13;
    default: return 16;
    }
}

QMargins FinderDrawerPreviewButton::padding() const
{
    switch (m_kind) {
    case Kind::primaryAction: return {12, 7, 12, 7};
    case Kind::splitMain: return {12, 0, 10, 0};
    case Kind::action:
    case Kind::iconOnlyAction: return {8, 5, 8, 5};
    default: return {};
    }
}

QSize FinderDrawerPreviewButton::contentSize(Shown shown) const
{
    const QFontMetrics metrics(font());
    const int icon = iconSize();
    const int titleWidth = metrics.horizontalAdvance(text());
    const int height = std::max(icon, metrics.height());
    switch (shown) {
    case Shown::titleAndIcon: return {icon + kPreviewButtonIconSpacing + titleWidth, height};
    case Shown::title: return {titleWidth, height};
    case Shown::icon: return {icon, height};
    }
    return {};
}

FinderDrawerPreviewButton::Shown FinderDrawerPreviewButton::shown() const
{
    if (m_kind == Kind::iconOnlyAction || m_kind == Kind::inlineIcon || m_kind == Kind::splitMenu)
        return Shown::icon;
    if (m_kind == Kind::splitMain)
        return Shown::titleAndIcon;
    const int room = width() - padding().left() - padding().right();
    if (contentSize(Shown::titleAndIcon).width() <= room)
        return Shown::titleAndIcon;
    if (contentSize(Shown::title).width() <= room)
        return Shown::title;
    return Shown::icon;
}

QSize FinderDrawerPreviewButton::sizeHint() const
{
    if (m_kind == Kind::inlineIcon)
        return {20, 20};
    if (m_kind == Kind::splitMenu)
        return {32, 30};
    const Shown ideal = m_kind == Kind::iconOnlyAction ? Shown::icon : Shown::titleAndIcon;
    const QSize content = contentSize(ideal);
    const QMargins pad = padding();
    const int height = m_kind == Kind::splitMain ? 30 : content.height() + pad.top() + pad.bottom();
    return {content.width() + pad.left() + pad.right(), height};
}

QSize FinderDrawerPreviewButton::minimumSizeHint() const
{
    if (m_kind != Kind::action && m_kind != Kind::primaryAction)
        return sizeHint();
    const QMargins pad = padding();
    const QSize icon = contentSize(Shown::icon);
    return {icon.width() + pad.left() + pad.right(), sizeHint().height()};
}

QColor FinderDrawerPreviewButton::labelColor() const
{
    if (m_destructive && m_hovered)
        return kPreviewDestructiveRed;
    switch (m_kind) {
    case Kind::primaryAction:
    case Kind::splitMain:
    case Kind::splitMenu: return QuaymarkThemeColors::primaryButtonText().resolve();
    case Kind::inlineIcon:
        return m_hovered && isEnabled() ? QuaymarkThemeColors::controlAccent().resolve()
                                        : QuaymarkThemeColors::secondaryText().resolve();
    default: return QuaymarkThemeColors::primaryText().resolve();
    }
}

void FinderDrawerPreviewButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    if (m_kind != Kind::inlineIcon) {
        const bool primary = m_kind == Kind::primaryAction || m_kind == Kind::splitMain || m_kind == Kind::splitMenu;
        QColor fill = primary ? QuaymarkThemeColors::primaryButtonFill().resolve()
                              : QuaymarkSystemColors::label().opacity(0.06).resolve();
        if (m_hovered || isDown())
            fill = quaymarkBlend(fill, isDown() ? 0.16 : 0.08, QuaymarkSystemColors::label().resolve());
        painter.fillPath(previewButtonShape(frame, m_kind), fill);
    }
    const QColor ink = isEnabled() ? labelColor() : QuaymarkThemeColors::tertiaryText().resolve();
    const Shown what = shown();
    const QSize content = contentSize(what);
    const QMargins pad = padding();
    const QRect inner = rect().marginsRemoved(pad);
    int x = m_kind == Kind::action || m_kind == Kind::primaryAction || m_kind == Kind::iconOnlyAction || m_kind == Kind::splitMain
        ? inner.left() + std::max(0, (inner.width() - content.width()) / 2)
        : (width() - content.width()) / 2;
    const int icon = iconSize();
    if (what != Shown::title) {
        const QPixmap image = QuaymarkIcons::pixmap(m_symbol, icon, ink, devicePixelRatioF());
        painter.drawPixmap(QRect(x, (height() - icon) / 2, icon, icon), image);
        x += icon + kPreviewButtonIconSpacing;
    }
    if (what != Shown::icon) {
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

void FinderDrawerPreviewButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FinderDrawerPreviewButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace quaymark
