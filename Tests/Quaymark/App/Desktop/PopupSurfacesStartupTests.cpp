// The program's small popup windows, opened through their services as the started program has
// them: each stands on the translucent popup material clipped to its rounded corners, while the
// settings window keeps its opaque window ground.
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Support/X11TestServer.hpp"

#include "Services/AppLibrary/Search/ApplicationSearchAliasEditorWindowService.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Services/SystemMotion/SystemMotionEffectsSettingsWindowService.hpp"
#include "Views/BackgroundSounds/BackgroundSoundsPickerWindowService.hpp"
#include "Views/Finder/DefaultApps/FinderDrawerDefaultAppWindowService.hpp"
#include "Views/Finder/Tags/FinderDrawerTagEditorWindowService.hpp"
#include "Views/Shortcuts/ShortcutEditorWindowService.hpp"

#include <QImage>
#include <QWidget>

#include <functional>

using namespace quaymark;

namespace popup_surfaces_startup_test {

struct PopupCase {
    const char* name;
    std::function<QWidget*()> open;
};

// The window drawn alone on a transparent canvas: what its own ground leaves of the canvas.
QImage drawn(QWidget& window)
{
    QImage canvas(window.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    window.render(&canvas, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return canvas;
}

class PopupSurfacesStartup : public DemoDesktopStartup {};

TEST_F(PopupSurfacesStartup, PopupsStandOnTheTranslucentPopupMaterialAndTheSettingsWindowOnItsOpaqueGround)
{
    loadDemoDesktop();
    startDelegate();
    ASSERT_TRUE(delegate->didStart());

    const QList<PopupCase> popups{
        {"motion effects",
         [] {
             auto* service = SystemMotionEffectsSettingsWindowService::shared();
             if (service && !service->window())
                 service->open(13);
             return service ? service->window() : nullptr;
         }},
        {"background sounds",
         [] {
             auto* service = BackgroundSoundsPickerWindowService::shared();
             if (service && !service->window())
                 service->open(13);
             return service ? service->window() : nullptr;
         }},
        {"shortcut editor",
         [] {
             auto* service = ShortcutEditorWindowService::shared();
             if (service && !service->window())
                 service->openNew();
             return service ? service->window() : nullptr;
         }},
        {"search alias editor",
         [] {
             auto* service = ApplicationSearchAliasEditorWindowService::shared();
             if (service && !service->window())
                 service->open(QStringLiteral("Harbour Notes"), QString(), QRectF(200, 200, 600, 500), {});
             return service ? service->window() : nullptr;
         }},
        {"tag editor",
         [] {
             auto* service = FinderDrawerTagEditorWindowService::shared();
             if (service && !service->window())
                 service->openCreate({}, 0, {});
             return service ? service->window() : nullptr;
         }},
        {"default applications",
         [] {
             auto* service = FinderDrawerDefaultAppWindowService::shared();
             if (service && !service->window())
                 service->open(13);
             return service ? service->window() : nullptr;
         }},
    };

    for (const PopupCase& popup : popups) {
        QWidget* window = nullptr;
        ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return (window = popup.open()) && window->isVisible(); }))
            << popup.name << " opens";
        const QImage image = drawn(*window);
        // Just inside the top edge, between the corners: the ground, not the content.
        const QColor ground = image.pixelColor(window->width() / 2, 4);
        EXPECT_GT(ground.alpha(), 200) << popup.name << ": the material covers the window";
        EXPECT_LT(ground.alpha(), 250) << popup.name << ": the ground is the translucent popup material, not opaque";
        // Outside the rounded corner the desktop shows through.
        EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0) << popup.name << ": the corners are clipped";
        window->close();
        QCoreApplication::processEvents();
    }

    SettingsWindowService* settings = SettingsWindowService::shared();
    ASSERT_NE(settings, nullptr);
    settings->open();
    QWidget* window = nullptr;
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return (window = settings->window()) && window->isVisible(); }));
    EXPECT_EQ(drawn(*window).pixelColor(window->width() / 2, 60).alpha(), 255) << "the settings window keeps its opaque ground";
    window->close();
}

} // namespace popup_surfaces_startup_test
