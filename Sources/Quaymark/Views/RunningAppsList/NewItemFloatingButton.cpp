#include "Views/RunningAppsList/NewItemFloatingButton.hpp"

#include "Foundation/Spring.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Apps/AppIconView.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkGlassEffectView.hpp"
#include "Support/Style/QuaymarkIcons.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/Panel/List/RunningAppsMetrics.hpp"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

constexpr double kNewItemClosedSide = NewItemFloatingButton::buttonSide + 2 * NewItemFloatingButton::padding;
constexpr double kNewItemFanIconFrame = 18;
constexpr double kNewItemFanIconScale = 1.22;
constexpr double kNewItemBadgeSide = 11;
constexpr double kNewItemBadgeOffset = 4;

void newItemPaintCircle(QPainter& painter, const QRectF& frame, const NewItemFloatingButton::CircleLook& look,
                        const QuaymarkColorEnvironment& environment)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (look.shadowOpacity > 0) {
        // A soft shadow 1 point down, fading out over its 4-point radius.
        constexpr int rings = 4;
        for (int ring = rings; ring >= 1; --ring) {
            QColor shadow(0, 0, 0);
            shadow.setAlphaF(look.shadowOpacity / rings);
            painter.setBrush(shadow);
            const double grow = ring;
            painter.drawEllipse(frame.translated(0, 1).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2));
        }
    }
    QPainterPath circle;
    circle.addEllipse(frame);
    PanelSurfaceBackground::paint(painter, circle, look.surfaceOpacity, environment);
    if (look.tintOpacity > 0) {
        QColor tint = QuaymarkThemeColors::primaryText().resolve();
        tint.setAlphaF(look.tintOpacity);
        painter.setBrush(tint);
        painter.drawEllipse(frame);
    }
    const double inset = look.borderWidth / 2;
    painter.setPen(QPen(QuaymarkThemeColors::playerBorder().resolve(), look.borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(frame.adjusted(inset, inset, -inset, -inset));
    painter.restore();
}

class NewItemMainButton final : public QAbstractButton {
public:
    NewItemMainButton(NewItemFloatingButton* owner, NewItemMenuState& menu)
        : QAbstractButton(owner)
        , m_owner(owner)
        , m_menu(menu)
    {
        setObjectName(QStringLiteral("newItemButton"));
        setFixedSize(int(NewItemFloatingButton::buttonSide), int(NewItemFloatingButton::buttonSide));
        setCursor(Qt::PointingHandCursor);
        updateLabel();
        connect(this, &QAbstractButton::clicked, this, [this] { m_menu.buttonClicked(); });
    }
    void updateLabel()
    {
        setAccessibleName(m_menu.isOpen() ? QuaymarkL10n::string(QStringLiteral("common.close"), QStringLiteral("Close"))
                                          : QuaymarkL10n::string(QStringLiteral("panelList.new"), QStringLiteral("New")));
        update();
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        m_hovered = true;
        update();
        m_menu.buttonHovered(true);
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        m_hovered = false;
        update();
        m_menu.buttonHovered(false);
        QAbstractButton::leaveEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool open = m_menu.isOpen();
        // While its fan is out the button keeps its resting face.
        const NewItemFloatingButton::CircleLook look = NewItemFloatingButton::floatingCircle(m_hovered, open, open);
        const QPixmap& circle = circlePicture(look);
        if (const auto exact = AppIconPainter::exactPixmapTarget(painter, QRectF(rect()), circle))
            painter.drawPixmap(*exact, circle);
        else
            newItemPaintCircle(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look,
                               QuaymarkColorEnvironment::current());
        QColor color;
        if (open) {
            color = QColor(255, 59, 48);
            color.setAlphaF(0.85);
        } else if (m_hovered) {
            color = QuaymarkThemeColors::primaryText().resolve();
            color.setAlphaF(0.72);
        } else {
            color = QuaymarkThemeColors::secondaryText().resolve();
            color.setAlphaF(0.65);
        }
        const QPixmap& plus = plusIcon(color);
        const QSizeF size = QSizeF(plus.size()) / plus.devicePixelRatio();
        painter.translate(width() / 2.0, height() / 2.0);
        painter.rotate(45 * std::clamp(m_owner->openProgress(), 0.0, 1.0));
        painter.drawPixmap(QPointF(-size.width() / 2, -size.height() / 2), plus);
    }

private:
    // The circle in this look, size, pixel ratio and colour scheme, drawn again only when one
    // changes: a paint then copies it (an antialiased fill this size hands its rows to Qt's paint
    // threads, which the hidden panel's keep-warm render would start anew each time).
    const QPixmap& circlePicture(const NewItemFloatingButton::CircleLook& look)
    {
        const CircleKey key{look, size(), devicePixelRatioF(), QuaymarkColorEnvironment::current()};
        if (m_circle.isNull() || !(m_circleKey == key)) {
            QPixmap picture(QSize(int(std::ceil(width() * key.ratio)), int(std::ceil(height() * key.ratio))));
            picture.setDevicePixelRatio(key.ratio);
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            newItemPaintCircle(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look, key.colours);
            painter.end();
            m_circle = picture;
            m_circleKey = key;
        }
        return m_circle;
    }

    struct CircleKey {
        NewItemFloatingButton::CircleLook look;
        QSize size;
        qreal ratio = 0;
        QuaymarkColorEnvironment colours;
        bool operator==(const CircleKey&) const = default;
    };

    // The plus in this colour at the window's pixel ratio, made again only when either changes.
    const QPixmap& plusIcon(const QColor& color)
    {
        const qreal ratio = devicePixelRatioF();
        if (m_plus.isNull() || m_plusColor != color || m_plusRatio != ratio) {
            m_plus = QuaymarkIcons::catalogue().pixmap(QStringLiteral("plus"), 19, color, ratio);
            m_plusColor = color;
            m_plusRatio = ratio;
        }
        return m_plus;
    }

    NewItemFloatingButton* m_owner;
    NewItemMenuState& m_menu;
    bool m_hovered = false;
    QPixmap m_plus;
    QColor m_plusColor;
    qreal m_plusRatio = 0;
    QPixmap m_circle;
    CircleKey m_circleKey;
};

class NewItemFanItem final : public QAbstractButton {
public:
    NewItemFanItem(NewItemFloatingButton* owner, NewItemMenuState& menu, const NewItemChoice& choice)
        : QAbstractButton(owner)
        , m_owner(owner)
        , m_menu(menu)
        , m_choice(choice)
    {
        setObjectName(QStringLiteral("newItemChoice"));
        setProperty("choiceID", choice.id);
        setFixedSize(int(NewItemFloatingButton::buttonSide), int(NewItemFloatingButton::buttonSide));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(choice.title);
        quaymarkTip(this, choice.title);
        m_icon = RunningAppsMetrics::iconPixmap(choice.app, kNewItemFanIconFrame * kNewItemFanIconScale, 2);
        connect(this, &QAbstractButton::clicked, this, [this] {
            // The fan and this item go with the click; the choice is kept for it.
            const NewItemChoice choice = m_choice;
            m_menu.choiceClicked(choice);
        });
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        m_hovered = true;
        update();
        m_menu.hoverChanged(true);
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        m_hovered = false;
        update();
        m_menu.hoverChanged(false);
        QAbstractButton::leaveEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        // Items grow from a tenth of their size about their centre as they fade in.
        const double progress = std::clamp(m_owner->openProgress(), 0.0, 1.0);
        const double scale = 0.1 + 0.9 * progress;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(progress);
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(scale, scale);
        painter.translate(-width() / 2.0, -height() / 2.0);
        newItemPaintCircle(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                           NewItemFloatingButton::floatingCircle(m_hovered, false, m_menu.isOpen()),
                           QuaymarkColorEnvironment::current());
        const QRectF iconFrame((width() - kNewItemFanIconFrame) / 2, (height() - kNewItemFanIconFrame) / 2,
                               kNewItemFanIconFrame, kNewItemFanIconFrame);
        AppIconPainter::paintIcon(painter, iconFrame, m_icon, kNewItemFanIconScale);
        if (m_choice.isPrivate) {
            // At the icon's bottom-trailing corner, moved 4 points right and down.
            const QRectF badge(iconFrame.right() - kNewItemBadgeSide + kNewItemBadgeOffset,
                               iconFrame.bottom() - kNewItemBadgeSide + kNewItemBadgeOffset, kNewItemBadgeSide, kNewItemBadgeSide);
            painter.setPen(QPen(QColor(255, 255, 255), 1));
            painter.setBrush(QColor(40, 40, 48));
            painter.drawEllipse(badge);
            const QPixmap mask = QuaymarkIcons::catalogue().pixmap(QStringLiteral("eye-off"), 7, QColor(255, 255, 255),
                                                                   devicePixelRatioF());
            const QSizeF size = QSizeF(mask.size()) / mask.devicePixelRatio();
            painter.drawPixmap(QPointF(badge.center().x() - size.width() / 2, badge.center().y() - size.height() / 2), mask);
        }
    }

private:
    NewItemFloatingButton* m_owner;
    NewItemMenuState& m_menu;
    NewItemChoice m_choice;
    std::optional<QPixmap> m_icon;
    bool m_hovered = false;
};

} // namespace

