#include "Views/Notes/NotionSidebarNoteRow.hpp"

#include "Services/Notes/Icons/NotionSidebarImageCache.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Browsers/BrowserTabPreviewFrameStore.hpp"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <algorithm>

namespace quaymark {

namespace NotionSidebarMetrics {

double rowMinHeight(RunningChildListDensity density)
{
    switch (density) {
    case RunningChildListDensity::compact: return 18;
    case RunningChildListDensity::comfortable: return 25;
    case RunningChildListDensity::spacious: return 32;
    }
    return 25;
}

double itemSpacing(RunningChildListDensity density)
{
    return density == RunningChildListDensity::spacious ? 8 : 7;
}

double guideMinHeight(RunningChildListDensity density)
{
    return density == RunningChildListDensity::spacious ? 83.2 : 72;
}

} // namespace NotionSidebarMetrics

namespace {

constexpr double kNoteCornerRadius = 4;

QColor noteRowPrimary(double opacity)
{
    QColor color = QuaymarkSystemColors::label().resolve();
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// A line icon tinted in the secondary text colour; an empty image of the size when missing.
QPixmap noteLineIcon(const QString& name, double pointSize, qreal ratio)
{
    if (auto image = QuaymarkIcons::tintedImage(name, pointSize, QuaymarkThemeColors::panelSecondaryText().resolve(), ratio))
        return QPixmap::fromImage(*image);
    QPixmap empty(QSize(int(pointSize * ratio), int(pointSize * ratio)));
    empty.setDevicePixelRatio(ratio);
    empty.fill(Qt::transparent);
    return empty;
}

// An emoji drawn into the icon slot at 14 points (down to half when it is wider), kept in the
// pixmap cache: colour emoji glyphs are costly to draw at every paint.
QPixmap noteEmojiPixmap(const QString& emoji, const QSizeF& slot, qreal ratio)
{
    const QString key = QStringLiteral("quaymark.noteEmoji:%1:%2").arg(emoji).arg(ratio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    QFont font = QuaymarkFont::system(14);
    const double natural = QFontMetricsF(font).horizontalAdvance(emoji);
    if (natural > slot.width())
        font.setPointSizeF(std::max(7.0, 14 * std::max(0.5, slot.width() / natural)));
    pixmap = QPixmap((slot * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setFont(font);
        painter.setPen(noteRowPrimary(1));
        painter.drawText(QRectF(QPointF(0, 0), slot), Qt::AlignCenter, emoji);
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace

NotionSidebarNoteRow::NotionSidebarNoteRow(Fields fields, Hooks hooks, QWidget* parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("noteRow"));
    setHooks(std::move(hooks));
    setAccessibleName(m_fields.entry.title);
    startIconTask();
}

NotionSidebarNoteRow::~NotionSidebarNoteRow() = default;

void NotionSidebarNoteRow::setFields(Fields fields)
{
    if (fields == m_fields)
        return;
    const bool geometryChanged = fields.fontSize != m_fields.fontSize || fields.density != m_fields.density
                                 || fields.titleSpacing != m_fields.titleSpacing
                                 || fields.entry.ancestors.size() != m_fields.entry.ancestors.size()
                                 || fields.entry.source.userID != m_fields.entry.source.userID;
    const bool keyChanged = fields.entry.id != m_fields.entry.id;
    m_fields = std::move(fields);
    setAccessibleName(m_fields.entry.title);
    if (keyChanged)
        updateFrameReader();
    startIconTask();
    if (geometryChanged) {
        m_sizeHint = QSize();
        updateGeometry();
    }
    placeChildren();
    update();
}

void NotionSidebarNoteRow::setHooks(Hooks hooks)
{
    if (m_badge && m_badge != hooks.badge)
        m_badge->deleteLater();
    if (m_closeButton && m_closeButton != hooks.closeButton)
        m_closeButton->deleteLater();
    m_badge = hooks.badge;
    m_closeButton = hooks.closeButton;
    if (m_badge)
        m_badge->setParent(this);
    if (m_closeButton) {
        m_closeButton->setParent(this);
        m_closeButton->setVisible(m_hovered);
    }
    m_hooks = std::move(hooks);
    m_hooks.badge = nullptr;
    m_hooks.closeButton = nullptr;
    updateFrameReader();
    placeChildren();
    update();
}

bool NotionSidebarNoteRow::isObsidianEntry(const NotionSidebarEntry& entry)
{
    return entry.source.userID == QLatin1String("obsidian");
}

double NotionSidebarNoteRow::indentStep(const NotionSidebarEntry& entry)
{
    return isObsidianEntry(entry) ? 18 : 12;
}

int NotionSidebarNoteRow::cappedDepth(const NotionSidebarEntry& entry)
{
    return std::min(int(entry.ancestors.size()), NotionSidebarMetrics::maximumDepth);
}

QString NotionSidebarNoteRow::previewKey(const NotionSidebarEntry& entry)
{
    return QStringLiteral("notion:") + entry.id.toString(QUuid::WithoutBraces).toUpper();
}

double NotionSidebarNoteRow::leadingInset() const
{
    return indentStep(m_fields.entry) * cappedDepth(m_fields.entry);
}

QList<double> NotionSidebarNoteRow::guideLineOffsets() const
{
    QList<double> offsets;
    if (!isObsidianEntry(m_fields.entry))
        return offsets;
    for (int i = 0; i < cappedDepth(m_fields.entry); ++i)
        offsets.append(18.0 * i + 9);
    return offsets;
}

double NotionSidebarNoteRow::titlePointSize() const
{
    return std::max(m_fields.fontSize, 10.0);
}

NotionSidebarNoteRow::IconForm NotionSidebarNoteRow::iconForm() const
{
    if (m_hooks.appIcon)
        return IconForm::appIcon;
    if (m_fields.entry.isFolder)
        return IconForm::folder;
    if (m_fields.entry.icon && m_fields.entry.icon->isEmoji())
        return IconForm::emoji;
    return m_image ? IconForm::image : IconForm::document;
}

std::optional<QUrl> NotionSidebarNoteRow::iconAddress() const
{
    if (!m_fields.loadIcons || !m_fields.entry.icon || !m_fields.entry.icon->isImage())
        return std::nullopt;
    return m_fields.entry.icon->image;
}

QRectF NotionSidebarNoteRow::iconSlotRect() const
{
    const double slot = NotionSidebarMetrics::iconSlot;
    return QRectF(backgroundOutset + leadingInset(), (height() - slot) / 2, slot, slot);
}

QRectF NotionSidebarNoteRow::titleRect() const
{
    const double left = iconSlotRect().right() + m_fields.titleSpacing;
    double right = width() - backgroundOutset;
    if (m_closeButton && m_hovered)
        right -= m_closeButton->sizeHint().width() + m_fields.titleSpacing;
    return QRectF(left, 0, std::max(0.0, right - left), height());
}

QSize NotionSidebarNoteRow::sizeHint() const
{
    // Asked for every row at each layout: kept until the size or the depth changes.
    if (m_sizeHint.isValid())
        return m_sizeHint;
    const QFontMetricsF metrics(QuaymarkFont::system(titlePointSize()));
    const double height = std::max(NotionSidebarMetrics::rowMinHeight(m_fields.density), std::ceil(metrics.height()));
    m_sizeHint = QSize(int(2 * backgroundOutset + leadingInset() + NotionSidebarMetrics::iconSlot + m_fields.titleSpacing + 40),
                       int(std::ceil(height)));
    return m_sizeHint;
}

QSize NotionSidebarNoteRow::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void NotionSidebarNoteRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal ratio = devicePixelRatioF();

    if (showsBackground()) {
        // The widget reaches `backgroundOutset` past the row's content on both sides.
        painter.setPen(Qt::NoPen);
        painter.setBrush(noteRowPrimary(0.06));
        painter.drawRoundedRect(QRectF(rect()), kNoteCornerRadius, kNoteCornerRadius);
    }

    // Guide lines, reaching a little above and below the row.
    const QList<double> guides = guideLineOffsets();
    if (!guides.isEmpty()) {
        const double reach = m_fields.density == RunningChildListDensity::spacious ? 4 : 3.5;
        for (double x : guides)
            painter.fillRect(QRectF(backgroundOutset + x, -reach, 1, height() + 2 * reach), noteRowPrimary(0.12));
    }

    // The icon, hidden under the chevron while that shows.
    const QRectF slot = iconSlotRect();
    if (!showsChevron()) {
        switch (iconForm()) {
        case IconForm::appIcon: {
            const QPixmap& icon = *m_hooks.appIcon;
            painter.drawPixmap(slot.toAlignedRect(), icon);
            break;
        }
        case IconForm::folder: {
            const QPixmap icon = noteLineIcon(QStringLiteral("folder"), 13, ratio);
            painter.drawPixmap(QRectF(slot.center() - QPointF(6.5, 6.5), QSizeF(13, 13)), icon, QRectF(icon.rect()));
            break;
        }
        case IconForm::emoji: {
            const QPixmap emoji = noteEmojiPixmap(m_fields.entry.icon->emoji, slot.size(), ratio);
            painter.drawPixmap(slot.topLeft(), emoji);
            break;
        }
        case IconForm::image: {
            const QRectF frame(slot.center() - QPointF(8, 8), QSizeF(16, 16));
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(frame, *m_image);
            break;
        }
        case IconForm::document: {
            const QPixmap icon = noteLineIcon(QStringLiteral("doc.text"), 13, ratio);
            painter.drawPixmap(QRectF(slot.center() - QPointF(6.5, 6.5), QSizeF(13, 13)), icon, QRectF(icon.rect()));
            break;
        }
        }
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(noteRowPrimary(0.08));
        painter.drawRoundedRect(slot, 4, 4);
        const QPixmap chevron =
            noteLineIcon(m_fields.expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 10, ratio);
        painter.drawPixmap(QRectF(slot.center() - QPointF(5, 5), QSizeF(10, 10)), chevron, QRectF(chevron.rect()));
    }

    // The title, on one line, cut at its tail.
    const QFont font = QuaymarkFont::system(titlePointSize());
    painter.setFont(font);
    painter.setPen(noteRowPrimary(1));
    const QRectF title = titleRect();
    const QString text = QFontMetricsF(font).elidedText(m_fields.entry.title, Qt::ElideRight, title.width());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void NotionSidebarNoteRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void NotionSidebarNoteRow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void NotionSidebarNoteRow::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    if (m_closeButton)
        m_closeButton->setVisible(hovered);
    placeChildren();
    update();
    if (m_hooks.preview && m_hooks.onPreviewHover) {
        const ConversationPreview subject = m_hooks.preview();
        m_hooks.onPreviewHover(subject, hovered, BrowserTabPreviewFrameStore::shared().frame(previewKey(m_fields.entry)));
    }
}

void NotionSidebarNoteRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPointF point = event->position();
    if (iconSlotRect().contains(point)) {
        // The chevron takes clicks only while it shows; the icon itself takes none.
        if (showsChevron() && m_hooks.toggle)
            m_hooks.toggle();
        return;
    }
    if (titleRect().contains(point) && m_hooks.action)
        m_hooks.action();
}

void NotionSidebarNoteRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void NotionSidebarNoteRow::placeChildren()
{
    const QRectF slot = iconSlotRect();
    if (m_badge) {
        const QSize size = m_badge->sizeHint();
        m_badge->setGeometry(int(slot.right() - size.width()), int(slot.bottom() - size.height()), size.width(), size.height());
        m_badge->raise();
    }
    if (m_closeButton) {
        const QSize size = m_closeButton->sizeHint();
        m_closeButton->setGeometry(int(width() - backgroundOutset) - size.width(), (height() - size.height()) / 2, size.width(), size.height());
    }
}

void NotionSidebarNoteRow::updateFrameReader()
{
    if (!m_hooks.preview) {
        delete std::exchange(m_frameReader, nullptr);
        return;
    }
    if (!m_frameReader)
        m_frameReader = new BrowserTabPreviewRowFrameReader(this);
    m_frameReader->update(previewKey(m_fields.entry), std::nullopt, m_hooks.preview);
}

void NotionSidebarNoteRow::startIconTask()
{
    const std::optional<QUrl> key = iconAddress();
    if (key == m_iconTaskKey)
        return;
    m_iconTaskKey = key;
    const quint64 generation = ++m_iconTaskGeneration; // a task of another key is stale
    if (!key)
        return; // the image keeps what it had
    [](QPointer<NotionSidebarNoteRow> self, QUrl url, quint64 generation) -> QCoro::Task<void> {
        QCoro::Task<std::optional<QByteArray>> loading = NotionSidebarImageCache::shared().load(url);
        const std::optional<QByteArray> data = co_await loading;
        if (!self || self->m_iconTaskGeneration != generation)
            co_return;
        // A 36-pixel PNG of the cache's own making.
        QImage image;
        if (data && image.loadFromData(*data, "PNG"))
            self->m_image = image;
        else
            self->m_image.reset();
        self->update();
    }(QPointer<NotionSidebarNoteRow>(this), *key, generation);
}

} // namespace quaymark
