#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>

namespace quaymark {

// The six-dot grip of draggable items: three rows of two dots, drawn in the widget's foreground
// colour; hidden from assistive technology.
class DragGripIcon final : public QWidget {
    Q_OBJECT
public:
    explicit DragGripIcon(double height, QWidget* parent = nullptr);

    // The dots for a grip of height h: diameter 0.22 h, rows 0.17 h apart, columns 1.4 times that,
    // centred in a box of the grip's own width and height h.
    static QList<QRectF> dots(double height);
    static QSizeF size(double height);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_height;
};

} // namespace quaymark
