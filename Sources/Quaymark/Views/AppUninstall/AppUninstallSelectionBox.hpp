#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>

namespace quaymark {

// The uninstall window's text sizes (device-independent pixels) for the desktop's text styles.
namespace AppUninstallTextStyle {
inline constexpr double title2 = 17;
inline constexpr double title3 = 15;
inline constexpr double headline = 13;
inline constexpr double body = 13;
inline constexpr double callout = 12;
inline constexpr double caption = 10;
inline constexpr double caption2 = 10;
} // namespace AppUninstallTextStyle

// The check box look the list rows and the footer share: an 18 x 18 rounded square (radius 4),
// a white bold check mark at 13 points when selected.
class AppUninstallSelectionBox final : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 18;
    static constexpr double cornerRadius = 4;
    static constexpr double checkmarkPointSize = 13;

    struct Look {
        QColor background;
        QColor border;
    };
    // Selected: the accent, no border; otherwise the card background and strong border in the
    // dark appearance, the control background and a faint primary border in the light one.
    static Look look(bool isSelected, bool dark);
    // Paints the box with its top-left corner at `origin`.
    static void paint(QPainter& painter, const QPointF& origin, bool isSelected, bool dark);

    explicit AppUninstallSelectionBox(QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_isSelected; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isSelected = false;
};

// A row's check box: the box in a 24 x 24 frame, top-aligned; no keyboard focus; "Deselect" or
// "Select" as its tip. It holds no state: the row sets it and hears the click.
class AppUninstallSelectionButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int frameSide = 24;

    explicit AppUninstallSelectionButton(QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_isSelected; }
    QString tipText() const;
    QSize sizeHint() const override { return {frameSide, frameSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isSelected = false;
};

// The footer's select-all control: the box in a 24 x 24 frame and "All" in the body style,
// semibold, 10 apart; drawn at opacity 0.55 while disabled. "Deselect All" or "Select All".
class AppUninstallAllSelectionButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int spacing = 10;
    static constexpr double disabledOpacity = 0.55;

    explicit AppUninstallAllSelectionButton(QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_isSelected; }
    QString tipText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString label() const;
    bool m_isSelected = false;
};

} // namespace quaymark
