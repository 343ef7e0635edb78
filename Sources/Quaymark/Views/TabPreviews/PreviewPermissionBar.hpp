#pragma once

#include <QAbstractButton>

#include <functional>

namespace quaymark {

// A full-width 28-point bar asking for what previews need: the closed-eye glyph and a one-line
// title, centred; the whole bar is the click target and never takes keyboard focus. The text
// turns from secondary to primary and the fill from 5 % to 8 % while the pointer is over it.
class PreviewPermissionBar : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double barHeight = 28;
    static constexpr double cornerRadius = 10;
    static constexpr double glyphSide = 14;
    static constexpr double spacing = 6;

    PreviewPermissionBar(QString title, double panelFontSize, std::function<void()> action, QWidget* parent = nullptr);

    void setContent(const QString& title, double panelFontSize);
    double panelFontSize() const { return m_panelFontSize; }
    bool isHovered() const { return m_hovered; }
    // The title's font: medium, the panel size less 1, at least 9.
    QFont titleFont() const;
    static double titleFontSize(double panelFontSize) { return std::max(panelFontSize - 1, 9.0); }
    QColor inkColor() const;
    double fillOpacity() const { return m_hovered ? 0.08 : 0.05; }
    // Where the title is drawn, in the bar's coordinates, and the text as drawn (cut to fit).
    QRectF titleRect() const;
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void setAction(std::function<void()> action) { m_action = std::move(action); }

private:
    double m_panelFontSize = 14;
    bool m_hovered = false;
    std::function<void()> m_action;
};

} // namespace quaymark
