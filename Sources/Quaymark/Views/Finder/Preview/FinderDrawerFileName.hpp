#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

namespace quaymark {

// The inspector's item name in the semibold system font, wrapped at any character over as many
// lines as it needs, in the label colour. A click on it asks to rename.
class FinderDrawerFileName final : public QWidget {
    Q_OBJECT
public:
    // The name's lines at a width, as they are drawn.
    struct Lines {
        QSizeF size;                   // width: the given one; height: rounded up to a whole point
        std::optional<QRectF> lastLine; // the used rectangle of the line holding the last glyph; none without glyphs
    };

    FinderDrawerFileName(QString text, double fontSize, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    double fontSize() const { return m_fontSize; }

    static QFont nameFont(double fontSize);
    // A width of 0 or less counts as 1.
    static Lines lines(const QString& text, const QFont& font, double width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_text;
    double m_fontSize = 13;
};

} // namespace quaymark
