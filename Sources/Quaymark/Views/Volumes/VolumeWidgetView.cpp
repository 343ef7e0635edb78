#include "Views/Volumes/VolumeWidgetView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/DockTiles/DockUtilityHitView.hpp"
#include "Views/NowPlaying/PlayerStackDrawer.hpp"
#include "Views/NowPlaying/PlayerWidgetView.hpp"
#include "Views/Volumes/VolumeStackDrawer.hpp"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {
// Room around the fanned cards for their background (6 points) and its shadow.
constexpr int kFanShadowRoom = 22;
constexpr int kFanMargin = int(VolumeWidgetView::fanPadding) + kFanShadowRoom;

bool volumeFadesAllowed()
{
    return QuaymarkMotion::panelAnimationEnabled() && !QuaymarkMotion::reduceMotion();
}

QStringList volumeIDs(const QList<MountedVolumeInfo>& volumes)
{
    QStringList ids;
    for (const MountedVolumeInfo& volume : volumes)
        ids.append(volume.id);
    return ids;
}
} // namespace

VolumeWidgetLayout VolumeWidgetLayout::make(QList<MountedVolumeInfo> ordered, double panelCardWidth, double panelFontSize,
                                            double stackPeek, int maximumPeekLayers)
{
    VolumeWidgetLayout layout;
    layout.peekCount = int(std::min<qsizetype>(maximumPeekLayers, ordered.size() - 1));
    layout.peekWidth = stackPeek * std::max(0, layout.peekCount);
    layout.cardWidth = panelCardWidth;
    layout.frontWidth = panelCardWidth - layout.peekWidth;
    layout.cardHeight = VolumeStackDrawer::cardHeight(layout.frontWidth, panelCardWidth, panelFontSize);
    layout.ordered = std::move(ordered);
    return layout;
}

// MARK: Fanned list

// Every card in stack order on a rounded background reaching 6 points beyond them; the hover of
// the cards' frame keeps the list open.
class VolumeWidgetView::FannedList final : public QWidget {
public:
    FannedList(VolumeWidgetView& owner, QWidget* parent)
        : QWidget(parent)
        , m_owner(owner)
    {
        setObjectName(QStringLiteral("volumeFannedList"));
        frame = new HoverFrame(*this, this);
        frame->setObjectName(QStringLiteral("volumeFannedCards"));
        frame->setGeometry(kFanMargin, kFanMargin, 1, 1);
        opacity = new QGraphicsOpacityEffect(this);
        opacity->setOpacity(0);
        setGraphicsEffect(opacity);
    }

    class HoverFrame final : public QWidget {
    public:
        HoverFrame(FannedList& list, QWidget* parent)
            : QWidget(parent)
            , m_list(list)
        {
            setAttribute(Qt::WA_Hover);
        }

    protected:
        void enterEvent(QEnterEvent*) override { m_list.m_owner.updateFan(true); }
        void leaveEvent(QEvent*) override { m_list.m_owner.updateFan(false); }

    private:
        FannedList& m_list;
    };

    HoverFrame* frame = nullptr;
    QGraphicsOpacityEffect* opacity = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF background = QRectF(frame->geometry()).adjusted(-fanPadding, -fanPadding, fanPadding, fanPadding);
        // A soft shadow of black at 25 %, 8 points up, spread over about 14 points.
        constexpr int steps = 7;
        for (int i = steps; i >= 1; --i) {
            const double spread = 14.0 * i / steps;
            QPainterPath ring;
            ring.addRoundedRect(background.adjusted(-spread, -spread, spread, spread).translated(0, -8),
                                fanCornerRadius + spread, fanCornerRadius + spread);
            p.fillPath(ring, QColor(0, 0, 0, int(255 * 0.25 / steps)));
        }
        QPainterPath shape;
        shape.addRoundedRect(background, fanCornerRadius, fanCornerRadius);
        // The regular material: the popover surface, opaque enough to hide the list behind.
        p.fillPath(shape, QuaymarkThemeColors::popupBackground().resolve());
        p.setPen(QPen(QuaymarkThemeColors::playerBorder().resolve(), 0.6));
        p.drawPath(shape);
    }

