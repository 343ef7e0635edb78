#include "Views/RunningAppsList/Groups/PanelGroupReorderOverlay.hpp"

#include "Support/Apps/AppIconView.hpp"
#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Panel/List/RunningAppsListModel.hpp"
#include "Views/Panel/List/RunningAppsMetrics.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace quaymark {

namespace {
constexpr double chipIconSide = 16;
constexpr double chipIconSize = 19;
} // namespace

void PanelGroupChip::paint(QPainter& painter, const QRectF& frame, const PanelListGroup& group,
                           const RunningAppInfo* app, double fontSize, bool isLifted)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = QuaymarkSystemColors::label().resolve();
    if (isLifted) {
        QPainterPath card;
        card.addRoundedRect(frame, 8, 8);
        painter.fillPath(card.translated(0, 3), QColor(0, 0, 0, int(255 * 0.16)));
        painter.fillPath(card, QuaymarkThemeColors::currentItemCard().resolve());
        QColor border = primary;
        border.setAlphaF(0.08);
        painter.setPen(QPen(border, 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
    }
    const QRectF row = frame.adjusted(5, 0, -5, 0);
    const QRectF icon(row.left(), row.center().y() - chipIconSide / 2, chipIconSide, chipIconSide);
    if (app) {
        QPainterPath circle;
        circle.addEllipse(icon);
        painter.save();
        painter.setClipPath(circle);
        const double scale = chipIconSize / chipIconSide;
        AppIconPainter::paintIcon(painter, icon, RunningAppsMetrics::iconPixmap(*app, chipIconSize, 2), scale);
        painter.restore();
    }
    if (group.isPrivate) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 40, 48));
        painter.drawEllipse(QRectF(icon.right() - 8 + 3, icon.bottom() - 8 + 3, 11, 11).adjusted(0, 0, 0, 0));
    }
    QFont font = QuaymarkFont::system(std::max(fontSize - 1, 9.0), QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(primary);
    const QRectF text(icon.right() + 6, frame.top(), std::max(0.0, row.right() - icon.right() - 6), frame.height());
    const QString name = app ? app->name : group.help;
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font).elidedText(name, Qt::ElideRight, text.width()));
    painter.restore();
}

