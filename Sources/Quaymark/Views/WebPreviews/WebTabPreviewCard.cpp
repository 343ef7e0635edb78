#include "Views/WebPreviews/WebTabPreviewCard.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/TabPreviews/BrowserTabLoadingObserver.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Panel/List/DivedRunningIndicator.hpp"
#include "Views/Browsers/Favicons/FaviconImageCache.hpp"
#include "Views/TabPreviews/PreviewDrawerChrome.hpp"
#include "Views/TabPreviews/WebPreviewChrome.hpp"

#include <QCache>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace quaymark {

namespace {

// A picture scaled to the device pixels it is drawn at, and the ratio those pixels have.
struct ScaledPictureKey {
    qint64 picture = 0;
    QSize size;
    int ratioPercent = 100;
    bool operator==(const ScaledPictureKey&) const = default;
};

size_t qHash(const ScaledPictureKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.picture, key.size.width(), key.size.height(), key.ratioPercent);
}

struct ScaledPictures {
    QCache<ScaledPictureKey, QImage> copies{WebTabPreviewCard::maximumScaledPictureBytes};
    int scalings = 0;
};

// Main thread only, as the cards.
ScaledPictures& scaledPictures()
{
    static ScaledPictures pictures;
    return pictures;
}

// The one scaled copy of the picture at this size that every card and paint of it draws.
QImage scaledPicture(const QImage& picture, QSize size, qreal ratio)
{
    ScaledPictures& pictures = scaledPictures();
    const ScaledPictureKey key{picture.cacheKey(), size, qRound(ratio * 100)};
    if (const QImage* copy = pictures.copies.object(key))
        return *copy;
    QImage scaled = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    ++pictures.scalings;
    pictures.copies.insert(key, new QImage(scaled), qsizetype(scaled.sizeInBytes()));
    return scaled;
}

} // namespace

int WebTabPreviewCard::scaledPictureScalings()
{
    return scaledPictures().scalings;
}

