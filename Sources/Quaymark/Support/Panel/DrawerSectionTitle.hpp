#pragma once

#include <QWidget>

namespace quaymark {

// The heading of a group of drawer items: the title on one line, then a hairline to the edge.
// The title is shown as given (already localised).
class DrawerSectionTitle final : public QWidget {
    Q_OBJECT
public:
    DrawerSectionTitle(const QString& title, const QFont& font, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    // The text as drawn in the current width: elided, never wrapped.
    QString shownTitle() const;
    QRectF hairlineRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double titleWidth() const;

    QString m_title;
};

} // namespace quaymark
