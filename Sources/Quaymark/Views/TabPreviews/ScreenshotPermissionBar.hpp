#pragma once

#include "Models/Permissions/ScreenRecordingEffectiveState.hpp"

#include <QAbstractButton>

#include <functional>

namespace quaymark {

// The compact bar that asks for the Screen Recording permission while pictures cannot be taken:
// "Show Window Contents" (or "Restart Quaymark" when the grant waits for a restart). A press
// hands `onGranted` to the caller's request function, which runs it once the permission is there.
class ScreenshotPermissionBar final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double barHeight = 28;
    static constexpr double cornerRadius = 8;

    using Request = std::function<void(const QString& featureName, std::function<void()> onGranted)>;

    ScreenshotPermissionBar(ScreenRecordingEffectiveState state, double panelFontSize, bool isWindow,
                            std::function<void()> onGranted, Request request, QWidget* parent = nullptr);

    void setState(ScreenRecordingEffectiveState state, double panelFontSize);
    ScreenRecordingEffectiveState state() const { return m_state; }
    QString featureName() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont() const;

    ScreenRecordingEffectiveState m_state;
    double m_panelFontSize = 14;
    bool m_isWindow = true;
    bool m_hovered = false;
    std::function<void()> m_onGranted;
    Request m_request;
};

} // namespace quaymark
