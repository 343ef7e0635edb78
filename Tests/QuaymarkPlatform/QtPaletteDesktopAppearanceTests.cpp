#include "Qt/QtPaletteDesktopAppearance.hpp"

#include "SignalLog.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

using namespace quaymark::platform;

namespace {

TEST(QtPaletteDesktopAppearance, ReadsThePlatformPaletteNotOneTheProgramInstalled)
{
    QtPaletteDesktopAppearance desktop;
    // The offscreen platform's palette is a light one.
    ASSERT_EQ(desktop.preferences().colorScheme, ColorScheme::Light);
    EXPECT_EQ(desktop.preferences().reducesMotion, std::nullopt);
    SignalLog<> changed(&desktop, &DesktopAppearance::changed);

    QPalette forced;
    forced.setColor(QPalette::Window, QColor(31, 31, 33));
    forced.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(forced);
    ASSERT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor(31, 31, 33));
    EXPECT_EQ(desktop.preferences().colorScheme, ColorScheme::Light);

    QApplication::setPalette(QPalette());
    EXPECT_EQ(QGuiApplication::palette().resolveMask(), 0u);
    EXPECT_EQ(desktop.preferences().colorScheme, ColorScheme::Light);
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
