#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Settings/SettingsChromeSection.hpp"

#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Widgets/WrappedLabel.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quaymark {

SettingsChromeSection::SettingsChromeSection(std::optional<QString> title, std::optional<QString> description,
                                             std::optional<bool> isOn, QWidget* content, QWidget* parent)
    : QWidget(parent), m_content(content)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    if (title || description) {
        m_header = new QWidget(this);
        auto* header = new QHBoxLayout(m_header);
        header->setContentsMargins(0, 0, 0, 0);
        header->setSpacing(12);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(6);
        if (title) {
            m_title = new QLabel(*title, m_header);
            m_title->setFont(QuaymarkFont::system(17, QFont::DemiBold));
            texts->addWidget(m_title);
        }
        if (description) {
            m_description = new WrappedLabel(*description, m_header);
            m_description->setFont(QuaymarkFont::system(13, QFont::Normal));
            QuaymarkThemeBinding::setColor(m_description, QPalette::WindowText, QuaymarkSystemColors::secondaryLabel());
            texts->addWidget(m_description);
        }
        header->addLayout(texts, 1);
        if (isOn) {
            m_toggle = new SettingsFeatureToggle(title.value_or(QString()), m_header);
            m_toggle->setOn(*isOn);
            header->addWidget(m_toggle, 0, Qt::AlignVCenter);
            connect(m_toggle, &SettingsFeatureToggle::toggled, this, &SettingsChromeSection::isOnEdited);
        }
        layout->addWidget(m_header);
    }
    if (content)
        layout->addWidget(content);
}

void SettingsChromeSection::setOn(bool on)
{
    if (m_toggle)
        m_toggle->setOn(on);
}

SettingsChromeCard::SettingsChromeCard(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void SettingsChromeCard::addRow(QWidget* row)
{
    static_cast<QVBoxLayout*>(layout())->addWidget(row);
}

void SettingsChromeCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The rows' content is clipped to the card's rounded corners.
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 7, 7);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void SettingsChromeCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(QuaymarkThemeColors::cardBackground().resolve());
    p.drawRoundedRect(bounds, 7, 7);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QuaymarkThemeColors::border().resolve(), 1));
    p.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 6.5, 6.5);
}

SettingsChromeIconView::SettingsChromeIconView(SettingsChromeIcon icon, QWidget* parent)
    : QWidget(parent), m_icon(std::move(icon))
{
    setFixedSize(32, 32);
}

bool SettingsChromeIconView::showsPlaceholder() const
{
    if (const auto* image = std::get_if<SettingsChromeIcon::Image>(&m_icon.kind))
        return !image->image || image->image->isNull();
    if (const auto* plain = std::get_if<SettingsChromeIcon::PlainImage>(&m_icon.kind))
        return !plain->image || plain->image->isNull();
    return false;
}

bool SettingsChromeIconView::showsBorder() const
{
    return std::holds_alternative<SettingsChromeIcon::Image>(m_icon.kind) && !showsPlaceholder();
}

void SettingsChromeIconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = QRectF(rect());
    const qreal dpr = devicePixelRatioF();

    auto drawCentered = [&](const QPixmap& pixmap) {
        if (pixmap.isNull())
            return;
        const QSizeF size = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
        p.drawPixmap(QRectF(frame.center() - QPointF(size.width() / 2, size.height() / 2), size), pixmap,
                     QRectF(pixmap.rect()));
    };

    if (const auto* system = std::get_if<SettingsChromeIcon::System>(&m_icon.kind)) {
        drawCentered(QuaymarkIcons::pixmap(system->symbolName, 17, QuaymarkThemeColors::contentIcon().resolve(), dpr));
        return;
    }
    if (showsPlaceholder()) {
        drawCentered(QuaymarkIcons::pixmap(QStringLiteral("app"), 17, QuaymarkSystemColors::secondaryLabel().resolve(),
                                           dpr));
        return;
    }
    const bool bordered = std::holds_alternative<SettingsChromeIcon::Image>(m_icon.kind);
    const QIcon& icon = bordered ? *std::get<SettingsChromeIcon::Image>(m_icon.kind).image
                                 : *std::get<SettingsChromeIcon::PlainImage>(m_icon.kind).image;
    const QSize natural = icon.actualSize(QSize(512, 512));
    QSizeF scaled = QSizeF(natural.isEmpty() ? QSize(32, 32) : natural);
    // Filled tiles cover the frame; plain images fit inside it.
    scaled.scale(frame.size(), bordered ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target(frame.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    const QRectF tile = target.intersected(frame);

    // A faint shadow half a point down.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, static_cast<int>(255 * 0.1 / 2)));
    p.drawRoundedRect(tile.translated(0, 0.5), 7, 7);

    QPainterPath clip;
    clip.addRoundedRect(tile, 7, 7);
    p.save();
    p.setClipPath(clip);
    p.drawPixmap(target, icon.pixmap(scaled.toSize(), dpr), QRectF(QPointF(0, 0), scaled * dpr));
    p.restore();
    if (bordered) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QuaymarkSystemColors::label().opacity(0.1).resolve(), 0.5));
        p.drawRoundedRect(tile.adjusted(0.25, 0.25, -0.25, -0.25), 6.75, 6.75);
    }
}

SettingsChromeRow::SettingsChromeRow(SettingsChromeIcon icon, const QString& title, bool showsDivider,
                                     SettingsChromeRowAlignment alignment, QWidget* detail, QWidget* accessory,
                                     QWidget* parent)
    : QWidget(parent),
      m_iconView(new SettingsChromeIconView(std::move(icon), this)),
      m_title(new QLabel(title, this)),
      m_detail(detail),
      m_accessory(accessory),
      m_showsDivider(showsDivider)
{
    const bool top = alignment == SettingsChromeRowAlignment::top;
    const Qt::Alignment vertical = top ? Qt::AlignTop : Qt::AlignVCenter;
    setMinimumHeight(64);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 15, 20, 15);
    layout->setSpacing(16);

    auto* iconHolder = new QWidget(this);
    auto* iconLayout = new QVBoxLayout(iconHolder);
    iconLayout->setContentsMargins(0, top ? 1 : 0, 0, 0);
    iconLayout->addWidget(m_iconView);
    m_iconView->setParent(iconHolder);
    layout->addWidget(iconHolder, 0, vertical);

    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    m_title->setFont(QuaymarkFont::system(15, QFont::Medium));
    column->addWidget(m_title, 0, Qt::AlignLeft);
    if (detail)
        column->addWidget(detail, 0, Qt::AlignLeft);
    auto* columnHolder = new QWidget(this);
    columnHolder->setLayout(column);
    columnHolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(columnHolder, 1, vertical);

    if (accessory) {
        auto* accessoryHolder = new QWidget(this);
        auto* accessoryLayout = new QVBoxLayout(accessoryHolder);
        accessoryLayout->setContentsMargins(0, top ? 1 : 0, 0, 0);
        accessoryLayout->addWidget(accessory);
        accessory->setParent(accessoryHolder);
        accessory->setSizePolicy(QSizePolicy::Fixed, accessory->sizePolicy().verticalPolicy());
        layout->addWidget(accessoryHolder, 0, vertical);
    }
}

QRectF SettingsChromeRow::dividerRect() const
{
    return {64, static_cast<double>(height()) - 1, std::max(0.0, static_cast<double>(width()) - 64), 1};
}

void SettingsChromeRow::paintEvent(QPaintEvent*)
{
    if (!m_showsDivider)
        return;
    // Laid over the bottom edge; it adds no height.
    QPainter p(this);
    const QRectF line = dividerRect();
    p.fillRect(line, QuaymarkSystemColors::separator().resolve());
    p.fillRect(line, QuaymarkThemeColors::dividerOverlay().resolve());
}

} // namespace quaymark
