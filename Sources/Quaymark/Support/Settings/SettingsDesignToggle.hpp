#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace quaymark {

// The on/off switch of the settings kit: a 42 x 24 capsule track with a sliding knob.
//
// The owner holds the value: setOn() only redraws; toggled() reports a click, which flips the
// value (ignored while disabled). The knob slides over 0.14 s when interface motion allows it.
class SettingsDesignToggle final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsDesignToggle(const QString& accessibilityLabel, QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);

    // True while the permission guidance dims the surrounding settings: the track is drawn faint.
    void setPermissionFlowDimmed(bool dimmed);
    bool isPermissionFlowDimmed() const { return m_dimmed; }

    bool isHovered() const { return m_hovered; }
    // 1.02 while hovered and enabled.
    double scale() const;
    QColor trackColor() const;
    // "On" / "Off", and the tip offering the opposite action.
    QString accessibilityValueText() const;
    QString tipText() const;
    // The tip while on in place of "Turn Off", for a switch a click does not turn off.
    void setOnTip(const QString& tip);
    // 0 with the knob at the leading end, 1 at the trailing end (mid-way while sliding).
    double knobPosition() const { return m_knob; }

    QSize sizeHint() const override { return {42, 24}; }

Q_SIGNALS:
    void toggled(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    void flip();
    void moveKnob(bool animated);
    void refreshTexts();

    bool m_on = false;
    QString m_onTip;
    bool m_dimmed = false;
    bool m_hovered = false;
    double m_knob = 0;
    QVariantAnimation* m_animation = nullptr;
};

// A switch that turns a whole feature on or off, with "This feature is off" beside it while off.
class SettingsFeatureToggle final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsFeatureToggle(const QString& accessibilityLabel, QWidget* parent = nullptr);

    bool isOn() const;
    void setOn(bool on);
    SettingsDesignToggle* toggle() const { return m_toggle; }
    QLabel* caption() const { return m_caption; }

Q_SIGNALS:
    void toggled(bool on);

private:
    void refreshCaption();

    QLabel* m_caption;
    SettingsDesignToggle* m_toggle;
};

// The kit's ordinary (secondary) button: 13-point medium label on a faint rounded fill.
class SettingsDesignSecondaryButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsDesignSecondaryButton(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // What the style draws for the current state, as opacities of the primary label colour.
    struct Appearance {
        double labelAlpha;
        double fillAlpha;
        double borderAlpha;
        double opacity;
        bool operator==(const Appearance&) const = default;
    };
    Appearance appearance() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

} // namespace quaymark
