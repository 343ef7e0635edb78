#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVBoxLayout>

#include <functional>

class QVariantAnimation;
class QWidget;

namespace quaymark {

// The column layout of the vertical list: after each pass it lets the rows in motion take their
// place on the way, so a layout pass during the motion does not make them jump.
class RowMotionLayout : public QVBoxLayout {
public:
    explicit RowMotionLayout(QWidget* parent, std::function<void()> afterPlacing);
    void setGeometry(const QRect& rect) override;

private:
    std::function<void()> m_afterPlacing;
};

// The rows of the vertical list sliding from where they were seen to where the layout now puts
// them, with ease-in-out over 0.24 s. Rows keep their heights; the motion only offsets their tops.
class VerticalListRowMotion : public QObject {
    Q_OBJECT
public:
    static constexpr int durationMilliseconds = 240;

    VerticalListRowMotion(QVBoxLayout* layout, QObject* parent);

    // Where each row of the layout is seen now (a row in motion: on its way).
    QHash<QWidget*, int> seenTops() const;
    // Rows found in `from` slide from there to their place; rows that came stay at theirs.
    void start(const QHash<QWidget*, int>& from);
    // Every row at its place at once.
    void stop();
    bool hasRowsInMotion() const;
    // Puts every row in motion where the motion stands now.
    void place();

Q_SIGNALS:
    // The motion ended: every row rests at its place.
    void finished();

private:
    QPointer<QVBoxLayout> m_layout;
    QVariantAnimation* m_animation = nullptr;
    QHash<const QWidget*, int> m_from; // read only for the rows still in the layout
};

} // namespace quaymark
