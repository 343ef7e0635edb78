#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quaymark {

// Shared geometry of the cards that stand in for preview cards: a 240 x 150 tile at the leading
// edge of a row as wide as its container.
namespace PreviewFallbackCardMetrics {
inline constexpr double tileWidth = 240;
inline constexpr double tileHeight = 150;
inline constexpr double cornerRadius = 10;
inline constexpr double rowInset = 8;
inline constexpr double itemSpacing = 7;
inline constexpr double iconBox = 16;
inline constexpr double emptyIconBox = 56;
}

// A quiet tile: a small icon (the closed eye when none is named) and a wrapping line of text.
class PreviewPlaceholderCard : public QWidget {
    Q_OBJECT
public:
    PreviewPlaceholderCard(QString title, std::optional<QString> systemImage, double panelFontSize,
                           QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const std::optional<QString>& systemImage() const { return m_systemImage; }
    // The panel font size less one, never below 9.
    static double textFontSize(double panelFontSize);
    // The widest the text may get: the tile less both insets, the icon box and the spacing.
    static double textWidthLimit();
    QRectF tileRect() const;
    // Where the text is drawn, in widget coordinates.
    QRectF textRect() const;
    // The icon drawn in the 16 x 16 box; a null image leaves the box blank.
    QImage iconImage() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;

    QString m_title;
    std::optional<QString> m_systemImage;
    double m_panelFontSize = 14;
};

// The placeholder tile as a button that invites granting a missing permission; a press anywhere
// in its full-width row runs the action.
class PermissionPreviewCard : public QWidget {
    Q_OBJECT
public:
    PermissionPreviewCard(QString title, double panelFontSize, std::function<void()> action, QWidget* parent = nullptr);

    PreviewPlaceholderCard* label() const { return m_label; }
    QSize sizeHint() const override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PreviewPlaceholderCard* m_label = nullptr;
    std::function<void()> m_action;
};

// A large icon on a tile, shown when an application has no window to preview; a press inside the
// tile runs the action. Hovering brightens the icon and the fill at once.
class PreviewEmptyIconCard : public QWidget {
    Q_OBJECT
public:
    PreviewEmptyIconCard(std::optional<QIcon> icon, QString fallbackSystemImage, std::function<void()> action,
                         QWidget* parent = nullptr);

    bool isHovered() const { return m_hovered; }
    QRectF tileRect() const;
    double iconOpacity() const { return m_hovered ? 1.0 : 0.6; }
    double fillOpacity() const { return m_hovered ? 0.08 : 0.05; }
    bool showsFallbackImage() const { return !m_icon || m_icon->isNull(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool tileContains(QPointF point) const;
    void setHovered(bool hovered);

    std::optional<QIcon> m_icon;
    QString m_fallbackSystemImage;
    std::function<void()> m_action;
    bool m_hovered = false;
};

} // namespace quaymark
