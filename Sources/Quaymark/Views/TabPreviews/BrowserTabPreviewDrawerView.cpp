#include "Views/TabPreviews/BrowserTabPreviewDrawerView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/Permissions/ScreenRecordingEffectiveState.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Services/TabPreviews/BrowserTabLoadingObserver.hpp"
#include "Services/WebPreviews/WebShortcutPreview.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Browsers/Favicons/FaviconImageCache.hpp"
#include "Views/TabPreviews/BrowserTabPreviewControlBar.hpp"
#include "Views/Conversations/ConversationPreviewCardView.hpp"
#include "Views/TabPreviews/WebPreviewChrome.hpp"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace quaymark {

// --- page ---------------------------------------------------------------------------------------

BrowserTabPreviewPageView::BrowserTabPreviewPageView(QWidget* parent) : QWidget(parent)
{
    setFixedSize(int(pageWidth), int(std::ceil(pageHeight)));
    setCursor(Qt::PointingHandCursor);
    m_plate = new WebFaviconPlate(plateIconSize, this);
    m_plate->move(int(std::round((pageWidth - m_plate->width()) / 2)), int(std::round((pageHeight - m_plate->height()) / 2)));
}

void BrowserTabPreviewPageView::setContent(const QImage& picture, const QImage& favicon, const QString& note)
{
    m_picture = picture;
    m_note = picture.isNull() ? note : QString();
    m_plate->setImage(favicon);
    m_plate->setVisible(m_picture.isNull());
    update();
}

void BrowserTabPreviewPageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(0, 0, pageWidth, pageHeight);
    painter.setClipRect(frame);
    if (!m_picture.isNull()) {
        // Scaled to fill, top aligned: a tall page shows its top part.
        const double scale = std::max(pageWidth / m_picture.width(), pageHeight / m_picture.height());
        const QSizeF drawn(m_picture.width() * scale, m_picture.height() * scale);
        painter.drawImage(QRectF(QPointF((pageWidth - drawn.width()) / 2, 0), drawn), m_picture);
        return;
    }
    painter.fillRect(frame, QuaymarkThemeColors::webPagePlaceholderBackground().resolve());
    if (!m_note.isEmpty()) {
        painter.setFont(QuaymarkFont::system(10));
        painter.setPen(QuaymarkThemeColors::secondaryText().resolve());
        const double top = m_plate->geometry().bottom() + 8;
        painter.drawText(QRectF(12, top, pageWidth - 24, pageHeight - top - 4), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_note);
    }
}

void BrowserTabPreviewPageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}

// --- the drawer's view --------------------------------------------------------------------------

