#include "Support/Settings/SettingsDesignSlider.hpp"

#include "Support/Apps/AppNameTooltip.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace quaymark {

namespace {

class SliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(SettingsDesignSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    SettingsDesignSlider* slider() const { return static_cast<SettingsDesignSlider*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // One element: its drawn parts are not children.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return slider()->accessibilityLabel();
        if (t == QAccessible::Value)
            return slider()->accessibilityValueText();
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return slider()->value(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return slider()->model().upper; }
    QVariant minimumValue() const override { return slider()->model().lower; }
    QVariant minimumStepSize() const override { return slider()->model().step; }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override
    {
        if (name == increaseAction())
            slider()->accessibilityIncrement();
        else if (name == decreaseAction())
            slider()->accessibilityDecrement();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* sliderAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("quaymark::SettingsDesignSlider") && object && object->isWidgetType())
        return new SliderAccessible(static_cast<SettingsDesignSlider*>(object));
    return nullptr;
}

QColor sliderColorWithAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace

SettingsDesignSlider::SettingsDesignSlider(const Configuration& configuration, QWidget* parent)
    : QWidget(parent),
      m_model{configuration.lower, configuration.upper, configuration.step, configuration.defaultValue,
              configuration.thumbSize, configuration.defaultMarkerSize},
      m_accessibilityLabel(configuration.accessibilityLabel)
{
    static const bool installed = [] {
        QAccessible::installFactory(sliderAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFixedSize(150, 24);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    // The default marker's tip answers anywhere over the slider.
    quaymarkTip(this, [this] { return defaultTipText(); });
}

void SettingsDesignSlider::setValue(double value)
{
    if (m_value == value)
        return;
    m_value = value;
    update();
}

QString SettingsDesignSlider::accessibilityValueText() const
{
    return QuaymarkL10n::format("settings.value.pixels", "%d pixels", SettingsSliderModel::displayInteger(m_value));
}

QString SettingsDesignSlider::defaultTipText() const
{
    return QuaymarkL10n::format("settings.defaultValue", "Default: %d",
                                SettingsSliderModel::displayInteger(m_model.defaultValue));
}

void SettingsDesignSlider::accessibilityIncrement()
{
    if (isEnabled())
        write(m_model.incremented(m_value));
}

void SettingsDesignSlider::accessibilityDecrement()
{
    if (isEnabled())
        write(m_model.decremented(m_value));
}

void SettingsDesignSlider::write(double value)
{
    m_value = value;
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
    Q_EMIT valueEdited(value);
}

void SettingsDesignSlider::updateValue(double x)
{
    const auto next = m_model.valueAt(x, m_model.effectiveWidth(width()));
    if (!next)
        return;
    const double previous = m_value;
    write(*next);
    if (m_model.entersDefault(previous, *next))
        Q_EMIT defaultReached();
}

void SettingsDesignSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (isEnabled())
        updateValue(event->position().x());
    event->accept();
}

void SettingsDesignSlider::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && isEnabled())
        updateValue(event->position().x());
    event->accept();
}

void SettingsDesignSlider::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void SettingsDesignSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.42);
    p.setPen(Qt::NoPen);

    const double w = m_model.effectiveWidth(width());
    const double midY = height() / 2.0;
    const double thumb = m_model.thumbSize;
    const double thumbX = m_model.thumbCenterX(m_value, width());
    const double markerX = m_model.defaultMarkerCenterX(width());
    const QColor primary = QuaymarkSystemColors::label().resolve();
    const QColor accent = QuaymarkThemeColors::controlAccent().resolve();
    const QColor marker = QuaymarkThemeColors::sliderMarker().resolve();

    // Track and fill: 3-point capsules.
    p.setBrush(sliderColorWithAlpha(primary, 0.12));
    p.drawRoundedRect(QRectF(0, midY - 1.5, w, 3), 1.5, 1.5);
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(0, midY - 1.5, m_model.fillWidth(m_value, width()), 3), 1.5, 1.5);

    // Default marker with a 1-point inner accent border.
    const double markerSize = m_model.defaultMarkerSize;
    const QRectF markerRect(markerX - markerSize / 2, midY - markerSize / 2, markerSize, markerSize);
    p.setBrush(marker);
    p.drawEllipse(markerRect);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(sliderColorWithAlpha(accent, 0.78), 1));
    p.drawEllipse(markerRect.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(Qt::NoPen);

    // Thumb: white, soft shadow one point down, hairline inner border.
    const QRectF thumbRect(thumbX - thumb / 2, midY - thumb / 2, thumb, thumb);
    for (int i = 2; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, static_cast<int>(255 * 0.14 / (i + 1))));
        p.drawEllipse(thumbRect.translated(0, 1).adjusted(-i * 0.5, -i * 0.5, i * 0.5, i * 0.5));
    }
    p.setBrush(Qt::white);
    p.drawEllipse(thumbRect);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, static_cast<int>(255 * 0.10)), 0.6));
    p.drawEllipse(thumbRect.adjusted(0.3, 0.3, -0.3, -0.3));
    p.setPen(Qt::NoPen);

    if (m_model.isAtDefault(m_value)) {
        p.setBrush(sliderColorWithAlpha(accent, 0.82));
        p.drawEllipse(QRectF(thumbX - 2, midY - 2, 4, 4));
    }
}

} // namespace quaymark