NewItemFloatingButton::NewItemFloatingButton(Scheduler& scheduler, NewItemMenuState::ChoicesProvider choices,
                                             QWidget* parent)
    : QWidget(parent)
    , m_menu(scheduler, choices)
    , m_provider(std::move(choices))
    , m_animator(scheduler, [] { return QuaymarkMotion::panelAnimationEnabled() && !QuaymarkMotion::reduceMotion(); })
{
    setObjectName(QStringLiteral("newItemFloatingButton"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_button = new NewItemMainButton(this, m_menu);
    setFixedSize(int(kNewItemClosedSide), int(kNewItemClosedSide));
    m_button->move(int(padding), int(padding));
    connect(&m_menu, &NewItemMenuState::openChanged, this, &NewItemFloatingButton::openChanged);
}

NewItemFloatingButton::CircleLook NewItemFloatingButton::floatingCircle(bool isHovering, bool keepsRestingBackground,
                                                                     bool isMenuOpen)
{
    const bool raised = isMenuOpen && !keepsRestingBackground;
    CircleLook look;
    look.surfaceOpacity = raised ? 0.9 : 0.62;
    look.tintOpacity = isHovering && !keepsRestingBackground ? 0.06 : 0;
    look.shadowOpacity = raised ? 0.14 : 0;
    return look;
}

QList<QAbstractButton*> NewItemFloatingButton::fanItems() const
{
    return m_items;
}

QAbstractButton* NewItemFloatingButton::fanItem(const QString& choiceID) const
{
    for (QAbstractButton* item : m_items)
        if (item->property("choiceID").toString() == choiceID)
            return item;
    return nullptr;
}

QPointF NewItemFloatingButton::buttonCentre() const
{
    return QPointF(width() - padding - buttonSide / 2, height() - padding - buttonSide / 2);
}

void NewItemFloatingButton::anchorTo(QWidget* anchor)
{
    if (m_anchor)
        m_anchor->removeEventFilter(this);
    m_anchor = anchor;
    if (m_anchor)
        m_anchor->installEventFilter(this);
    place();
}

void NewItemFloatingButton::place()
{
    if (!m_anchor)
        return;
    const QRect area = m_anchor->geometry();
    move(area.right() + 1 - trailingInset - width(), area.bottom() + 1 - bottomInset - height());
    raise();
}

bool NewItemFloatingButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_anchor && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        place();
    return QWidget::eventFilter(watched, event);
}

void NewItemFloatingButton::enterEvent(QEnterEvent* event)
{
    // The circle around the open fan is a part of its own.
    if (m_menu.isOpen() && !m_circleHovered) {
        m_circleHovered = true;
        m_menu.hoverChanged(true);
    }
    QWidget::enterEvent(event);
}

void NewItemFloatingButton::leaveEvent(QEvent* event)
{
    if (m_circleHovered) {
        m_circleHovered = false;
        m_menu.hoverChanged(false);
    }
    QWidget::leaveEvent(event);
}

void NewItemFloatingButton::buildFan()
{
    clearFan();
    m_choices = m_provider ? m_provider() : QList<NewItemChoice>();
    m_offsets = NewItemChoices::fanOffsets(int(m_choices.size()));
    m_radius = NewItemChoices::fanRadius(int(std::max<qsizetype>(1, m_choices.size())));
    // Many choices make an arc wider than the list beside the button: it is drawn in closer so that
    // every choice stays on the list, where it can be seen and clicked.
    if (m_anchor) {
        const QSize area = m_anchor->size();
        const double room = std::min(area.width() - trailingInset, area.height() - bottomInset) - padding - buttonSide - fanEdgeMargin;
        const double radius = std::clamp(room, NewItemChoices::fanMinimumRadius, m_radius);
        for (QPointF& offset : m_offsets)
            offset *= radius / m_radius;
        m_radius = radius;
    }
    const double circle = m_radius + hoverCircleOutset;
    const int side = int(std::ceil(circle + padding + buttonSide / 2));
    setFixedSize(side, side);
    const QPointF centre = buttonCentre();
    m_button->move(int(std::lround(centre.x() - buttonSide / 2)), int(std::lround(centre.y() - buttonSide / 2)));
    const qsizetype count = m_choices.size();
    for (qsizetype i = 0; i < count; ++i) {
        // The first choice sits straight left of the button, the last straight above it.
        const QPointF at = centre + m_offsets.at(count - 1 - i);
        auto* item = new NewItemFanItem(this, m_menu, m_choices.at(i));
        item->move(int(std::lround(at.x() - buttonSide / 2)), int(std::lround(at.y() - buttonSide / 2)));
        item->show();
        m_items.append(item);
    }
    QRegion shape(QRect(int(std::lround(centre.x() - circle)), int(std::lround(centre.y() - circle)),
                        int(std::lround(2 * circle)), int(std::lround(2 * circle))),
                  QRegion::Ellipse);
    setMask(shape.united(m_button->geometry()));
    place();
}

void NewItemFloatingButton::clearFan()
{
    for (QAbstractButton* item : std::as_const(m_items)) {
        item->hide();
        item->deleteLater();
    }
    m_items.clear();
    m_choices.clear();
    m_offsets.clear();
}

void NewItemFloatingButton::applyProgress(double progress)
{
    m_progress = progress;
    m_button->update();
    for (QAbstractButton* item : std::as_const(m_items))
        item->update();
}

void NewItemFloatingButton::openChanged(bool open)
{
    static_cast<NewItemMainButton*>(m_button)->updateLabel();
    if (open) {
        buildFan();
        // The circle comes under a pointer already on the button: it is hovered from now, so the
        // way from the button to a choice across it keeps the fan.
        if (!m_circleHovered && underMouse()) {
            m_circleHovered = true;
            m_menu.hoverChanged(true);
        }
        m_animator.animate(1, AnimationTiming::spring(Spring::withResponse(0.25, 0.85)),
                           [this](double value) { applyProgress(value); });
        return;
    }
    m_circleHovered = false;
    m_animator.animate(0, AnimationTiming::curve(0.15, TimingCurve::easeOut()), [this](double value) { applyProgress(value); },
                       [this](Animator::Generation generation) {
                           if (generation != m_animator.generation() || m_menu.isOpen())
                               return;
                           clearFan();
                           clearMask();
                           setFixedSize(int(kNewItemClosedSide), int(kNewItemClosedSide));
                           m_button->move(int(padding), int(padding));
                           place();
                       });
}

} // namespace quaymark
