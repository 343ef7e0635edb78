#pragma once

#include <QLabel>

namespace quaymark {

// The text on one line: line breaks, line and paragraph separators become spaces.
QString singleLineText(QString text);

// A one-line label that ends its text with "…" where the width runs out. text() keeps the
// whole text on one line (singleLineText); only the drawing is cut.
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