private:
    VolumeWidgetView& m_owner;
};

// MARK: Widget

VolumeWidgetView::VolumeWidgetView(AppState& state, VolumeCardMaker cards, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_maker(std::move(cards))
    , m_scheduler(scheduler)
    , m_fade(scheduler, volumeFadesAllowed)
    , m_reorderFade(scheduler, volumeFadesAllowed)
{
    setObjectName(QStringLiteral("volumeWidget"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_stack = new QWidget(this);
    m_stack->setObjectName(QStringLiteral("volumeStack"));
    m_stackOpacity = new QGraphicsOpacityEffect(m_stack);
    m_stackOpacity->setOpacity(1);
    m_stack->setGraphicsEffect(m_stackOpacity);
    m_backLayers = new PanelCardStackBackLayers(m_stack);
    m_backLayers->setObjectName(QStringLiteral("volumeStackBackLayers"));
    m_strip = makeHoverTarget(this);
    m_strip->setObjectName(QStringLiteral("volumeStackHoverStrip"));

    for (auto signal : {&AppState::mountedVolumesChanged, &AppState::volumeMarksChanged, &AppState::settingsChanged})
        connect(&m_state, signal, this, [this] { rebuild(); });
    // The cards follow the panel's font size.
    QuaymarkSetting<double> fontSize(QStringLiteral("Quaymark.panelFontSize"), 14);
    fontSize.setOwner(this);
    fontSize.observe(this, [this] { rebuild(); });
    rebuild();
}

VolumeWidgetView::~VolumeWidgetView()
{
    // The list may stand in another widget's children.
    delete m_fan.data();
}

bool VolumeWidgetView::isDrawerMode() const
{
    return m_state.settings().showRunningApps;
}

QWidget* VolumeWidgetView::fannedList() const
{
    return m_fan && m_fan->isVisible() ? m_fan.data() : nullptr;
}

QRect VolumeWidgetView::fannedCardsFrame() const
{
    return m_fan ? m_fan->frame->geometry().translated(m_fan->pos()) : QRect();
}

double VolumeWidgetView::stackOpacity() const
{
    return m_stackOpacity->opacity();
}

double VolumeWidgetView::fannedOpacity() const
{
    return m_fan && m_fan->isVisible() ? m_fan->opacity->opacity() : 0;
}

double VolumeWidgetView::panelFontSize() const
{
    return VolumeStackDrawer::panelFontSize(this);
}

DockUtilityHitView* VolumeWidgetView::makeHoverTarget(QWidget* parent)
{
    auto* target = new DockUtilityHitView(parent);
    target->setAccessibleName(QuaymarkL10n::string(QStringLiteral("volume.title"), QStringLiteral("Volumes")));
    target->hoverChanged = [this](bool hovering, const QRectF& frame) { stackHoverChanged(hovering, frame); };
    // A click does nothing and there is no menu.
    return target;
}

void VolumeWidgetView::rebuild()
{
    m_layout = VolumeWidgetLayout::make(VolumeStackDrawer::ordered(m_state), PlayerStackDrawer::panelCardWidth(m_state),
                                        panelFontSize(), stackPeek, maximumPeekLayers);
    const VolumeWidgetLayout& l = m_layout;
    const bool hasTarget = l.peekCount >= 1;
    const int height = std::max(1, int(std::ceil(l.cardHeight)));
    setFixedSize(int(std::ceil(l.cardWidth + panelTrailingMargin)), height);
    m_stack->setGeometry(0, 0, int(std::ceil(l.cardWidth)), height);

    m_backLayers->configure(std::max(0, l.peekCount), l.cardHeight, stackPeek);
    m_backLayers->setGeometry(m_stack->rect());
    m_backLayers->setVisible(hasTarget);

    // The front card: rebuilt when its volume, its width or whether it carries the target change.
    const QString frontID = l.ordered.isEmpty() ? QString() : l.ordered.first().id;
    if (l.ordered.isEmpty() || !m_maker.make) {
        delete m_front;
        m_front = nullptr;
        m_frontID.clear();
    } else if (!m_front || frontID != m_frontID || l.frontWidth != m_frontBuiltWidth || hasTarget != m_frontHasTarget) {
        // Another volume in front: the old card fades out over the new one.
        if (m_front && frontID != m_frontID && m_front->isVisible() && volumeFadesAllowed())
            fadeOutReplacedFront(m_front->grab(), m_front->geometry());
        delete m_front;
        m_markTarget = hasTarget ? makeHoverTarget(nullptr) : nullptr;
        if (m_markTarget)
            m_markTarget->setObjectName(QStringLiteral("volumeStackMarkTarget"));
        m_front = m_maker.make(l.ordered.first(), l.frontWidth, m_markTarget, m_stack);
        // A card that did not take the target leaves it to nobody.
        if (m_markTarget && !m_markTarget->parent())
            delete m_markTarget.data();
        m_frontID = frontID;
        m_frontBuiltWidth = l.frontWidth;
        m_frontHasTarget = hasTarget;
        if (m_front)
            m_front->show();
    } else if (m_maker.update) {
        m_maker.update(m_front, l.ordered.first());
    }
    if (m_front) {
        m_front->setGeometry(0, 0, int(std::ceil(l.frontWidth)), height);
        m_front->raise();
    }
    if (m_outgoing)
        m_outgoing->raise();

    // The strip over the peeking layers and the trailing margin beside them.
    m_strip->setGeometry(QRectF(l.cardWidth - l.peekWidth, 0, l.peekWidth + panelTrailingMargin, l.cardHeight).toRect());
    m_strip->setVisible(hasTarget);
    m_strip->raise();

    if (m_isFanned) {
        rebuildFannedCards();
        placeFannedList();
    }
}

void VolumeWidgetView::stackHoverChanged(bool hovering, const QRectF& screenFrame)
{
    if (!isDrawerMode()) {
        updateFan(hovering);
        return;
    }
    if (!m_hoverWindowPreview)
        return;
    HorizontalAppHoverPresentation presentation;
    presentation.titleProvider = [] {
        return std::optional(QuaymarkL10n::string(QStringLiteral("volume.title"), QStringLiteral("Volumes")));
    };
    presentation.actionsProvider = [state = QPointer<AppState>(&m_state)] {
        return state ? VolumeStackDrawer::actions(*state) : QList<HorizontalAppHoverAction>();
    };
    m_hoverWindowPreview(VolumeStackDrawer::pseudoApp(), hovering, screenFrame, presentation);
}

void VolumeWidgetView::updateFan(bool isHovering)
{
    // The last call wins: a new hover cancels the pending change. Off screen nothing is pending.
    if (!isVisible()) {
        m_fanTask.cancel();
        return;
    }
    m_fanTask = ScheduledTask(&m_scheduler, m_scheduler.after(isHovering ? fanDelay : foldDelay, this, [this, isHovering] {
                                  if (m_isFanned != isHovering)
                                      setFanned(isHovering, true);
                              }));
}

void VolumeWidgetView::setFanned(bool fanned, bool animated)
{
    m_isFanned = fanned;
    if (fanned) {
        QWidget* host = window() != this ? window() : nullptr;
        if (!m_fan && host)
            m_fan = new FannedList(*this, host);
        if (!m_fan)
            return;
        rebuildFannedCards();
        placeFannedList();
        m_fan->show();
        m_fan->raise();
    }
    const auto done = [this](Animator::Generation) {
        if (!m_isFanned && m_fan)
            m_fan->hide();
    };
    const auto frame = [this](double value) { applyFade(value); };
    if (animated)
        m_fade.animate(fanned ? 1 : 0, AnimationTiming::curve(fadeSeconds, TimingCurve::easeInOut()), frame, done);
    else {
        m_fade.setValue(fanned ? 1 : 0, frame);
        done(0);
    }
}

void VolumeWidgetView::applyFade(double progress)
{
    m_fadeProgress = progress;
    m_stackOpacity->setOpacity(1 - progress);
    if (m_fan)
        m_fan->opacity->setOpacity(progress);
}

namespace {
// A still picture of a card, drawn at an opacity.
class VolumeCardPicture final : public QWidget {
public:
    VolumeCardPicture(QPixmap picture, QWidget* parent)
        : QWidget(parent)
        , m_picture(std::move(picture))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    double opacity = 1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(opacity);
        p.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
};
} // namespace

void VolumeWidgetView::fadeOutReplacedFront(const QPixmap& picture, const QRect& frame)
{
    delete m_outgoing.data();
    auto* outgoing = new VolumeCardPicture(picture, m_stack);
    outgoing->setObjectName(QStringLiteral("volumeOutgoingFront"));
    outgoing->setGeometry(frame);
    outgoing->show();
    m_outgoing = outgoing;
    m_reorderFade.setValue(1);
    m_reorderFade.animate(
        0, AnimationTiming::curve(fadeSeconds, TimingCurve::easeInOut()),
        [picture = QPointer<QWidget>(outgoing)](double value) {
            if (auto* shown = static_cast<VolumeCardPicture*>(picture.data())) {
                shown->opacity = value;
                shown->update();
            }
        },
        [this, picture = QPointer<QWidget>(outgoing)](Animator::Generation) {
            if (picture)
                picture->deleteLater();
            if (m_outgoing == picture)
                m_outgoing = nullptr;
        });
}

void VolumeWidgetView::rebuildFannedCards()
{
    if (!m_fan || !m_maker.make)
        return;
    const QStringList ids = volumeIDs(m_layout.ordered);
    const bool sameCards = ids == m_fanIDs && m_fanCards.size() == ids.size();
    if (!sameCards) {
        qDeleteAll(m_fanCards);
        m_fanCards.clear();
        for (const MountedVolumeInfo& volume : m_layout.ordered)
            if (QWidget* card = m_maker.make(volume, m_layout.cardWidth, nullptr, m_fan->frame)) {
                m_fanCards.append(card);
                card->show();
            }
        m_fanIDs = ids;
    } else if (m_maker.update) {
        for (qsizetype i = 0; i < m_fanCards.size(); ++i)
            m_maker.update(m_fanCards[i], m_layout.ordered[i]);
    }
    const double h = m_layout.cardHeight;
    for (qsizetype i = 0; i < m_fanCards.size(); ++i)
        m_fanCards[i]->setGeometry(QRectF(0, double(i) * (h + fanSpacing), m_layout.cardWidth, h).toRect());
}

void VolumeWidgetView::placeFannedList()
{
    if (!m_fan || !m_fan->parentWidget())
        return;
    const auto n = double(m_fanCards.size());
    const double listHeight = n * m_layout.cardHeight + std::max(0.0, n - 1) * fanSpacing;
    // Grows upward from the widget's bottom edge.
    const QPoint bottomLeft = mapTo(m_fan->parentWidget(), QPoint(0, height()));
    const QRect cards(bottomLeft.x(), bottomLeft.y() - int(std::ceil(listHeight)), int(std::ceil(m_layout.cardWidth)),
                      int(std::ceil(listHeight)));
    m_fan->setGeometry(cards.adjusted(-kFanMargin, -kFanMargin, kFanMargin, kFanMargin));
    m_fan->frame->setGeometry(kFanMargin, kFanMargin, cards.width(), cards.height());
}

void VolumeWidgetView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (m_isFanned)
        placeFannedList();
}

void VolumeWidgetView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The next appearance starts folded.
    m_fanTask.cancel();
    if (m_isFanned || m_fadeProgress > 0)
        setFanned(false, false);
}

} // namespace quaymark
