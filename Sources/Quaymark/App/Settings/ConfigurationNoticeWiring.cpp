#include "App/Settings/ConfigurationNoticeWiring.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Persistence/QuaymarkConfigurationCodec.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/PanelNoticeCard.hpp"
#include "Views/Settings/ConfigurationNotice.hpp"

#include <QPointer>

#include <optional>

namespace quaymark {

void ConfigurationNoticeWiring::installInPanel(QuaymarkConfigurationStore& store, PanelView& panel)
{
    PanelNoticeCard* card = panel.configurationNotice();
    const auto present = [card](const ConfigurationNotice& notice) {
        QuaymarkDiagnostics::info(QStringLiteral("Settings notice shown: ") + notice.title);
        card->presentMessage(notice.title, notice.message);
    };
    // A newer version's file that also had settings reset is told in one notice.
    std::optional<ConfigurationNotice> atStart;
    if (const auto version = store.newerFileVersion())
        atStart = ConfigurationNotice::newerFile(*version, QuaymarkConfigurationCodec::supportedVersion);
    if (const auto report = store.loadReport()) {
        ConfigurationNotice reset = ConfigurationNotice::afterLoad(*report, store.filePath());
        if (atStart)
            reset.message = atStart->message + u' ' + reset.message;
        atStart = std::move(reset);
    }
    if (atStart)
        present(*atStart);
    // A save already failing (the first file could not be made) is said now; later ones as they come.
    if (const auto failure = store.persistenceError())
        present(ConfigurationNotice::saveFailed(*failure));
    QObject::connect(&store, &QuaymarkConfigurationStore::saveFailed, card,
                     [present](const QString& description) { present(ConfigurationNotice::saveFailed(description)); });
    QObject::connect(&store, &QuaymarkConfigurationStore::saveRecovered, card, [card] {
        if (card->title() == ConfigurationNotice::saveFailed(QString()).title)
            card->dismiss();
    });
}

} // namespace quaymark
