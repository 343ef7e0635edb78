#pragma once

#include "Foundation/Animator.hpp"

#include <QLayout>

namespace quaymark {

// A one-child layout that reveals its child from the top down as `progress` goes from 0 (nothing
// shown) to 1 (the whole child). Its height is progress times the child's height; with
// `slidesContent` the child slides down from above as the height grows, otherwise it stays at the
// top and is uncovered downwards. Progress is clamped to 0...1 (not a number counts as 0). The
// widget the layout is set on clips the child to the revealed part. Only the first item counts;
// further items are neither measured nor placed.
class VerticalRevealLayout : public QLayout {
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress)
    Q_PROPERTY(bool slidesContent READ slidesContent WRITE setSlidesContent)
public:
    explicit VerticalRevealLayout(QWidget* parent = nullptr);
    ~VerticalRevealLayout() override;

    double progress() const { return m_progress; }
    void setProgress(double progress);
    bool slidesContent() const { return m_slidesContent; }
    void setSlidesContent(bool slides);
    // The progress as the layout uses it.
    double clampedProgress() const;

    // The child's top edge relative to the layout's top for a child of height `childHeight`.
    double childOffset(double childHeight) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    QLayoutItem* child() const;
    // The child's height at a width (negative: its preferred width).
    int childHeight(int width) const;
    int revealedHeight(int childHeight) const;

    QList<QLayoutItem*> m_items;
    double m_progress = 1;
    bool m_slidesContent = true;
};

} // namespace quaymark
