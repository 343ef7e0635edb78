#pragma once

#include <QLabel>

namespace quaymark {

// The text on one line: line breaks, line and paragraph separators become spaces.
QString singleLineText(QString text);

// A one-line label that ends its text with "…" where the width runs out (or cuts it in the
// middle or at the start, by its elide mode). text() keeps the whole text on one line
// (singleLineText); only the drawing is cut, at the width the label has when it paints.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // What is drawn at the current width.
    QString shownText() const;
    void setElideMode(Qt::TextElideMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
};

} // namespace quaymark
