#pragma once

#include "Support/Settings/SettingsSliderModel.hpp"

#include <QWidget>

namespace quaymark {

// The slider of the settings kit: a thin track with an accent fill up to a white thumb, a marker
// at the setting's default, snapping to the step. 150 x 24 points; it draws no text.
//
// The owner holds the value: setValue() only redraws; valueEdited() reports every write by a drag
// or an accessibility action (a drag writes on every move, even an unchanged value).
class SettingsDesignSlider final : public QWidget {
    Q_OBJECT
public:
    struct Configuration {
        double lower = 0;
        double upper = 1;
        double step = 1;
        double defaultValue = 0;
        QString accessibilityLabel;
        double thumbSize = 15;
        double defaultMarkerSize = 5;
    };

    explicit SettingsDesignSlider(const Configuration& configuration, QWidget* parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    const SettingsSliderModel& model() const { return m_model; }
    QString accessibilityLabel() const { return m_accessibilityLabel; }

    // "%d pixels" of the current value, read out by assistive technologies.
    QString accessibilityValueText() const;
    // "Default: %d", the tip over the whole slider.
    QString defaultTipText() const;
    // One step up or down, bounded by the range; nothing while the slider is disabled.
    void accessibilityIncrement();
    void accessibilityDecrement();

    QSize sizeHint() const override { return {150, 24}; }

Q_SIGNALS:
    void valueEdited(double value);
    // The value was dragged onto the default from outside it: the haptic alignment tick.
    void defaultReached();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateValue(double x);
    void write(double value);

    SettingsSliderModel m_model;
    QString m_accessibilityLabel;
    double m_value = 0;
};

} // namespace quaymark