BrowserTabPreviewDrawerView::BrowserTabPreviewDrawerView(BrowserTabPreviewSessionModel& session,
                                                         BrowserTabPreviewDrawerPlacementModel& placement,
                                                         BrowserTabPreviewActionFeedbackModel& feedback,
                                                         Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_session(session), m_placement(placement), m_feedback(feedback), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("browserTabPreviewDrawerView"));
    setFixedWidth(int(BrowserTabPreviewPageView::pageWidth));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetMinimumSize);

    auto* headerRowHost = new QWidget;
    auto* headerRow = new QHBoxLayout(headerRowHost);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(headerSpacing);
    m_pill = new WebAddressPill(m_callbacks.scheduler, headerRowHost);
    headerRow->addWidget(m_pill, 1, Qt::AlignVCenter);
    m_bar = new BrowserTabPreviewControlBar(headerRowHost);
    headerRow->addWidget(m_bar, 0, Qt::AlignVCenter);
    m_header = new WebPreviewToolbarBackground(headerRowHost, horizontalPadding, headerVerticalPadding, this);
    m_header->setObjectName(QStringLiteral("browserTabPreviewHeader"));
    m_header->setFixedHeight(headerHeight + headerVerticalPadding + int(WebPreviewToolbarBackground::bottomBleed));
    column->addWidget(m_header);

    m_page = new BrowserTabPreviewPageView(this);
    column->addWidget(m_page);
    connect(m_page, &BrowserTabPreviewPageView::clicked, this, [this] {
        if (m_session.target()) {
            if (m_callbacks.onActivate)
                m_callbacks.onActivate(*m_session.target());
        } else if (m_session.conversation() && m_callbacks.onActivateConversation) {
            m_callbacks.onActivateConversation(*m_session.conversation());
        }
    });
    quaymarkTip(m_page, [this] { return pageTip(m_session.displayedTitle(), m_session.displayedURL()); });

    m_permissionHost = new QWidget(this);
    auto* permissionBox = new QVBoxLayout(m_permissionHost);
    permissionBox->setContentsMargins(horizontalPadding, horizontalPadding, horizontalPadding, horizontalPadding);
    m_permission = new ScreenshotPermissionBar(
        ScreenRecordingEffectiveState::unavailable, panelFontSize(), false,
        [this] {
            // Granted: the shown tab's picture is looked up anew.
            if (m_session.target())
                m_session.select(*m_session.target());
        },
        m_callbacks.requestScreenRecording, m_permissionHost);
    permissionBox->addWidget(m_permission);
    column->addWidget(m_permissionHost);

    m_cardHost = new QWidget(this);
    auto* cardBox = new QVBoxLayout(m_cardHost);
    cardBox->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    m_card = new ConversationPreviewCardView(m_cardHost);
    cardBox->addWidget(m_card, 0, Qt::AlignLeft | Qt::AlignTop);
    connect(m_card, &ConversationPreviewCardView::clicked, this, [this] {
        if (m_session.conversation() && m_callbacks.onActivateConversation)
            m_callbacks.onActivateConversation(*m_session.conversation());
    });
    column->addWidget(m_cardHost);

    m_bubble = new PreviewFeedbackBubble(PreviewFeedbackBubble::defaultTextWidth, 1, this);
    m_bubbleOpacity = new QGraphicsOpacityEffect(m_bubble);
    m_bubbleOpacity->setOpacity(1);
    m_bubble->setGraphicsEffect(m_bubbleOpacity);
    m_bubbleFade = new QPropertyAnimation(m_bubbleOpacity, "opacity", this);
    m_bubbleFade->setDuration(QuaymarkMotion::kSmallAnimationMilliseconds);
    m_bubbleFade->setEasingCurve(QuaymarkMotion::smallAnimationCurve());
    connect(m_bubbleFade, &QPropertyAnimation::finished, this, [this] {
        if (m_bubbleOpacity->opacity() <= 0)
            m_bubble->hide();
    });

    QuaymarkSetting<double> fontSetting(QStringLiteral("Quaymark.panelFontSize"), 14);
    fontSetting.setOwner(this);
    fontSetting.observe(this, [this] { reload(); });
    connect(&m_session, &BrowserTabPreviewSessionModel::changed, this, &BrowserTabPreviewDrawerView::reload);
    connect(&m_placement, &BrowserTabPreviewDrawerPlacementModel::measurementGenerationChanged, this,
            &BrowserTabPreviewDrawerView::scheduleMeasurement);
    connect(&m_feedback, &BrowserTabPreviewActionFeedbackModel::changed, this, &BrowserTabPreviewDrawerView::reloadFeedback);
    if (m_callbacks.loading)
        connect(m_callbacks.loading, &BrowserTabLoadingObserver::loadingTabIDsChanged, this, &BrowserTabPreviewDrawerView::reloadPill);
    reload();
    reloadFeedback();
}

double BrowserTabPreviewDrawerView::panelFontSize() const
{
    QuaymarkSetting<double> setting(QStringLiteral("Quaymark.panelFontSize"), 14);
    setting.setOwner(this);
    return setting.value();
}

std::optional<QString> BrowserTabPreviewDrawerView::domain(const std::optional<BrowserTabPreviewTarget>& target,
                                                           const std::optional<QString>& displayedURL)
{
    if (target)
        if (std::optional<QString> host = WebShortcutPreview::host(target->url))
            return host;
    return displayedURL;
}

QString BrowserTabPreviewDrawerView::closedTabDomain(const QString& url)
{
    return WebShortcutPreview::host(url).value_or(url);
}

bool BrowserTabPreviewDrawerView::showsCard() const
{
    const auto& conversation = m_session.conversation();
    return !m_session.target() && conversation && !std::holds_alternative<ConversationPreview::ClosedTab>(conversation->source);
}

QString BrowserTabPreviewDrawerView::pageTip(const QString& title, const std::optional<QString>& url)
{
    QStringList lines;
    if (!title.isEmpty())
        lines << title;
    if (url && !url->isEmpty())
        lines << *url;
    return lines.join(QLatin1Char('\n'));
}

QImage BrowserTabPreviewDrawerView::favicon()
{
    const auto& target = m_session.target();
    if (!target || !target->faviconData || target->faviconData->isEmpty())
        return m_session.faviconImage();
    const QByteArray& data = *target->faviconData;
    // The largest place it is drawn: the page's plate (the pill's and the card's are smaller).
    const double side = std::max(m_page->faviconPlate()->iconSize(), 32.0);
    FaviconImageStore::Answer answer = FaviconImageCache::images().request(
        QStringLiteral("tab-preview:") + QString::number(qHash(data)) + QLatin1Char(':') + QString::number(side), data,
        faviconBox(QSizeF(side, side), devicePixelRatioF()), this, [this] { reload(); });
    return answer.state == FaviconImageStore::State::ready ? std::move(answer.image) : QImage();
}

