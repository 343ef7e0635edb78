#pragma once

#include "Platform/Workspace/DesktopAppearance.hpp"

#include <QObject>

#include <memory>

namespace quaymark {

class QuaymarkAppearance;

// Hands the desktop's appearance to the UI kit, now and at every change, for as long as it
// lives: light or dark (which counts while the theme is `system`), contrast and accent to the
// appearance, reduced motion to QuaymarkMotion. What the desktop does not say leaves the
// scheme as it was and turns the others off. Main thread.
class DesktopAppearanceFollower final : public QObject {
    Q_OBJECT
public:
    // A null source follows nothing.
    DesktopAppearanceFollower(std::shared_ptr<platform::DesktopAppearance> source, QuaymarkAppearance& appearance,
                              QObject* parent = nullptr);

private:
    void apply();

    std::shared_ptr<platform::DesktopAppearance> m_source;
    QuaymarkAppearance& m_appearance;
};

} // namespace quaymark