PanelGroupReorderOverlay::PanelGroupReorderOverlay(PanelGroupReorder& reorder, Scheduler& scheduler,
                                                   RunningAppsListModel* model, QWidget* parent)
    : QWidget(parent)
    , m_reorder(reorder)
    , m_model(model)
    , m_slide(scheduler, [] { return QuaymarkMotion::smallAnimationsAllowed(); })
    , m_fade(scheduler, [] { return QuaymarkMotion::smallAnimationsAllowed(); })
{
    setObjectName(QStringLiteral("groupReorderOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(&m_reorder, &PanelGroupReorder::sessionChanged, this, &PanelGroupReorderOverlay::sessionChanged);
    hide();
}

PanelGroupReorderOverlay::~PanelGroupReorderOverlay() = default;

double PanelGroupReorderOverlay::chipWidth() const
{
    return std::max(double(width()) - 2 * PanelGroupReorder::chipInset, 0.0);
}

double PanelGroupReorderOverlay::liftedTargetY(const PanelGroupReorderSession& session) const
{
    const double area = m_reorder.areaHeight();
    return std::min(std::max(area - PanelGroupReorder::chipHeight, 0.0),
                    std::max(session.mouseY - PanelGroupReorder::halfChip, 0.0));
}

void PanelGroupReorderOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_reorder.setAreaHeight(height());
}

void PanelGroupReorderOverlay::sessionChanged(bool animated)
{
    const auto& session = m_reorder.session();
    if (!session) {
        if (!m_shown)
            return;
        // The cover and its chips fade out where they are.
        m_slide.finishImmediately();
        m_fade.animate(0, AnimationTiming::curve(fadeSeconds, TimingCurve::easeOut()),
                       [this](double) { update(); },
                       [this](Animator::Generation) {
                           m_shown.reset();
                           m_chipY.clear();
                           hide();
                       });
        update();
        return;
    }

    // A drag that starts while the last one's cover still fades out takes the cover back.
    const bool starting = !m_shown || m_fade.target() == 0.0;
    if (starting) {
        m_reorder.setAreaHeight(height());
        m_slide.stop();
        m_chipY.clear();
        show();
        raise();
        if (!m_shown)
            m_fade.setValue(0);
        m_fade.animate(1, AnimationTiming::curve(fadeSeconds, TimingCurve::easeOut()), [this](double) { update(); });
    }
    m_shown = *session;

    QHash<QString, double> targets;
    for (qsizetype i = 0; i < session->order.size(); ++i)
        targets.insert(session->order[i], session->stackTop + PanelGroupReorder::slotPitch * double(i));
    const double liftedTarget = liftedTargetY(*session);

    if (!animated || starting) {
        // Only the pointer moved: chips that slide keep sliding, the lifted chip sticks to the pointer.
        if (!m_slide.isAnimating())
            m_chipY = targets;
        if (!session->isSettling)
            m_liftedY = liftedTarget;
        update();
        return;
    }

    m_chipFrom.clear();
    m_chipTo = targets;
    for (auto it = targets.cbegin(); it != targets.cend(); ++it)
        m_chipFrom.insert(it.key(), m_chipY.value(it.key(), it.value()));
    m_liftedFollowsSlide = session->isSettling;
    m_liftedFrom = m_liftedY;
    m_liftedTo = liftedTarget;
    if (!session->isSettling)
        m_liftedY = liftedTarget;
    m_slide.setValue(0);
    m_slide.animate(
        1, AnimationTiming::curve(slideSeconds, TimingCurve::easeInOut()),
        [this](double progress) {
            for (auto it = m_chipTo.cbegin(); it != m_chipTo.cend(); ++it) {
                const double from = m_chipFrom.value(it.key(), it.value());
                m_chipY.insert(it.key(), from + (it.value() - from) * progress);
            }
            if (m_liftedFollowsSlide)
                m_liftedY = m_liftedFrom + (m_liftedTo - m_liftedFrom) * progress;
            update();
        });
}

QHash<QString, QPointF> PanelGroupReorderOverlay::positions() const
{
    QHash<QString, QPointF> result;
    for (auto it = m_chipY.cbegin(); it != m_chipY.cend(); ++it)
        result.insert(it.key(), QPointF(PanelGroupReorder::chipInset, it.value()));
    return result;
}

std::optional<QPointF> PanelGroupReorderOverlay::liftedChipPosition() const
{
    if (!m_shown)
        return std::nullopt;
    for (const auto& group : m_shown->groups)
        if (group.id == m_shown->draggedID)
            return QPointF(PanelGroupReorder::chipInset, m_liftedY);
    return std::nullopt;
}

void PanelGroupReorderOverlay::paintEvent(QPaintEvent*)
{
    if (!m_shown)
        return;
    QPainter painter(this);
    painter.setOpacity(std::clamp(m_fade.value(), 0.0, 1.0));
    // The frosted backdrop: the panel's surface, nearly opaque, over the whole area.
    QColor backdrop = QuaymarkThemeColors::currentItemCard().resolve();
    backdrop.setAlphaF(0.92);
    painter.fillRect(rect(), backdrop);

    QHash<QString, const PanelListGroup*> byID;
    for (const auto& group : m_shown->groups)
        if (!byID.contains(group.id))
            byID.insert(group.id, &group);
    auto appOf = [this](const PanelListGroup& group) { return m_model ? m_model->app(group.appID) : nullptr; };
    const double width = chipWidth();
    for (const auto& id : m_shown->order) {
        const PanelListGroup* group = byID.value(id);
        if (!group || id == m_shown->draggedID)
            continue;
        const QRectF frame(PanelGroupReorder::chipInset, m_chipY.value(id), width, PanelGroupReorder::chipHeight);
        PanelGroupChip::paint(painter, frame, *group, appOf(*group), m_shown->fontSize, false);
    }
    if (const PanelListGroup* dragged = byID.value(m_shown->draggedID)) {
        const QRectF frame(PanelGroupReorder::chipInset, m_liftedY, width, PanelGroupReorder::chipHeight);
        PanelGroupChip::paint(painter, frame, *dragged, appOf(*dragged), m_shown->fontSize, true);
    }
}

} // namespace quaymark
