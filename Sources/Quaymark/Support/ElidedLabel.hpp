#pragma once

#include <QLabel>

namespace quaymark {

// A one-line label that ends its text with "…" where the width runs out. text() keeps the
// whole text; only the drawing is cut.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // What is drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quaymark
