#pragma once

#include <QString>
#include <QWidget>

namespace quaymark {

// One line of text whose digits all take the widest digit's advance, so numbers in a column line
// up and a changing count does not jiggle, whatever the font's own figures. Drawn in the palette's
// window-text colour, elided at neither end.
class TabularDigitsLabel final : public QWidget {
    Q_OBJECT
public:
    explicit TabularDigitsLabel(QString text = {}, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    void setAlignment(Qt::Alignment alignment);

    // Where each character starts, from the left edge of the text: digits at fixed steps.
    QList<double> characterOffsets() const;
    double textWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace quaymark
