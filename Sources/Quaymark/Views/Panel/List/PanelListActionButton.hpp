#pragma once

#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace quaymark {

// The look of a small action button of the list: the label in `color`, or `hoverColor` while the
// pointer is over an enabled button; with `showsHoverChrome` also a faint circle behind it and a
// slight enlargement. A disabled button never looks hovered, and pressing changes nothing.
struct PanelListActionButtonStyle {
    double size = 20;
    QuaymarkThemeColor color = QuaymarkThemeColors::panelSecondaryText();
    QuaymarkThemeColor hoverColor = QuaymarkThemeColors::controlAccent();
    bool showsHoverChrome = true;

    static constexpr double hotScale = 1.14;
    static constexpr double hotHighlightOpacity = 0.08;
    static constexpr int animationMilliseconds = 140;

    struct Look {
        bool hot = false;
        double scale = 1;
        double highlightOpacity = 0;
        bool animates = false; // changes of `hot` ease out over animationMilliseconds

        bool operator==(const Look&) const = default;
    };
    // `motionAllowed`: panel animation on and reduced motion off; `iconDragging`: an icon drag runs.
    Look look(bool hovering, bool enabled, bool motionAllowed, bool iconDragging) const;
};

// A row that knows whether the pointer is over it: on every change it sets the flag, then tells
// `onHover` (when set) and emits hoverChanged. A menu holds the pointer while it is open, so the
// row hears no leave then: when the last menu closed with the pointer elsewhere, the row leaves.
class LocalHoverRow : public QWidget {
    Q_OBJECT
public:
    explicit LocalHoverRow(QWidget* parent = nullptr);

    bool isHovering() const { return m_hovering; }
    std::function<void(bool)> onHover;

Q_SIGNALS:
    void hoverChanged(bool hovering);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovering(bool hovering);
    void leaveIfPointerElsewhere();
    bool m_hovering = false;
};

// A button drawn with PanelListActionButtonStyle around a template icon, centred in its frame.
class PanelListActionButton : public QAbstractButton {
    Q_OBJECT
public:
    PanelListActionButton(QString iconName, double iconPointSize, PanelListActionButtonStyle style,
                          QWidget* parent = nullptr);
    // A template image instead of a named icon, drawn iconPointSize square in the button's colour.
    void setIconImage(const QImage& templateImage);

    const PanelListActionButtonStyle& style() const { return m_style; }
    bool isHovering() const { return m_hovering; }
    // The look for the current hover, enabled state and motion setting.
    PanelListActionButtonStyle::Look currentLook() const;
    // How far the drawing is on its way to the hot look (0 rest, 1 hot).
    double hotProgress() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void lookChanged();

    QString m_iconName;
    QImage m_iconImage;
    double m_iconPointSize = 15;
    PanelListActionButtonStyle m_style;
    bool m_hovering = false;
    bool m_drawnHot = false;
    PanelListActionButtonStyle::Look m_drawnLook;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace quaymark
