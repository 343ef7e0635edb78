#include "App/Settings/ConfigurationNoticeWiring.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/PanelNoticeCard.hpp"
#include "Views/Settings/ConfigurationNotice.hpp"

#include <QPointer>

namespace quaymark {

void ConfigurationNoticeWiring::installInPanel(QuaymarkConfigurationStore& store, PanelView& panel)
{
    PanelNoticeCard* card = panel.configurationNotice();
    const auto present = [card](const ConfigurationNotice& notice) {
        QuaymarkDiagnostics::info(QStringLiteral("Settings notice shown: ") + notice.title);
        card->presentMessage(notice.title, notice.message);
    };
    if (const auto report = store.loadReport())
        present(ConfigurationNotice::afterLoad(*report, store.filePath()));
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
