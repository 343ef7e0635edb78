#include "Views/BackgroundSounds/BackgroundSoundsPickerWindowService.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"
#include "Views/BackgroundSounds/BackgroundSoundsPickerView.hpp"

namespace quaymark {

namespace {

BackgroundSoundsPickerWindowService* g_sharedBackgroundSoundsPicker = nullptr;

} // namespace

BackgroundSoundsPickerWindowService::BackgroundSoundsPickerWindowService(std::shared_ptr<const BackgroundSoundsStore> store,
                                                                         QObject* parent)
    : QObject(parent), m_store(std::move(store)),
      m_slot(QStringLiteral("BackgroundSoundsPickerPanel"), [this] { m_view = nullptr; })
{
}

BackgroundSoundsPickerWindowService::~BackgroundSoundsPickerWindowService()
{
    if (g_sharedBackgroundSoundsPicker == this)
        g_sharedBackgroundSoundsPicker = nullptr;
}

BackgroundSoundsPickerWindowService* BackgroundSoundsPickerWindowService::shared()
{
    return g_sharedBackgroundSoundsPicker;
}

void BackgroundSoundsPickerWindowService::installShared(BackgroundSoundsPickerWindowService* service)
{
    g_sharedBackgroundSoundsPicker = service;
}

QWidget* BackgroundSoundsPickerWindowService::window() const
{
    return m_slot.window();
}

BackgroundSoundsPickerView* BackgroundSoundsPickerWindowService::view() const
{
    return m_view;
}

void BackgroundSoundsPickerWindowService::open(double panelFontSize)
{
    const std::optional<QuaymarkDisplay> screen = QuaymarkWindowStyle::interactionScreen();
    auto* view = new BackgroundSoundsPickerView(m_store, panelFontSize, [service = QPointer<BackgroundSoundsPickerWindowService>(this)] {
        if (service)
            service->close();
    });
    m_view = view;
    QWidget* window = m_slot.fill(view, contentSize);
    window->setWindowTitle(QuaymarkL10n::string(QStringLiteral("backgroundSounds.window.title"), QStringLiteral("Background Sounds")));
    bringToFront(window, screen);
}

void BackgroundSoundsPickerWindowService::bringToFront(QWidget* window, const std::optional<QuaymarkDisplay>& screen)
{
    // The window holds the keyboard, no control inside it.
    QuaymarkWindowStyle::bringToFront(window, screen, true);
}

void BackgroundSoundsPickerWindowService::close()
{
    m_view = nullptr;
    m_slot.close();
}

} // namespace quaymark
