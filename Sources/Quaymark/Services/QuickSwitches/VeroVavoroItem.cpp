#include "Services/QuickSwitches/VeroVavoroItem.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

namespace {

QList<VeroVavoroItem> buildCatalog()
{
    using K = VeroVavoroKind;
    return {
        {K::hideDesktop, QuaymarkL10n::text(QStringLiteral("veroVavoro.hideDesktop.title"), QStringLiteral("Hide Desktop Icons")),
         QuaymarkL10n::text(QStringLiteral("veroVavoro.hideDesktop.detail"), QStringLiteral("Desktop Icons")), QStringLiteral("desktopcomputer"),
         QStringLiteral("desktopcomputer.and.arrow.down")},
        {K::darkMode, QuaymarkL10n::text(QStringLiteral("veroVavoro.darkMode.title"), QStringLiteral("Dark Mode")),
         QuaymarkL10n::text(QStringLiteral("veroVavoro.darkMode.detail"), QStringLiteral("System Appearance")), QStringLiteral("sun.max.fill"),
         QStringLiteral("moon.fill")},
        {K::mute, QuaymarkL10n::text(QStringLiteral("veroVavoro.mute.title"), QStringLiteral("Mute")),
         QuaymarkL10n::text(QStringLiteral("veroVavoro.mute.detail"), QStringLiteral("System Audio")), QStringLiteral("speaker.wave.2.fill"),
         QStringLiteral("speaker.slash.fill")},
        {K::nightShift, QuaymarkDesktopWords::text(QStringLiteral("veroVavoro.nightShift.title"), QStringLiteral("Night Shift"), QStringLiteral("Night Light")),
         QuaymarkL10n::text(QStringLiteral("veroVavoro.nightShift.detail"), QStringLiteral("Warmer Display")), QStringLiteral("sun.horizon.fill"),
         QStringLiteral("moon.stars.circle.fill")},
        {K::autohideDock, QuaymarkL10n::text(QStringLiteral("veroVavoro.autohideDock.title"), QStringLiteral("Automatically Hide Dock")),
         QuaymarkL10n::text(QStringLiteral("veroVavoro.autohideDock.detail"), QStringLiteral("Dock")),
         QStringLiteral("rectangle.bottomthird.inset.filled"), QStringLiteral("dock.arrow.down.rectangle")},
        {K::autohideMenuBar, QuaymarkL10n::text(QStringLiteral("veroVavoro.autohideMenuBar.title"), QStringLiteral("Automatically Hide Menu Bar")),
         QuaymarkL10n::text(QStringLiteral("veroVavoro.autohideMenuBar.detail"), QStringLiteral("Menu Bar")),
         QStringLiteral("rectangle.topthird.inset.filled"), QStringLiteral("menubar.arrow.up.rectangle")},
        {K::hiddenFiles, QuaymarkL10n::text(QStringLiteral("veroVavoro.hiddenFiles.title"), QStringLiteral("Show Hidden Files")),
         QuaymarkDesktopWords::text(QStringLiteral("veroVavoro.hiddenFiles.detail"), QStringLiteral("Finder"), QStringLiteral("{fileManager}")),
         QStringLiteral("folder.fill.badge.questionmark"), QStringLiteral("folder.fill.badge.questionmark")},
        {K::muteMicrophone, QuaymarkL10n::text(QStringLiteral("veroVavoro.muteMicrophone.title"), QStringLiteral("Mute Microphone")),
         QuaymarkL10n::text(QStringLiteral("veroVavoro.muteMicrophone.detail"), QStringLiteral("Input Volume")), QStringLiteral("mic.fill"),
         QStringLiteral("mic.slash.fill")},
        {K::backNoises, QuaymarkL10n::text(QStringLiteral("veroVavoro.backgroundSounds.title"), QStringLiteral("Background Sounds")),
         QuaymarkL10n::text(QStringLiteral("veroVavoro.backgroundSounds.detail"), QStringLiteral("System Background Audio")), QStringLiteral("ear"),
         QStringLiteral("ear.and.waveform")},
        {K::keyboardScreenCleanMode,
         QuaymarkL10n::text(QStringLiteral("veroVavoro.cleanMode.title"), QStringLiteral("Keyboard & Screen Cleaning Mode")),
         QuaymarkL10n::text(QStringLiteral("veroVavoro.cleanMode.detail"), QStringLiteral("Clean Keyboard and Screen")), QStringLiteral("keyboard"),
         QStringLiteral("keyboard.chevron.compact.down.fill")},
        {K::keepScreenAwake, QuaymarkL10n::text(QStringLiteral("veroVavoro.keepScreenAwake.title"), QStringLiteral("Keep Display Awake")),
         QuaymarkL10n::text(QStringLiteral("veroVavoro.keepScreenAwake.detail"), QStringLiteral("Prevent Display Sleep")), QStringLiteral("sun.max"),
         QStringLiteral("sun.max.fill")},
        {K::reduceSystemMotion, QuaymarkL10n::text(QStringLiteral("veroVavoro.reduceMotion.title"), QStringLiteral("Reduce System Motion")),
         QuaymarkL10n::text(QStringLiteral("veroVavoro.reduceMotion.detail"), QStringLiteral("System Animations")), QStringLiteral("tortoise.fill"),
         QStringLiteral("hare.fill")},
    };
}

} // namespace

const QList<VeroVavoroItem>& VeroVavoroItem::catalog()
{
    // One list per desktop's wording, each built once.
    if (QuaymarkDesktopWords::isOwnDesktop()) {
        static const QList<VeroVavoroItem> ownRows = buildCatalog();
        return ownRows;
    }
    static const QList<VeroVavoroItem> rows = buildCatalog();
    return rows;
}

} // namespace quaymark
