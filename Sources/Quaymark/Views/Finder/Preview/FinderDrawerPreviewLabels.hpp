#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLabel>

namespace quaymark {

// A value of the inspector: at most `maximumLines` lines, broken anywhere, the middle left out
// when it does not fit; selectable. text() keeps the whole value.
class FinderDrawerPreviewValueLabel final : public QLabel {
    Q_OBJECT
public:
    FinderDrawerPreviewValueLabel(const QString& text, int maximumLines, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QString fullText() const { return m_full; }
    // The lines drawn at a width.
    QStringList shownLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refit();

    QString m_full;
    int m_maximumLines;
};

// A box whose minimum height is what its layout needs at its width (the layouts around it then
// make room for wrapped rows, which a parent's height-for-width pass does not always do).
class FinderDrawerPreviewWrappingBox final : public QWidget {
    Q_OBJECT
public:
    explicit FinderDrawerPreviewWrappingBox(QWidget* parent = nullptr) : QWidget(parent) {}
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// A tag chip: a dot of the tag's colour and the name on a capsule of that colour at 13 %.
class FinderDrawerPreviewChip final : public QAbstractButton {
    Q_OBJECT
public:
    FinderDrawerPreviewChip(const QString& name, const QColor& color, QWidget* parent = nullptr);
    QColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

} // namespace quaymark
