#include "Support/Settings/SettingsChromeSidebar.hpp"

#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QPainter>
#include <QVBoxLayout>

namespace quaymark {

namespace {

// A one-pixel divider painted over with the divider overlay colour.
class SidebarDivider final : public QWidget {
public:
    explicit SidebarDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QuaymarkSystemColors::separator().resolve());
        p.fillRect(rect(), QuaymarkThemeColors::dividerOverlay().resolve());
    }
};

} // namespace

SettingsChromeSidebar::SettingsChromeSidebar(SettingsCategory selection, QWidget* parent)
    : QWidget(parent), m_selection(selection)
{
    setFixedWidth(188);
    setAttribute(Qt::WA_StyledBackground, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(0);
    for (const SettingsSidebarRow& row : settingsSidebarRows()) {
        if (row.hasDividerAbove) {
            auto* holder = new QWidget(this);
            auto* holderLayout = new QVBoxLayout(holder);
            holderLayout->setContentsMargins(16, 9, 16, 9);
            auto* divider = new SidebarDivider(holder);
            holderLayout->addWidget(divider);
            layout->addWidget(holder);
            m_dividers.append(holder);
        }
        auto* button = new SettingsSidebarRowButton(row, this);
        button->setSelected(row.category == m_selection);
        connect(button, &QAbstractButton::clicked, this, [this, category = row.category] {
            setSelection(category);
            Q_EMIT selectionChosen(category);
        });
        auto* padded = new QWidget(this);
        auto* paddedLayout = new QVBoxLayout(padded);
        paddedLayout->setContentsMargins(12, 0, 12, 0);
        paddedLayout->addWidget(button);
        layout->addWidget(padded);
        m_rows.append(button);
    }
    layout->addStretch(1);
    layout->addSpacing(18);
}

void SettingsChromeSidebar::setSelection(SettingsCategory selection)
{
    m_selection = selection;
    for (auto* row : m_rows)
        row->setSelected(row->row().category == selection);
}

SettingsSidebarRowButton* SettingsChromeSidebar::rowButton(SettingsCategory category) const
{
    for (auto* row : m_rows) {
        if (row->row().category == category)
            return row;
    }
    return nullptr;
}

void SettingsChromeSidebar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QuaymarkThemeColors::sidebarBackground().resolve());
}

SettingsSidebarRowButton::SettingsSidebarRowButton(const SettingsSidebarRow& row, QWidget* parent)
    : QAbstractButton(parent), m_row(row)
{
    setFixedHeight(36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    setFont(QuaymarkFont::system(13.5, QFont::Medium));
    setText(settingsCategoryTitle(row.category));
    setAccessibleName(text());
}

void SettingsSidebarRowButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QColor SettingsSidebarRowButton::foregroundColor() const
{
    return m_selected ? QuaymarkThemeColors::accentLink().resolve()
                      : QuaymarkSystemColors::label().opacity(0.76).resolve();
}

void SettingsSidebarRowButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(QuaymarkThemeColors::controlAccent().opacity(0.12).resolve());
        p.drawRoundedRect(bounds, 7, 7);
    }
    const QColor foreground = foregroundColor();
    const QRectF iconBox(11, (bounds.height() - 22) / 2, 22, 22);
    const QPixmap icon = QuaymarkIcons::pixmap(m_row.symbolName, m_row.iconPointSize, foreground, devicePixelRatioF());
    if (!icon.isNull()) {
        const QSizeF size = QSizeF(icon.size()) / icon.devicePixelRatio();
        p.drawPixmap(QRectF(iconBox.center() - QPointF(size.width() / 2, size.height() / 2), size), icon,
                     QRectF(icon.rect()));
    }
    p.setPen(foreground);
    p.setFont(font());
    const QRectF textRect(iconBox.right() + 12, 0, bounds.width() - iconBox.right() - 12 - 11, bounds.height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, textRect.width()));
}

} // namespace quaymark