void BrowserTabPreviewDrawerView::reload()
{
    const bool effective = m_session.isRecordingEffective();
    const bool card = showsCard();
    const auto& conversation = m_session.conversation();
    // A recently closed tab is drawn in the mini browser, without the action bar.
    const bool closedTab = !m_session.target() && conversation && !card;
    m_header->setVisible(!card);
    m_page->setVisible(!card);
    m_permissionHost->setVisible(!card && !effective);
    m_cardHost->setVisible(card);
    if (card) {
        m_card->setContent(*conversation, favicon(), m_session.displayedTitle(), m_session.displayedURL(),
                           m_session.conversationDetail(), panelFontSize());
        // The card's height changes with its body: measured afresh, shown or not.
        m_cardHost->layout()->invalidate();
        m_cardHost->updateGeometry();
        layout()->invalidate();
    } else {
        reloadPill();
        // A tab's picture is taken while it is in front: one never seen there has none to show.
        const bool pictureless = effective && m_session.target() && m_session.image().isNull() && !m_session.isLoading();
        const QString note = pictureless ? QuaymarkL10n::string(QStringLiteral("tabPreview.noPicture"),
                                                                QStringLiteral("No picture of this tab yet: one is taken when the tab is in front"))
                                         : QString();
        m_page->setContent(effective ? m_session.image() : QImage(), favicon(), note);
        m_permission->setState(effective ? ScreenRecordingEffectiveState::effective
                                         : ScreenRecordingEffectiveState::unavailable,
                               panelFontSize());
    }
    m_bar->setVisible(!closedTab);
    m_bar->update(m_feedback.isCopied(), m_callbacks.performAction);
    scheduleMeasurement();
}

void BrowserTabPreviewDrawerView::reloadPill()
{
    const auto& conversation = m_session.conversation();
    const bool closedTab = !m_session.target() && conversation && std::holds_alternative<ConversationPreview::ClosedTab>(conversation->source);
    const std::optional<QString> shownDomain =
        closedTab ? std::optional(closedTabDomain(std::get<ConversationPreview::ClosedTab>(conversation->source).entry.url))
                  : domain(m_session.target(), m_session.displayedURL());
    const std::optional<QString> targetID = m_session.target() ? std::optional(m_session.target()->id) : std::nullopt;
    const bool loading = m_callbacks.loading && m_callbacks.loading->isLoading(targetID);
    m_pill->setContent(std::nullopt, shownDomain, loading, favicon());
}

void BrowserTabPreviewDrawerView::reloadFeedback()
{
    m_bar->update(m_feedback.isCopied(), m_callbacks.performAction);
    const auto& value = m_feedback.value();
    if (!value) {
        if (!m_bubble->isHidden())
            fadeBubble(0);
        return;
    }
    const bool appears = m_bubble->isHidden() || m_bubbleFade->endValue().toDouble() < 1;
    m_bubble->setText(BrowserTabPreviewDrawerActions::feedbackText(*value));
    placeBubble();
    if (m_bubble->isHidden())
        m_bubbleOpacity->setOpacity(0);
    m_bubble->show();
    m_bubble->raise();
    if (appears)
        fadeBubble(1);
}

// Eases the bubble in or out; without small animations it changes at once.
void BrowserTabPreviewDrawerView::fadeBubble(double opacity)
{
    m_bubbleFade->stop();
    if (!QuaymarkMotion::smallAnimationsAllowed()) {
        m_bubbleFade->setEndValue(opacity);
        m_bubbleOpacity->setOpacity(opacity);
        if (opacity <= 0)
            m_bubble->hide();
        return;
    }
    m_bubbleFade->setStartValue(m_bubbleOpacity->opacity());
    m_bubbleFade->setEndValue(opacity);
    m_bubbleFade->start();
}

void BrowserTabPreviewDrawerView::placeBubble()
{
    m_bubble->move(width() - m_bubble->width(), m_header->y() + feedbackOffset);
}

void BrowserTabPreviewDrawerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeBubble();
}

QSize BrowserTabPreviewDrawerView::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QWidget::sizeHint();
}

void BrowserTabPreviewDrawerView::scheduleMeasurement()
{
    if (m_measurementScheduled)
        return;
    m_measurementScheduled = true;
    // Measured after this turn's layout; the drawer is never called from inside a layout pass.
    QMetaObject::invokeMethod(this, &BrowserTabPreviewDrawerView::measure, Qt::QueuedConnection);
}

void BrowserTabPreviewDrawerView::measure()
{
    m_measurementScheduled = false;
    if (layout())
        layout()->activate();
    const BrowserTabPreviewContentMeasurement measurement{m_session.contentIdentity(), m_placement.measurementGeneration(),
                                                          double(sizeHint().height())};
    if (m_published == measurement)
        return;
    m_published = measurement;
    if (!measurement.targetID || measurement.targetID != m_session.contentIdentity())
        return;
    if (m_callbacks.onContentHeight)
        m_callbacks.onContentHeight(measurement);
}

} // namespace quaymark
