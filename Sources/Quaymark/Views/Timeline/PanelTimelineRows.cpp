#include "Views/Timeline/PanelTimelineRows.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Browsers/BrowserTabRow.hpp"
#include "Views/Browsers/BrowserTabRowModel.hpp"
#include "Views/TabHistory/ClosedTabBrowserIcon.hpp"
#include "Views/FadingSingleLineTitle.hpp"
#include "Views/Browsers/Favicons/FaviconViews.hpp"
#include "Views/Timeline/PanelTimelineGroups.hpp"
#include "Views/Panel/List/RunningAppsMetrics.hpp"
#include "Views/Panel/List/TabRowFrameRegistry.hpp"

#include <QMouseEvent>
#include <QPainter>

namespace quaymark {

namespace {

constexpr double kIconSide = BrowserTabRowModel::iconSize;

QRectF iconFrameIn(const QWidget* row)
{
    return QRectF(0, (row->height() - kIconSide) / 2, kIconSide, kIconSide);
}

QRectF titleBox(const QWidget* row, const QFont& font, double trailing)
{
    const double left = kIconSide + BrowserTabRowModel::titleGap;
    const double height = QFontMetricsF(font).height();
    return QRectF(left, (row->height() - height) / 2, std::max(0.0, row->width() - left - trailing), height);
}

QImage appImage(const RunningAppInfo& app, double side, double scale)
{
    if (!app.icon)
        return {};
    return app.icon->pixmap(QSize(int(side), int(side)), scale).toImage();
}

bool releasedInside(QWidget* widget, QMouseEvent* event)
{
    return event->button() == Qt::LeftButton && widget->rect().contains(event->position().toPoint());
}

} // namespace

QAbstractButton* makeTimelineRemoveButton(QWidget* parent)
{
    PanelListActionButtonStyle style;
    style.size = kIconSide;
    style.color = QuaymarkSystemColors::secondaryLabel().opacity(0.72);
    style.hoverColor = QuaymarkThemeColor::srgb(255, 59, 48, 0.85);
    style.showsHoverChrome = true;
    auto* button = new PanelListActionButton(QStringLiteral("xmark"), BrowserTabRowModel::closeIconSize, style, parent);
    button->setObjectName(QStringLiteral("timelineRemoveButton"));
    button->setFixedSize(int(kIconSide), int(kIconSide));
    quaymarkTip(button, QuaymarkL10n::string("timeline.closeItem", "Remove from Timeline"));
    return button;
}

// --- Header and placeholder ----------------------------------------------------------------------

PanelTimelineHeader::PanelTimelineHeader(const QString& title, double topSpacing, double panelFontSize, QWidget* parent)
    : QLabel(title, parent)
{
    setObjectName(QStringLiteral("timelineGroupHeader"));
    QFont font = QuaymarkFont::system(std::max(10.0, RunningAppsMetrics::secondaryFontSize(panelFontSize)));
    font.setWeight(QFont::DemiBold);
    setFont(font);
    QuaymarkThemeBinding::setColor(this, QPalette::WindowText, QuaymarkThemeColors::panelSecondaryText());
    setContentsMargins(0, int(topSpacing), 0, 0);
    setMinimumHeight(int(PanelTimelineGroups::headerMinimumHeight + topSpacing));
    setAlignment(Qt::AlignLeft | Qt::AlignBottom);
}

PanelTimelinePlaceholder::PanelTimelinePlaceholder(const QString& text, double rowHeight, double panelFontSize,
                                                   QWidget* parent)
    : QLabel(text, parent)
{
    setObjectName(QStringLiteral("timelinePlaceholder"));
    setFont(QuaymarkFont::system(RunningAppsMetrics::secondaryFontSize(panelFontSize)));
    QuaymarkThemeBinding::setColor(this, QPalette::WindowText, QuaymarkThemeColors::panelSecondaryText());
    setMinimumHeight(int(rowHeight));
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// --- Note row ------------------------------------------------------------------------------------

PanelTimelineNoteRow::PanelTimelineNoteRow(const PanelTimelineEntry& entry, const PanelTimelineRowContext& context,
                                           const QFont& font, double rowHeight, QWidget* parent)
    : LocalHoverRow(parent)
    , m_id(entry.id)
    , m_title(entry.title)
    , m_font(font)
    , m_rowHeight(int(rowHeight))
{
    setObjectName(QStringLiteral("timelineNoteRow"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(m_rowHeight);
    const auto* note = std::get_if<PanelTimelineEntry::Note>(&entry.target);
    const bool obsidian = note && note->note.isObsidian();
    if (obsidian) {
        m_icon = appImage(entry.app, kIconSide, devicePixelRatioF());
    } else {
        m_icon = QuaymarkIcons::image(QStringLiteral("doc.text"), 16, devicePixelRatioF()).value_or(QImage());
        m_iconIsTemplate = true;
        // Notion pages carry the application's badge whatever the section's badge flag says.
        m_badge = appImage(entry.app, 11 * 1.22, devicePixelRatioF());
    }
    if (!context.isClosed) {
        QAbstractButton* button = makeTimelineRemoveButton(this);
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (onRemove)
                onRemove();
        });
        m_remove = button;
    }
    // No name tip: the note's hover card names it, and a tip would show over the card.
    // The removal transition finds the row under the entry's id.
    TabRowFrameRegistry::shared().registerRow(m_id, this);
}

PanelTimelineNoteRow::~PanelTimelineNoteRow()
{
    TabRowFrameRegistry::shared().unregisterRow(m_id, this);
}

void PanelTimelineNoteRow::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
}

QSize PanelTimelineNoteRow::sizeHint() const
{
    return {200, m_rowHeight};
}

void PanelTimelineNoteRow::paintEvent(QPaintEvent*)
{
    if (m_remove)
        m_remove->move(width() - m_remove->width(), (height() - m_remove->height()) / 2);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF icon = iconFrameIn(this);
    if (!m_icon.isNull()) {
        if (m_iconIsTemplate)
            paintTemplateImageFitted(painter, icon.adjusted(1, 1, -1, -1), m_icon,
                                     QuaymarkThemeColors::panelSecondaryText().resolve());
        else
            paintImageFitted(painter, icon, m_icon);
    }
    if (!m_badge.isNull())
        paintImageFitted(painter, BrowserTabRow::badgeFrame(icon), m_badge);
    FadingSingleLineTitle::paint(painter, titleBox(this, m_font, m_remove ? kIconSide + 4 : 0), m_title, m_font,
                                 QuaymarkSystemColors::label().resolve(), false, devicePixelRatioF());
}

void PanelTimelineNoteRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (releasedInside(this, event) && onOpen) {
        onOpen();
        return;
    }
    LocalHoverRow::mouseReleaseEvent(event);
}

