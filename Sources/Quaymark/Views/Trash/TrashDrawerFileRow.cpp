#include "Views/Trash/TrashDrawerFileRow.hpp"

#include "Support/Widgets/TabularDigitsLabel.hpp"

#include "Support/Formatting.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/FadingSingleLineTitle.hpp"
#include "Views/Trash/TrashDrawerFileIcon.hpp"
#include "Models/DisplayedFileName.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace quaymark {

TrashDrawerFileRow::TrashDrawerFileRow(const TrashItem& item, bool isHighlighted, QWidget* parent)
    : QWidget(parent), m_item(item), m_highlighted(isHighlighted)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(displayedFileName(item.name));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    row->setSpacing(kSpacing);

    m_icon = new TrashDrawerFileIcon(item, this);
    m_name = new FadingSingleLineTitle(displayedFileName(item.name), QuaymarkFont::system(kNameFontSize), kNameHeight, this);
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_name->setAccessibleName(displayedFileName(item.name));

    m_size = new TabularDigitsLabel(sizeText(item.bytes), this);
    m_size->setFont(QuaymarkFont::system(kSizeFontSize));
    m_size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_size->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QuaymarkThemeBinding::setColor(m_size, QPalette::WindowText, QuaymarkSystemColors::secondaryLabel());
    QuaymarkThemeBinding::repaintOnChange(this);

    // Hover and clicks belong to the whole band, for the list around the row.
    for (QWidget* child : {static_cast<QWidget*>(m_icon), static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_size)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_name, 1, Qt::AlignVCenter);
    row->addWidget(m_size, 0, Qt::AlignVCenter);
}

QString TrashDrawerFileRow::sizeText(std::optional<qint64> bytes)
{
    return bytes ? Formatting::byteCount(*bytes) : QStringLiteral("\u2013");
}

void TrashDrawerFileRow::setItem(const TrashItem& item)
{
    m_item = item;
    setAccessibleName(displayedFileName(item.name));
    m_name->setTitle(displayedFileName(item.name));
    m_name->setAccessibleName(displayedFileName(item.name));
    m_size->setText(sizeText(item.bytes));
    m_icon->setItem(item);
    updateGeometry();
}

void TrashDrawerFileRow::setHighlighted(bool isHighlighted)
{
    if (m_highlighted == isHighlighted)
        return;
    m_highlighted = isHighlighted;
    update();
}

QRectF TrashDrawerFileRow::pillRect() const
{
    return QRectF(rect()).adjusted(kPillInsetX, kPillInsetY, -kPillInsetX, -kPillInsetY);
}

QSize TrashDrawerFileRow::sizeHint() const
{
    return {kSideMargin * 2 + TrashDrawerFileIcon::kSide + kSpacing * 2 + m_name->sizeHint().width()
                + m_size->sizeHint().width(),
            kHeight};
}

QSize TrashDrawerFileRow::minimumSizeHint() const
{
    return {kSideMargin * 2 + TrashDrawerFileIcon::kSide + kSpacing * 2 + m_size->sizeHint().width(), kHeight};
}

void TrashDrawerFileRow::paintEvent(QPaintEvent*)
{
    // The pill is there in both states (transparent when not highlighted).
    const double opacity = highlightOpacity();
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(pillRect(), kPillRadius, kPillRadius);
    painter.fillPath(pill, QuaymarkSystemColors::label().opacity(opacity).resolve());
}

} // namespace quaymark
