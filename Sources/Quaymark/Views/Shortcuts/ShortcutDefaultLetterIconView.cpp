#include "Views/Shortcuts/ShortcutDefaultLetterIconView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/GraphemeText.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

QFont letterFont(double pixelSize)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

ShortcutDefaultLetterIconView::ShortcutDefaultLetterIconView(QString title, double iconSize, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_iconSize(iconSize)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

void ShortcutDefaultLetterIconView::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    update();
}

void ShortcutDefaultLetterIconView::setIconSize(double iconSize)
{
    if (iconSize == m_iconSize)
        return;
    m_iconSize = iconSize;
    setFixedSize(sizeHint());
    update();
}

QString ShortcutDefaultLetterIconView::letter(const QString& title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return QuaymarkL10n::text(QStringLiteral("shortcuts.linkInitial"), QStringLiteral("L"));
    return firstGraphemes(trimmed, 1);
}

double ShortcutDefaultLetterIconView::cornerRadius(double iconSize)
{
    return std::min(0.22 * iconSize, 8.0);
}

double ShortcutDefaultLetterIconView::letterPointSize(const QString& letter, double iconSize)
{
    const double box = 0.82 * iconSize;
    const double largest = 0.56 * iconSize;
    double size = largest;
    // Shrinks in steps of a twentieth to no less than half size.
    while (size > largest / 2) {
        const QFontMetricsF metrics(letterFont(size));
        if (metrics.horizontalAdvance(letter) <= box && metrics.height() <= box)
            break;
        size = std::max(largest / 2, size - largest / 20);
    }
    return size;
}

void ShortcutDefaultLetterIconView::paint(QPainter& painter, const QRectF& square, const QString& title, const QColor& foreground)
{
    const double side = std::min(square.width(), square.height());
    const QRectF frame(square.center().x() - side / 2, square.center().y() - side / 2, side, side);
    const double radius = cornerRadius(side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(frame, radius, radius);
    painter.fillPath(path, QColor(255, 255, 255, int(std::lround(0.92 * 255))));
    QPen stroke(QColor(0, 0, 0, int(std::lround(0.08 * 255))), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    stroke.setMiterLimit(10);
    painter.strokePath(path, stroke);

    const QString text = letter(title);
    painter.setFont(letterFont(letterPointSize(text, side)));
    painter.setPen(foreground);
    const double box = 0.82 * side;
    const QRectF letterBox(frame.center().x() - box / 2, frame.center().y() - box / 2, box, box);
    painter.drawText(letterBox, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

QSize ShortcutDefaultLetterIconView::sizeHint() const
{
    const int side = std::max(1, int(std::ceil(m_iconSize)));
    return {side, side};
}

void ShortcutDefaultLetterIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF area(rect());
    const QRectF square(area.center().x() - m_iconSize / 2, area.center().y() - m_iconSize / 2, m_iconSize, m_iconSize);
    paint(painter, square, m_title, QuaymarkSystemColors::label().resolve());
}

} // namespace quaymark
