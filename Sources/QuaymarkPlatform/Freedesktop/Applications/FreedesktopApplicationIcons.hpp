#pragma once

#include "Freedesktop/Applications/FreedesktopIconTheme.hpp"
#include "Freedesktop/Applications/FreedesktopIconThemeName.hpp"
#include "Platform/Workspace/ApplicationIcons.hpp"

#include <QProcessEnvironment>

#include <memory>
#include <mutex>

namespace quaymark::platform {

// Application icons of freedesktop desktop entries: the entry's Icon key found in the icon theme
// (our own lookup), PNG and XPM read with Qt's image readers, SVG drawn by QtSvg into a QImage.
// Never makes a QPixmap or QIcon, so it runs on any thread.
class FreedesktopApplicationIcons final : public ApplicationIcons {
public:
    // A larger icon file is not read.
    static constexpr qint64 kMaximumIconFileBytes = 8 * 1024 * 1024;
    // A picture larger than this on a side is read scaled down to the size asked for.
    static constexpr int kMaximumPixelSize = 1024;
    // The theme's name for an application without an icon of its own.
    static constexpr const char* kGenericIconName = "application-x-executable";

    // The theme is chosen on first use (the reader runs then, off the main thread); its folders
    // are checked again by the clock's time.
    FreedesktopApplicationIcons(QProcessEnvironment environment, FreedesktopIconThemeName::SettingReader reader,
                                const Clock& clock = SystemClock::shared());
    // Over a theme given outright (tests).
    explicit FreedesktopApplicationIcons(std::shared_ptr<FreedesktopIconTheme> theme);

    // This process's environment and gsettings.
    static std::shared_ptr<FreedesktopApplicationIcons> fromEnvironment();

    std::optional<QString> iconFile(const QString& applicationPath, int pointSize, int scale) const override;
    QImage render(const QString& iconFile, int pixelSize) const override;
    QImage genericIcon(int pixelSize) const override;
    // The file of a named theme icon (a MIME type's, "folder", ...) for pointSize at scale.
    std::optional<QString> themeIconFile(const QString& iconName, int pointSize, int scale) const;

    // The Icon key of a desktop entry file; none when it is no readable entry or has none.
    static std::optional<QString> entryIconName(const QString& entryPath);
    // A rounded grey square: the picture when even the theme has no generic icon.
    static QImage placeholderIcon(int pixelSize);

private:
    const FreedesktopIconTheme& theme() const;

    QProcessEnvironment m_environment;
    FreedesktopIconThemeName::SettingReader m_reader;
    const Clock* m_clock = &SystemClock::shared();
    mutable std::once_flag m_themeOnce;
    mutable std::shared_ptr<FreedesktopIconTheme> m_theme;
};

} // namespace quaymark::platform
