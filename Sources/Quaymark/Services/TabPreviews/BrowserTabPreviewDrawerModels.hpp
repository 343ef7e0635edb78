#pragma once

#include "Foundation/Scheduler.hpp"

#include <QObject>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace quaymark {

// Where the tab-preview drawer belongs: the frame of the row it points at, its content's measured
// height and the frame of the row the pointer travels from. Screen frames have a top-left origin
// with y growing downwards, as Qt's global coordinates. Main thread.
class BrowserTabPreviewDrawerPlacementModel final : public QObject {
    Q_OBJECT
public:
    static constexpr double transitTolerance = 12;

    using QObject::QObject;

    const std::optional<QRectF>& tabFrame() const { return m_tabFrame; }
    void setTabFrame(const std::optional<QRectF>& frame);
    const std::optional<double>& contentHeight() const { return m_contentHeight; }
    int measurementGeneration() const { return m_measurementGeneration; }
    // A hover on a row began: its frame is the transit frame, the height is measured afresh.
    void beginHover(const std::optional<QRectF>& rowFrame);
    std::optional<QRectF> transitTabFrame;

    // A present, finite, positive height is rounded up to whole points; anything else clears it.
    // Published only when it changes.
    void updateContentHeight(std::optional<double> height);
    // Whether the pointer is on the row (grown by 12 points) or in the corridor from the row's
    // horizontal band across to the drawer, on whichever side the drawer is.
    bool protectsTransit(QPointF mouse, const QRectF& drawerFrame) const;

Q_SIGNALS:
    void tabFrameChanged();
    void contentHeightChanged();
    void measurementGenerationChanged();

private:
    std::optional<QRectF> m_tabFrame;
    std::optional<double> m_contentHeight;
    int m_measurementGeneration = 0;
};

// One drawer action that failed, shown for 1.4 s.
enum class BrowserTabPreviewDrawerAction { reload, copyTitleAndLink, more };

struct BrowserTabPreviewActionFeedback {
    enum class Kind { failed };
    BrowserTabPreviewDrawerAction action = BrowserTabPreviewDrawerAction::reload;
    Kind kind = Kind::failed;
    bool operator==(const BrowserTabPreviewActionFeedback&) const = default;
};

// The drawer's transient action feedback: a failed action, cleared 1.4 s after it was shown
// unless shown again or cleared first, and whether a copy has just succeeded. Main thread.
class BrowserTabPreviewActionFeedbackModel final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration shownFor = Duration(1400);

    explicit BrowserTabPreviewActionFeedbackModel(Scheduler& scheduler, QObject* parent = nullptr);

    const std::optional<BrowserTabPreviewActionFeedback>& value() const { return m_value; }
    bool isCopied() const { return m_isCopied; }
    // A copy succeeded: the flag is set and any feedback on show goes.
    void setCopied(bool copied);

    void show(const BrowserTabPreviewActionFeedback& feedback);
    void clear();

Q_SIGNALS:
    void changed();

private:
    Scheduler& m_scheduler;
    std::optional<BrowserTabPreviewActionFeedback> m_value;
    bool m_isCopied = false;
    ScheduledTask m_clearTask;
};

} // namespace quaymark
