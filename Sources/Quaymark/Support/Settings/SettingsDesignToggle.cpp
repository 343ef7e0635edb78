#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"

#include "Support/Style/QuaymarkFont.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

namespace quaymark {

namespace {

QColor toggleColorWithAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

class ToggleAccessible final : public QAccessibleWidget {
public:
    explicit ToggleAccessible(SettingsDesignToggle* toggle) : QAccessibleWidget(toggle, QAccessible::CheckBox)
    {
        addControllingSignal(QStringLiteral("toggled(bool)"));
    }
    SettingsDesignToggle* toggle() const { return static_cast<SettingsDesignToggle*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return toggle()->accessibilityValueText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = toggle()->isOn();
        return s;
    }
};

QAccessibleInterface* toggleAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("quaymark::SettingsDesignToggle") && object && object->isWidgetType())
        return new ToggleAccessible(static_cast<SettingsDesignToggle*>(object));
    return nullptr;
}

} // namespace

SettingsDesignToggle::SettingsDesignToggle(const QString& accessibilityLabel, QWidget* parent)
    : QAbstractButton(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(toggleAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFixedSize(42, 24);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setAccessibleName(accessibilityLabel);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(QuaymarkMotion::kSmallAnimationMilliseconds);
    m_animation->setEasingCurve(QuaymarkMotion::smallAnimationCurve());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_knob = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, &SettingsDesignToggle::flip);
    quaymarkTip(this, [this] { return tipText(); });
    refreshTexts();
}

void SettingsDesignToggle::setOn(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    moveKnob(false);
    refreshTexts();
}

void SettingsDesignToggle::setPermissionFlowDimmed(bool dimmed)
{
    if (m_dimmed == dimmed)
        return;
    m_dimmed = dimmed;
    update();
}

double SettingsDesignToggle::scale() const
{
    return m_hovered && isEnabled() ? 1.02 : 1.0;
}

QColor SettingsDesignToggle::trackColor() const
{
    if (m_dimmed)
        return QuaymarkSystemColors::label().opacity(0.10).resolve();
    if (m_on)
        return QuaymarkThemeColors::controlAccent().resolve();
    return QuaymarkSystemColors::label().opacity(0.28).resolve();
}

QString SettingsDesignToggle::accessibilityValueText() const
{
    return m_on ? QuaymarkL10n::string("common.enabled", "On") : QuaymarkL10n::string("common.disabled", "Off");
}

QString SettingsDesignToggle::tipText() const
{
    if (m_on && !m_onTip.isEmpty())
        return m_onTip;
    return m_on ? QuaymarkL10n::string("common.turnOff", "Turn Off") : QuaymarkL10n::string("common.turnOn", "Turn On");
}

void SettingsDesignToggle::setOnTip(const QString& tip)
{
    m_onTip = tip;
    refreshTexts();
}

void SettingsDesignToggle::flip()
{
    if (!isEnabled())
        return;
    m_on = !m_on;
    // Asked at every click, so a changed motion setting applies to the next one.
    moveKnob(QuaymarkMotion::smallAnimationsAllowed());
    refreshTexts();
    Q_EMIT toggled(m_on);
}

void SettingsDesignToggle::moveKnob(bool animated)
{
    const double target = m_on ? 1.0 : 0.0;
    m_animation->stop();
    if (animated) {
        m_animation->setStartValue(m_knob);
        m_animation->setEndValue(target);
        m_animation->start();
    } else {
        m_knob = target;
        update();
    }
}

void SettingsDesignToggle::refreshTexts()
{
    setAccessibleDescription(tipText());
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

void SettingsDesignToggle::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SettingsDesignToggle::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SettingsDesignToggle::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
    QAbstractButton::changeEvent(event);
}

void SettingsDesignToggle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.42);
    const QRectF bounds = rect();
    const double s = scale();
    p.translate(bounds.center());
    p.scale(s, s);
    p.translate(-bounds.center());

    // Track: a capsule that fills the frame.
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor());
    p.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);

    // Knob: 20 points across, 2 points from the track's end.
    const double inset = 2;
    const double diameter = bounds.height() - 2 * inset;
    const double travel = bounds.width() - diameter - 2 * inset;
    const QRectF knob(inset + travel * m_knob, inset, diameter, diameter);
    p.setBrush(QColor(0, 0, 0, static_cast<int>(255 * 0.16 / 2)));
    p.drawEllipse(knob.translated(0, 0.5).adjusted(-0.75, -0.75, 0.75, 0.75));
    p.setBrush(QColor(0, 0, 0, static_cast<int>(255 * 0.16 / 2)));
    p.drawEllipse(knob.translated(0, 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(knob);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, static_cast<int>(255 * 0.08)), 0.5));
    p.drawEllipse(knob.adjusted(0.25, 0.25, -0.25, -0.25));
}

SettingsFeatureToggle::SettingsFeatureToggle(const QString& accessibilityLabel, QWidget* parent)
    : QWidget(parent),
      m_caption(new QLabel(QuaymarkL10n::string("settings.feature.disabled", "This feature is off"), this)),
      m_toggle(new SettingsDesignToggle(accessibilityLabel, this))
{
    m_caption->setFont(QuaymarkFont::system(13, QFont::Medium));
    QuaymarkThemeBinding::setColor(m_caption, QPalette::WindowText, QuaymarkSystemColors::secondaryLabel());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_caption, 0, Qt::AlignVCenter);
    layout->addWidget(m_toggle, 0, Qt::AlignVCenter);
    connect(m_toggle, &SettingsDesignToggle::toggled, this, [this](bool on) {
        refreshCaption();
        Q_EMIT toggled(on);
    });
    refreshCaption();
}

bool SettingsFeatureToggle::isOn() const
{
    return m_toggle->isOn();
}

void SettingsFeatureToggle::setOn(bool on)
{
    m_toggle->setOn(on);
    refreshCaption();
}

void SettingsFeatureToggle::refreshCaption()
{
    m_caption->setVisible(!m_toggle->isOn());
}

SettingsDesignSecondaryButton::SettingsDesignSecondaryButton(const QString& title, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(title);
    setFont(QuaymarkFont::system(13, QFont::Medium));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingsDesignSecondaryButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    return {textWidth + 20, std::max(27, metrics.height())};
}

SettingsDesignSecondaryButton::Appearance SettingsDesignSecondaryButton::appearance() const
{
    const bool enabled = isEnabled();
    return Appearance{
        .labelAlpha = enabled ? 0.88 : 0.42,
        .fillAlpha = isDown() ? 0.08 : 0.025,
        .borderAlpha = enabled ? 0.15 : 0.07,
        .opacity = enabled ? 1.0 : 0.72,
    };
}

void SettingsDesignSecondaryButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void SettingsDesignSecondaryButton::paintEvent(QPaintEvent*)
{
    const Appearance look = appearance();
    const QColor primary = QuaymarkSystemColors::label().resolve();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(look.opacity);
    const QRectF bounds = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(toggleColorWithAlpha(primary, look.fillAlpha));
    p.drawRoundedRect(bounds, 7, 7);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(toggleColorWithAlpha(primary, look.borderAlpha), 0.75));
    p.drawRoundedRect(bounds.adjusted(0.375, 0.375, -0.375, -0.375), 6.6, 6.6);
    p.setPen(toggleColorWithAlpha(primary, look.labelAlpha));
    p.setFont(font());
    p.drawText(bounds.adjusted(10, 0, -10, 0), Qt::AlignCenter, text());
}

} // namespace quaymark
