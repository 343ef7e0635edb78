#include "Persistence/SystemMotionDefaultSettings.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

namespace {

// Title and detail of each option, in table order.
QList<std::pair<QString, QString>> optionTexts()
{
    return {
        {QuaymarkL10n::text(QStringLiteral("motion.option.systemReduceMotion.title"), QStringLiteral("Reduce Motion")),
         QuaymarkL10n::text(QStringLiteral("motion.option.systemReduceMotion.detail"), QStringLiteral("Accessibility"))},
        {QuaymarkL10n::text(QStringLiteral("motion.option.windowAnimation.title"), QStringLiteral("Window Animations")),
         QuaymarkL10n::text(QStringLiteral("motion.option.windowAnimation.detail"), QStringLiteral("Global"))},
        {QuaymarkL10n::text(QStringLiteral("motion.option.scrollAnimation.title"), QStringLiteral("Scrolling Animations")),
         QuaymarkL10n::text(QStringLiteral("motion.option.scrollAnimation.detail"), QStringLiteral("Global"))},
        {QuaymarkL10n::text(QStringLiteral("motion.option.windowResize.title"), QStringLiteral("Window Resizing")),
         QuaymarkL10n::text(QStringLiteral("motion.option.windowResize.detail"), QStringLiteral("Global"))},
        {QuaymarkDesktopWords::text(QStringLiteral("motion.option.quickLook.title"), QStringLiteral("Quick Look"), QStringLiteral("File Previews")),
         QuaymarkL10n::text(QStringLiteral("motion.option.quickLook.detail"), QStringLiteral("Global"))},
        {QuaymarkL10n::text(QStringLiteral("motion.option.scrollRubberband.title"), QStringLiteral("Scroll Bounce")),
         QuaymarkL10n::text(QStringLiteral("motion.option.scrollRubberband.detail"), QStringLiteral("Global"))},
        {QuaymarkL10n::text(QStringLiteral("motion.option.documentRevision.title"), QStringLiteral("Document Versions")),
         QuaymarkL10n::text(QStringLiteral("motion.option.documentRevision.detail"), QStringLiteral("Global"))},
        {QuaymarkL10n::text(QStringLiteral("motion.option.fullscreenToolbar.title"), QStringLiteral("Full-Screen Toolbar")),
         QuaymarkL10n::text(QStringLiteral("motion.option.fullscreenToolbar.detail"), QStringLiteral("Global"))},
        {QuaymarkL10n::text(QStringLiteral("motion.option.browserColumn.title"), QStringLiteral("Column Animations")),
         QuaymarkL10n::text(QStringLiteral("motion.option.browserColumn.detail"), QStringLiteral("Global"))},
        {QuaymarkL10n::text(QStringLiteral("motion.option.dockLaunch.title"), QStringLiteral("App Launch Animation")),
         QuaymarkL10n::text(QStringLiteral("motion.option.dockLaunch.detail"), QStringLiteral("Dock"))},
        {QuaymarkDesktopWords::text(QStringLiteral("motion.option.missionControl.title"), QStringLiteral("Mission Control"),
                                    QStringLiteral("Window Overview")),
         QuaymarkL10n::text(QStringLiteral("motion.option.missionControl.detail"), QStringLiteral("Dock"))},
        {QuaymarkDesktopWords::text(QStringLiteral("motion.option.launchpadShow.title"), QStringLiteral("Show Launchpad"), QStringLiteral("Show App Grid")),
         QuaymarkL10n::text(QStringLiteral("motion.option.launchpadShow.detail"), QStringLiteral("Dock"))},
        {QuaymarkDesktopWords::text(QStringLiteral("motion.option.launchpadHide.title"), QStringLiteral("Hide Launchpad"), QStringLiteral("Hide App Grid")),
         QuaymarkL10n::text(QStringLiteral("motion.option.launchpadHide.detail"), QStringLiteral("Dock"))},
        {QuaymarkDesktopWords::text(QStringLiteral("motion.option.launchpadPage.title"), QStringLiteral("Launchpad Pages"), QStringLiteral("App Grid Pages")),
         QuaymarkL10n::text(QStringLiteral("motion.option.launchpadPage.detail"), QStringLiteral("Dock"))},
        {QuaymarkDesktopWords::text(QStringLiteral("motion.option.finderAnimation.title"), QStringLiteral("Finder Animations"),
                                    QStringLiteral("File Manager Animations")),
         QuaymarkDesktopWords::text(QStringLiteral("motion.option.finderAnimation.detail"), QStringLiteral("Finder"), QStringLiteral("File Manager"))},
    };
}

} // namespace

const QList<SystemMotionEffectOption>& SystemMotionDefaultSettings::options()
{
    const auto make = [] {
        const QList<std::pair<QString, QString>> texts = optionTexts();
        QList<SystemMotionEffectOption> list;
        for (qsizetype i = 0; i < settingTable().size(); ++i)
            list.append({settingTable().at(i).first, texts.value(i).first, texts.value(i).second, settingTable().at(i).second});
        return list;
    };
    if (QuaymarkDesktopWords::isOwnDesktop()) {
        static const QList<SystemMotionEffectOption> own = make();
        return own;
    }
    static const QList<SystemMotionEffectOption> demo = make();
    return demo;
}

} // namespace quaymark
