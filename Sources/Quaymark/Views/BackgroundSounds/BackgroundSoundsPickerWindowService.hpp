#pragma once

#include "Services/BackgroundSounds/BackgroundSoundsStore.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Support/Style/QuaymarkStandardWindowSlot.hpp"

#include <QObject>
#include <QPointer>
#include <QSize>

#include <memory>
#include <optional>

namespace quaymark {

class BackgroundSoundsPickerView;

// Owns the one picker window: borderless, above floating windows, on every desktop, 550 x 680.
// Each open shows a fresh picker, centred on the screen the user works on; the window is made
// again after it was closed. Main thread.
class BackgroundSoundsPickerWindowService final : public QObject {
    Q_OBJECT
public:
    static constexpr QSize contentSize{550, 680};

    explicit BackgroundSoundsPickerWindowService(std::shared_ptr<const BackgroundSoundsStore> store, QObject* parent = nullptr);
    ~BackgroundSoundsPickerWindowService() override;

    // The program's service (set by the start-up); none before.
    static BackgroundSoundsPickerWindowService* shared();
    static void installShared(BackgroundSoundsPickerWindowService* service);

    void open(double panelFontSize);
    // "Done" and the download prompt's "Continue".
    void close();

    QWidget* window() const;
    BackgroundSoundsPickerView* view() const;

private:
    static void bringToFront(QWidget* window, const std::optional<QuaymarkDisplay>& screen);

    std::shared_ptr<const BackgroundSoundsStore> m_store;
    QuaymarkStandardWindowSlot m_slot;
    QPointer<BackgroundSoundsPickerView> m_view;
};

} // namespace quaymark
