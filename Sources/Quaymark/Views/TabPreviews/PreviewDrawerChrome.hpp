#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quaymark {

class FadingSingleLineTitle;

// A line icon of the icon set tinted in `color`, or a transparent square of that size when the set
// has no such name (the layout never changes).
QPixmap previewIconOrBlank(const QString& name, double pointSize, const QColor& color, qreal devicePixelRatio = 1.0);

// The small views around a preview drawer's cards: its title, a card's caption, a card's
// circular window controls and the header's ellipsis button. Sizes in points.

// Icon and name at the left of a drawer's title bar: a 20-point icon (corners rounded by 4.4 when
// `clipsIcon`), 8 points, then the name in a semibold font of the panel size (at least 10), on one
// line, cut at its end when it does not fit.
class PreviewDrawerTitle final : public QWidget {
    Q_OBJECT
public:
    static constexpr double iconSide = 20;
    static constexpr double spacing = 8;
    static constexpr double clippedIconRadius = 4.4;

    explicit PreviewDrawerTitle(QWidget* parent = nullptr);

    void setContent(std::optional<QIcon> icon, QString title, bool clipsIcon, double panelFontSize);
    static double fontSize(double panelFontSize) { return std::max(panelFontSize, 10.0); }

    const QString& title() const { return m_title; }
    bool hasIcon() const { return m_icon.has_value() && !m_icon->isNull(); }
    bool clipsIcon() const { return m_clipsIcon; }
    QFont textFont() const;
    // Where the text starts, in the view's coordinates.
    double textLeft() const { return hasIcon() ? iconSide + spacing : 0; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QIcon> m_icon;
    QString m_title;
    bool m_clipsIcon = false;
    double m_panelFontSize = 14;
};

// The one-line caption under a preview card: exactly `width` x 24, the title (medium, the panel
// size less 1, at least 9) fading out at its end in a box of max(width - 4, 0) inset 2 at both sides.
class PreviewCardCaption final : public QWidget {
    Q_OBJECT
public:
    static constexpr double captionHeight = 24;
    static constexpr double textHeight = 20;
    static constexpr double sideInset = 2;

    PreviewCardCaption(QString title, double width, double panelFontSize, QWidget* parent = nullptr);

    void setContent(const QString& title, double width, double panelFontSize);
    static double fontSize(double panelFontSize) { return std::max(panelFontSize - 1, 9.0); }
    QString title() const;
    // The text's box in the caption's coordinates.
    QRectF textBox() const;
    FadingSingleLineTitle* text() const { return m_text; }

private:
    FadingSingleLineTitle* m_text = nullptr;
    double m_width = 0;
};

// One circular coloured control of a card's corner.
struct PreviewTrafficLight {
    QColor color;
    QString symbol;
    QString help;
    bool isEnabled = true;
    std::function<void()> action;

    static QColor red() { return QColor::fromRgbF(1.0f, 0.373f, 0.341f); }
    static QColor yellow() { return QColor::fromRgbF(0.996f, 0.737f, 0.18f); }
    static QColor green() { return QColor::fromRgbF(0.157f, 0.784f, 0.251f); }
};

// The drawn control of one light: a 14-point circle, its symbol while enabled, grey without symbol
// and not pressable while disabled. Never takes keyboard focus.
class PreviewTrafficLightButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double side = 14;
    static constexpr double symbolSize = 7.5;

    PreviewTrafficLightButton(PreviewTrafficLight light, QWidget* parent = nullptr);

    const PreviewTrafficLight& light() const { return m_light; }
    // Takes another light in place (its colour, symbol, help, state and action).
    void setLight(PreviewTrafficLight light);
    // The circle's fill: the light's colour while enabled, the system grey at 55 % otherwise.
    QColor fillColor() const;
    bool showsSymbol() const { return m_light.isEnabled; }

    QSize sizeHint() const override { return QSize(int(side), int(side)); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    PreviewTrafficLight m_light;
};

// A row of traffic lights, 9 points apart, inset 6 on every side.
class PreviewTrafficLights final : public QWidget {
    Q_OBJECT
public:
    static constexpr double inset = 6;
    static constexpr double spacing = 9;

    explicit PreviewTrafficLights(QList<PreviewTrafficLight> lights, QWidget* parent = nullptr);

