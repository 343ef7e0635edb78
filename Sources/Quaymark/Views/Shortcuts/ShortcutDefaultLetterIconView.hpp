#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;

namespace quaymark {

// A shortcut's default letter icon: the first character of its title on a light rounded square,
// iconSize × iconSize. Main thread only.
class ShortcutDefaultLetterIconView final : public QWidget {
    Q_OBJECT
public:
    ShortcutDefaultLetterIconView(QString title, double iconSize, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setIconSize(double iconSize);
    const QString& title() const { return m_title; }
    double iconSize() const { return m_iconSize; }

    // The first character of the trimmed title, case kept; the localised initial ("L") for a
    // blank title.
    static QString letter(const QString& title);
    // 0.22 × iconSize, at most 8.
    static double cornerRadius(double iconSize);
    // The letter's point size once it fits a square of 0.82 × iconSize (shrunk to no less than
    // half of 0.56 × iconSize).
    static double letterPointSize(const QString& letter, double iconSize);
    // Draws the icon into the square; the letter in `foreground`.
    static void paint(QPainter& painter, const QRectF& square, const QString& title, const QColor& foreground);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    double m_iconSize;
};

} // namespace quaymark