// --- Closed tab row ------------------------------------------------------------------------------

PanelClosedTabRow::PanelClosedTabRow(const BrowserClosedTabStore::Entry& entry, bool showsAppBadge, const QFont& font,
                                     double rowHeight, QWidget* parent)
    : LocalHoverRow(parent)
    , m_entry(entry)
    , m_font(font)
    , m_rowHeight(int(rowHeight))
{
    setObjectName(QStringLiteral("closedTabRow"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(m_rowHeight);
    m_favicon = new ClosedTabFaviconView(entry.url, entry.bundleIdentifier, {}, this);
    m_favicon->setFixedSize(int(kIconSide), int(kIconSide));
    m_favicon->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (showsAppBadge)
        if (std::optional<QImage> icon = ClosedTabBrowserIcon::image(entry.bundleIdentifier))
            m_badge = *icon;
    quaymarkTip(this, displayTitle());
}

QString PanelClosedTabRow::displayTitle() const
{
    return m_entry.title.isEmpty() ? m_entry.url : m_entry.title;
}

void PanelClosedTabRow::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
}

QSize PanelClosedTabRow::sizeHint() const
{
    return {200, m_rowHeight};
}

void PanelClosedTabRow::paintEvent(QPaintEvent*)
{
    const QRectF icon = iconFrameIn(this);
    m_favicon->move(int(icon.x()), int(icon.y()));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    FadingSingleLineTitle::paint(painter, titleBox(this, m_font, 0), displayTitle(), m_font,
                                 QuaymarkSystemColors::label().resolve(), false, devicePixelRatioF());
    if (!m_badge.isNull())
        paintImageFitted(painter, BrowserTabRow::badgeFrame(icon), m_badge);
}

void PanelClosedTabRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (releasedInside(this, event) && onClick) {
        onClick();
        return;
    }
    LocalHoverRow::mouseReleaseEvent(event);
}

} // namespace quaymark