    QList<PreviewTrafficLightButton*> buttons() const { return m_buttons; }
    // Gives the row other lights, keeping the buttons it has (one may be under the pointer,
    // handling its click); buttons beyond the new count go later.
    void setLights(QList<PreviewTrafficLight> lights);
    static QSize rowSize(int count);
    QSize sizeHint() const override { return rowSize(int(m_buttons.size())); }

private:
    QList<PreviewTrafficLightButton*> m_buttons;
};

// A short note over a drawer or a card, such as an action that did not happen: a rounded bubble,
// its text medium and centred, 12 points, smaller down to 9 while it does not fit `textWidth` on
// `maximumLines` lines, then cut at its end. Takes no clicks; hidden until shown.
class PreviewFeedbackBubble final : public QWidget {
    Q_OBJECT
public:
    static constexpr double defaultTextWidth = 110;
    static constexpr double horizontalInset = 10;
    static constexpr double verticalInset = 6;

    explicit PreviewFeedbackBubble(double textWidth = defaultTextWidth, int maximumLines = 1, QWidget* parent = nullptr);
    void setText(const QString& text);
    void setTextWidth(double width);
    const QString& text() const { return m_text; }
    double textWidth() const { return m_textWidth; }
    // The font the text is drawn in, and its lines as drawn (the last cut when the rest does not fit).
    QFont fittedFont() const;
    QStringList shownLines() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    double m_textWidth = defaultTextWidth;
    int m_maximumLines = 1;
};

// The ellipsis at the right of the title bar: opens the caller's menu, or the application's own
// context menu, 4 points below its bottom-left corner on a press of either mouse button, and
// reports the menu opening (before it shows) and closing (after it went). The ellipsis takes the
// accent colour while hovered or while the menu is open; the pointer hovers it only inside the
// circle inscribed in its square, while a press anywhere in the square opens the menu.
class PreviewHeaderMoreButton final : public QWidget, public WindowPreviewAppMenuAnchor {
    Q_OBJECT
public:
    static constexpr double side = 17;
    static constexpr double iconSize = 16;
    static constexpr double menuGap = 4;

    // The application's standard menu (the one of its tile); may return none.
    using StandardMenu = std::function<QMenu*(const RunningAppInfo&)>;
    // The caller's own menu; none or returning none: the standard menu.
    using MenuProvider = std::function<QMenu*()>;

    PreviewHeaderMoreButton(RunningAppInfo app, StandardMenu standardMenu, MenuProvider menuProvider,
                            std::function<void(bool)> onMenuOpenChange, QWidget* parent = nullptr);
    ~PreviewHeaderMoreButton() override;

    void setApp(RunningAppInfo app) { m_app = std::move(app); }
    void setMenuProvider(MenuProvider provider) { m_menuProvider = std::move(provider); }
    const RunningAppInfo& app() const { return m_app; }
    bool isMenuOpen() const { return m_isMenuOpen; }
    // A menu the button's hit area opened for it shows (true) or went: the accent colour follows
    // and the owner hears it as of the button's own menu.
    void reportMenuOpen(bool open)
    {
        if (open == m_isMenuOpen)
            return;
        m_isMenuOpen = open;
        update();
        if (m_onMenuOpenChange)
            m_onMenuOpenChange(open);
    }
    bool isHovered() const { return m_isHovered; }
    QColor iconColor() const;
    // The menu on screen, while it is.
    QMenu* openMenu() const { return m_menu; }
    // Builds and opens the menu at a point of `from` (none: below the button).
    void present(QWidget* from = nullptr, std::optional<QPointF> at = std::nullopt);

    bool isInVisibleWindow() const override;
    void presentMenu(QWidget* from, const QPointF& at, bool reportsButtonState) override;

    QSize sizeHint() const override { return QSize(int(side), int(side)); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void menuClosed();
    void setHovered(bool hovered);
    static bool inCircle(const QPointF& point);

    RunningAppInfo m_app;
    StandardMenu m_standardMenu;
    MenuProvider m_menuProvider;
    std::function<void(bool)> m_onMenuOpenChange;
    QPointer<QMenu> m_menu;
    bool m_isMenuOpen = false;
    bool m_isHovered = false;
};

} // namespace quaymark
