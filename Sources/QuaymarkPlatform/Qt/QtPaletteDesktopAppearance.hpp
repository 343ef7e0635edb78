#pragma once

#include "Platform/Workspace/DesktopAppearance.hpp"

namespace quaymark::platform {

// The desktop's scheme as Qt's platform palette shows it: dark when its window colour is dark.
// A palette the program installed itself (one with roles set explicitly) is not the desktop's:
// while one is installed the last reading stays. Knows nothing of motion, contrast or accent.
// Main thread.
class QtPaletteDesktopAppearance final : public DesktopAppearance {
    Q_OBJECT
public:
    explicit QtPaletteDesktopAppearance(QObject* parent = nullptr);

    AppearancePreferences preferences() const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void read();

    ColorScheme m_scheme = ColorScheme::Unknown;
};

} // namespace quaymark::platform