WebTabPreviewCard::WebTabPreviewCard(BrowserTabPreviewTarget target, double width, bool showsCaption, bool isHighlighted,
                                     Actions actions, Environment environment, QWidget* parent)
    : QWidget(parent)
    , m_target(std::move(target))
    , m_width(width)
    , m_showsCaption(showsCaption)
    , m_isHighlighted(isHighlighted)
    , m_actions(std::move(actions))
    , m_env(std::move(environment))
{
    setObjectName(QStringLiteral("webTabPreviewCard"));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(int(width), int(showsCaption ? pictureHeight + captionHeight : pictureHeight));
    setAccessibleName(m_target.title);

    m_plate = new WebFaviconPlate(plateIconSize, this);
    m_plate->move(int((width - m_plate->width()) / 2), int((pictureHeight - m_plate->height()) / 2));
    if (showsCaption) {
        m_caption = new PreviewCardCaption(m_target.title, width, m_env.panelFontSize, this);
        m_caption->move(0, int(pictureHeight));
        m_caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_lights = new WebTabTrafficLights(false, {}, {}, {}, this);
    m_lights->move(0, 0);
    m_lights->hide();

    if (m_env.loading) {
        m_indicatorHost = new QWidget(this);
        m_indicatorHost->setObjectName(QStringLiteral("webTabLoadingIndicator"));
        auto* row = new QHBoxLayout(m_indicatorHost);
        row->setContentsMargins(int(indicatorPadding), int(indicatorPadding), int(indicatorPadding), int(indicatorPadding));
        row->addWidget(new DivedRunningIndicator(m_env.loading->scheduler(), true, m_indicatorHost));
        m_indicatorHost->setToolTip(QuaymarkL10n::string(QStringLiteral("browser.tab.loading"), QStringLiteral("Loading")));
        m_indicatorHost->adjustSize();
        m_indicatorHost->move(int(width) - m_indicatorHost->width(), 0);
        QObject::connect(m_env.loading, &BrowserTabLoadingObserver::loadingTabIDsChanged, this, [this] { updateLoading(); });
    }
    NotificationCenter& center = m_env.notifications ? *m_env.notifications : NotificationCenter::shared();
    center.observe(WindowPreviewDrawerController::didCloseNotification, &m_observerContext, [this](const auto&) { drawerDidClose(); });

    updateFavicon();
    updateLights();
    updateLoading();
    loadImage();
}

WebTabPreviewCard::~WebTabPreviewCard() = default;

void WebTabPreviewCard::setTarget(BrowserTabPreviewTarget target)
{
    const bool otherTab = target.id != m_target.id;
    m_target = std::move(target);
    setAccessibleName(m_target.title);
    if (m_caption)
        m_caption->setContent(m_target.title, m_width, m_env.panelFontSize);
    if (otherTab) {
        m_image = QImage();
        loadImage();
    }
    updateFavicon();
    updateLights();
    updateLoading();
    update();
}

void WebTabPreviewCard::setHighlighted(bool highlighted)
{
    if (m_isHighlighted == highlighted)
        return;
    m_isHighlighted = highlighted;
    update();
}

WebFaviconPlate* WebTabPreviewCard::faviconPlate() const
{
    return m_plate->isVisibleTo(this) ? m_plate : nullptr;
}

WebTabTrafficLights* WebTabPreviewCard::lights() const
{
    return m_lights->isVisibleTo(this) ? m_lights : nullptr;
}

QWidget* WebTabPreviewCard::loadingIndicator() const
{
    return m_indicatorHost && m_indicatorHost->isVisibleTo(this) ? m_indicatorHost : nullptr;
}

void WebTabPreviewCard::loadImage()
{
    const quint64 generation = ++m_loadGeneration;
    if (!m_env.loadImage)
        return;
    ++m_imageLoads;
    QPointer<WebTabPreviewCard> self(this);
    m_env.loadImage(m_target, this, [self, generation, id = m_target.id](std::optional<QImage> image) {
        if (!self || generation != self->m_loadGeneration || id != self->m_target.id)
            return;
        self->m_image = image ? std::move(*image) : QImage();
        self->updateFavicon();
        self->update();
    });
}

void WebTabPreviewCard::updateFavicon()
{
    m_plate->setVisible(m_image.isNull());
    QImage favicon;
    if (m_target.faviconData && !m_target.faviconData->isEmpty()) {
        // Decoded off the main thread: the globe until the favicon lands, then asked again.
        const QByteArray& data = *m_target.faviconData;
        const QString key = QStringLiteral("preview:") + m_target.id + QLatin1Char(':') + QString::number(qHash(data));
        const double side = m_plate->iconSize();
        FaviconImageStore::Answer answer = FaviconImageCache::images().request(
            key, data, faviconBox(QSizeF(side, side), devicePixelRatioF()), this, [this] { updateFavicon(); });
        if (answer.state == FaviconImageStore::State::ready)
            favicon = std::move(answer.image);
    }
    m_plate->setImage(std::move(favicon));
}

void WebTabPreviewCard::updateLights()
{
    QPointer<WebTabPreviewCard> self(this);
    m_lights->setContent(
        m_isCopied,
        [self] {
            if (self && self->m_actions.close)
                self->m_actions.close();
        },
        [self] {
            if (!self)
                return;
            // The ring shows at once, before the browser reports the load.
            if (self->m_env.loading)
                self->m_env.loading->markReloading(self->m_target.id);
            if (self && self->m_actions.reload)
                self->m_actions.reload();
        },
        [self] {
            if (!self)
                return;
            if (self->m_actions.copy)
                self->m_actions.copy();
            if (self) {
                self->m_isCopied = true;
                self->updateLights();
            }
        });
    m_lights->setVisible(m_isHovered);
    if (m_isHovered)
        m_lights->raise();
}

void WebTabPreviewCard::updateLoading()
{
    if (!m_indicatorHost)
        return;
    const bool loading = m_env.loading->isLoading(m_target.id);
    m_indicatorHost->setVisible(loading);
    if (loading)
        m_indicatorHost->raise();
}

void WebTabPreviewCard::setHovered(bool hovered)
{
    if (m_isHovered == hovered)
        return;
    m_isHovered = hovered;
    updateLights();
    if (m_actions.onHoverChange)
        m_actions.onHoverChange(hovered);
}

void WebTabPreviewCard::drawerDidClose()
{
    m_isCopied = false;
    if (m_isHovered) {
        setHovered(false);
        return;
    }
    updateLights();
}

void WebTabPreviewCard::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void WebTabPreviewCard::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void WebTabPreviewCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_actions.activate) {
        m_actions.activate();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void WebTabPreviewCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF picture = pictureRect();
    QPainterPath clip;
    clip.addRoundedRect(picture, cornerRadius, cornerRadius);
    painter.save();
    painter.setClipPath(clip);
    painter.fillRect(picture, QuaymarkThemeColors::contentWell().resolve());
    if (!m_image.isNull()) {
        // Filled to the card's width and aligned to the top: the page's top stays in view.
        const QSizeF source = m_image.deviceIndependentSize();
        const double scale = std::max(picture.width() / source.width(), picture.height() / source.height());
        const QSizeF drawn = source * scale;
        const QRectF target(picture.left() + (picture.width() - drawn.width()) / 2, picture.top(), drawn.width(), drawn.height());
        // Drawn pixel for pixel from the shared copy scaled to the device's pixels.
        const qreal ratio = painter.deviceTransform().m11();
        const QSize pixels = (target.size() * ratio).toSize();
        if (ratio > 0 && !pixels.isEmpty())
            painter.drawImage(target.topLeft(), scaledPicture(m_image, pixels, ratio));
    }
    painter.restore();
    QColor stroke = QuaymarkSystemColors::label().resolve();
    stroke.setAlphaF(float(stroke.alphaF() * 0.12));
    painter.setPen(QPen(stroke, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(picture.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
}

} // namespace quaymark
