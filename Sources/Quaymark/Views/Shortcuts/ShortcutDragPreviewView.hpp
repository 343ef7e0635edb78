#pragma once

#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>

namespace quaymark {

// What a dragged shortcut's image shows: its icon and, optionally, its title, laid out like the
// tile.
struct ShortcutDragPreview {
    QString title;
    std::optional<QPixmap> image;     // when present, the icon
    std::optional<QString> symbolName; // line icon without an image or default title; none or empty: "app.dashed"
    double iconSize = 28;
    double itemHeight = 28;
    bool showsTitle = false;
    std::optional<QFont> titleFont;    // none: the widget's font
    double iconCornerRadius = 0;       // clips an image icon
    double iconVisibleScale = 1;
    std::optional<QString> defaultTitle; // without an image: the default letter icon of this title
};

// The drag image of a shortcut: a leading-aligned column (spacing 7) of the icon square and the
// one-line title, framed to iconSize × itemHeight. Main thread only.
class ShortcutDragPreviewView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSpacing = 7;
    static inline const QString kFallbackSymbol = QStringLiteral("app.dashed");

    explicit ShortcutDragPreviewView(ShortcutDragPreview preview, QWidget* parent = nullptr);

    enum class Icon { image, letter, symbol };
    static Icon iconKind(const ShortcutDragPreview& preview);
    // The line icon's name: symbolName, else "app.dashed".
    static QString symbol(const ShortcutDragPreview& preview);
    // The title line's rectangle, in the view; none while the title is not shown.
    std::optional<QRectF> titleFrame() const;
    QRectF iconFrame() const;

    const ShortcutDragPreview& preview() const { return m_preview; }

    // The view drawn into a transparent pixmap, for a drag.
    static QPixmap render(const ShortcutDragPreview& preview, qreal devicePixelRatio);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintInto(QPainter& painter) const;

    ShortcutDragPreview m_preview;
};

} // namespace quaymark
