#pragma once

#include "Support/Style/QuaymarkThemeColors.hpp"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace quaymark {

// A one-line title that never ends in an ellipsis: text too long for the width fades out over
// the last 18 % of the width instead. The title is shown verbatim.
//
// With a fixed height the text is laid out at its natural width in a box of the offered width
// and that height, and the fade always lies over the last 18 %: a short title that ends before
// that region shows unchanged. Without a height the view is one line of text high; a title that
// fits shows plain, a longer one shows as much as fits with its tail fading out.
class FadingSingleLineTitle : public QWidget {
    Q_OBJECT
public:
    // The fraction of the width that stays fully visible under the fade.
    static constexpr double opaqueFraction = 0.82;

    FadingSingleLineTitle(QString title, QFont font, std::optional<double> height = std::nullopt,
                          QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    // The text colour, resolved at each paint; none (the default) is the primary label colour.
    void setColor(std::optional<QuaymarkThemeColor> color);
    // The colour the text is drawn in now.
    QColor effectiveColor() const;

    // Whether a text of `textWidth` fades in a width of `availableWidth`.
    static bool fades(double textWidth, double availableWidth, bool hasFixedHeight);
    // Whether the title fades at the current width.
    bool isFading() const;
    double naturalTextWidth() const;
    // Paints a title the way the view does, in `box` of a painter whose device has `ratio` pixels
    // per point: for views that draw many titles without a widget each.
    static void paint(QPainter& painter, const QRectF& box, const QString& title, const QFont& font,
                      const QColor& color, bool hasFixedHeight, qreal ratio);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QFont m_font;
    std::optional<double> m_height;
    std::optional<QuaymarkThemeColor> m_color;
};

} // namespace quaymark
