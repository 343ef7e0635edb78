#pragma once

#include "Support/QuaymarkScreens.hpp"

#include <QObject>
#include <QPointer>
#include <QSize>

#include <functional>
#include <optional>

namespace quaymark {

// Opens the motion options window: one borderless, fixed 550 x 620 window at a time, one level
// above floating windows, centred on the interaction screen. Opening it again gives it fresh
// content (unsaved ticks are dropped) and centres it again. A closed window is not reused. Main thread.
class SystemMotionEffectsSettingsWindowService final : public QObject {
    Q_OBJECT
public:
    static constexpr QSize contentSize{550, 620};
    static inline const QString windowIdentifier = QStringLiteral("Quaymark.systemMotionEffects");

    struct Environment {
        // The window's content; onClose closes the window.
        std::function<QWidget*(double panelFontSize, std::function<void()> onClose)> makeContent;
        // The screen the user works on; none: the program's own choice.
        std::function<std::optional<QuaymarkDisplay>()> interactionDisplay;
    };

    explicit SystemMotionEffectsSettingsWindowService(Environment environment, QObject* parent = nullptr);
    ~SystemMotionEffectsSettingsWindowService() override;

    // The one the program runs; none before start-up installs it.
    static SystemMotionEffectsSettingsWindowService* shared();
    static void installShared(SystemMotionEffectsSettingsWindowService* service);

    void open(double panelFontSize);
    void close();
    QWidget* window() const { return m_window.data(); }
    QWidget* content() const { return m_content.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setContent(double panelFontSize);

    Environment m_environment;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_background;
    QPointer<QWidget> m_content;
};

} // namespace quaymark
