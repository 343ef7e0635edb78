#pragma once

#include <QAbstractButton>

#include <functional>

namespace quaymark {

class WindowLayoutAssistCountdown;

// The capsule that offers to fill the free area: a ring showing what is left of the countdown,
// and the title. A click calls `onExpand`.
class WindowLayoutAssistPill final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int height = 34;
    static constexpr int leadingPadding = 10;
    static constexpr int trailingPadding = 14;
    static constexpr int spacing = 8;
    static constexpr int ringSize = 14;

    WindowLayoutAssistPill(const WindowLayoutAssistCountdown& countdown, std::function<void()> onExpand,
                           QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // The share of the ring drawn now, 0 to 1.
    double ringShare() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const WindowLayoutAssistCountdown& m_countdown;
    std::function<void()> m_onExpand;
};

} // namespace quaymark
