#pragma once

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>

namespace quaymark {

// A Finder drawer column of a fixed width with an invisible drag handle on its trailing edge.
// Dragging the handle, or + and - on the focused handle (20 points a step), changes the width;
// the column reports the changing width while the user drags and asks its owner to keep the
// final one when the drag ends. Over the handle the left-right resize cursor shows: pushed once
// when the pointer enters, popped once when it leaves or the column goes. Main thread.
class FinderDrawerResizableColumn final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHandleWidth = 8;
    static constexpr double kAccessibilityStep = 20;
    // Movement a drag needs before it counts.
    static constexpr double kMinimumDragDistance = 1;

    struct Range {
        double lower = 0;
        double upper = 0;
        double clamped(double width) const { return std::min(std::max(width, lower), upper); }
    };

    struct Options {
        double width = 0;                         // the width the owner holds
        Range widthRange;                         // every width set here is clamped into it
        std::optional<double> maximumVisibleWidth; // limits the shown width only
        std::function<void(double)> resizeWidth;   // every change while dragging, and each step
        std::function<void(double)> saveWidth;     // keep the final width
        std::function<void()> dragBegan;           // once per drag, at its first change
    };

    // Takes `content` as its child, sized to the visible width.
    FinderDrawerResizableColumn(QWidget* content, Options options, QWidget* parent = nullptr);
    ~FinderDrawerResizableColumn() override;

    // The width shown: the draft while dragging, else the held width clamped, then limited to the
    // visible maximum.
    double visibleWidth() const;
    std::optional<double> draftWidth() const { return m_draftWidth; }
    bool isHovering() const { return m_isHovering; }
    QWidget* handle() const;
    QWidget* content() const { return m_content; }
    // The owner's width changed (after it kept a saved one).
    void setWidth(double width);

    // The handle's events, in the form the handle reports them (tests drive them too).
    void hoverChanged(bool hovering);
    // `translation`: the pointer's horizontal move since the press, in screen points.
    void dragChanged(double translation);
    void dragEnded();
    void accessibilityStep(bool increment);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Handle;
    void applyWidth();

    Options m_options;
    QPointer<QWidget> m_content;
    Handle* m_handle = nullptr;
    std::optional<double> m_draftWidth;
    std::optional<double> m_startingWidth;
    bool m_isHovering = false;
};

} // namespace quaymark
