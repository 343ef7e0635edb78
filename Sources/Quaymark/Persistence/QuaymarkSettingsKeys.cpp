#include "Persistence/QuaymarkSettingsKeys.hpp"

#include "Persistence/QuaymarkConfigurationCodec.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

using Config = QuaymarkConfiguration;
using KeyKind = QuaymarkSettingsKey::Kind;
using Value = QuaymarkSettingValue;

template <class T>
using Field = T& (*)(Config&);

template <class T>
T& at(const Config& configuration, Field<T> field)
{
    return field(const_cast<Config&>(configuration));
}

// Flags, enumerations and plain text: the field as it is.
template <class T>
QuaymarkSettingsKey direct(const char* key, KeyKind kind, Field<T> field)
{
    return {QString::fromLatin1(key), kind, [field](const Config& c) { return Value(at(c, field)); },
            [field](Config& c, const Value& v) {
                if (const T* value = std::get_if<T>(&v))
                    field(c) = *value;
            }};
}

// A size outside the range a stored document accepts is refused, so the document always saves.
QuaymarkSettingsKey size(const char* key, Field<double> field, double low, double high)
{
    return {QString::fromLatin1(key), KeyKind::size, [field](const Config& c) { return Value(at(c, field)); },
            [field, low, high](Config& c, const Value& v) {
                if (const double* value = std::get_if<double>(&v); value && std::isfinite(*value) && *value >= low
                    && *value <= high)
                    field(c) = *value;
            }};
}

template <class T>
QuaymarkSettingsKey jsonText(const char* key, Field<T> field)
{
    return {QString::fromLatin1(key), KeyKind::jsonText,
            [field](const Config& c) -> Value {
                const auto bytes = encodeJsonBytes(at(c, field));
                if (!bytes)
                    return std::monostate{};
                return QString::fromUtf8(*bytes);
            },
            [field](Config& c, const Value& v) {
                const QString* text = std::get_if<QString>(&v);
                if (!text)
                    return;
                if (auto decoded = decodeJsonBytes<T>(text->toUtf8()))
                    field(c) = std::move(*decoded);
            }};
}

QuaymarkSettingsKey lineList(const char* key, Field<QStringList> field)
{
    return {QString::fromLatin1(key), KeyKind::lineText,
            [field](const Config& c) { return Value(at(c, field).join(QLatin1Char('\n'))); },
            [field](Config& c, const Value& v) {
                if (const QString* text = std::get_if<QString>(&v))
                    field(c) = QuaymarkSettingsKeys::splitLines(*text);
            }};
}

QuaymarkSettingsKey lineSet(const char* key, Field<QSet<QString>> field)
{
    return {QString::fromLatin1(key), KeyKind::sortedLineText,
            [field](const Config& c) {
                const QSet<QString>& set = at(c, field);
                return Value(QuaymarkSettingsKeys::sortedByScalars(QStringList(set.cbegin(), set.cend())).join(QLatin1Char('\n')));
            },
            [field](Config& c, const Value& v) {
                if (const QString* text = std::get_if<QString>(&v)) {
                    const QStringList pieces = QuaymarkSettingsKeys::splitLines(*text);
                    field(c) = QSet<QString>(pieces.cbegin(), pieces.cend());
                }
            }};
}

QuaymarkSettingsKey seconds(const char* key, Field<AutoQuitChoice> field)
{
    return {QString::fromLatin1(key), KeyKind::seconds,
            [field](const Config& c) { return Value(AutoQuitChoices::toRaw(at(c, field))); },
            [field](Config& c, const Value& v) {
                if (const qint64* value = std::get_if<qint64>(&v))
                    field(c) = AutoQuitChoices::fromRaw(*value).value_or(AutoQuitChoice::off);
            }};
}

using TextMap = QMap<QString, QString>;
using TextListMap = QMap<QString, QStringList>;

#define QM_FIELD(type, path) static_cast<Field<type>>([](Config& c) -> type& { return c.path; })

std::vector<QuaymarkSettingsKey> makeTable()
{
    using Codec = QuaymarkConfigurationCodec;
    const double fontLow = Codec::minimumPanelFontSize, fontHigh = Codec::maximumPanelFontSize;
    const double iconLow = Codec::minimumIconSize, iconHigh = Codec::maximumIconSize;
    return {
        size("Quaymark.panelFontSize", QM_FIELD(double, appearance.panelFontSize), fontLow, fontHigh),
        direct("Quaymark.theme", KeyKind::enumeration, QM_FIELD(QuaymarkTheme, appearance.theme)),
        direct("Quaymark.panelAnimationEnabled", KeyKind::flag, QM_FIELD(bool, appearance.panelAnimationEnabled)),
        direct("Quaymark.panelAnimationStyle", KeyKind::enumeration, QM_FIELD(PanelAnimationStyle, appearance.panelAnimationStyle)),
        direct("Quaymark.centeredPanelAnimationEnabled", KeyKind::flag, QM_FIELD(bool, appearance.centeredPanelAnimationEnabled)),
        direct("Quaymark.centeredPanelAnimationStyle", KeyKind::enumeration,
               QM_FIELD(CenteredPanelAnimationStyle, appearance.centeredPanelAnimationStyle)),
        direct("Quaymark.runningChildListDensity", KeyKind::enumeration,
               QM_FIELD(RunningChildListDensity, appearance.runningChildListDensity)),
        direct("Quaymark.launchpadAppGridDensity", KeyKind::enumeration,
               QM_FIELD(ApplicationDrawerGridDensity, appearance.applicationGridDensity)),
        size("Quaymark.launchpadAppIconSize", QM_FIELD(double, appearance.applicationIconSize), iconLow, iconHigh),
        direct("Quaymark.windowPreviewEnabled", KeyKind::flag, QM_FIELD(bool, appearance.windowPreviewEnabled)),
        direct("Quaymark.browserTabPreviewEnabled", KeyKind::flag, QM_FIELD(bool, appearance.browserTabPreviewEnabled)),
        direct("Quaymark.browserModuleEnabled", KeyKind::flag, QM_FIELD(bool, appearance.browserModuleEnabled)),
        direct("Quaymark.menuBarBadgesEnabled", KeyKind::flag, QM_FIELD(bool, menuBarBadgesEnabled)),
        direct("Quaymark.networkAccessEnabled", KeyKind::flag, QM_FIELD(bool, networkAccessEnabled)),
        direct("Quaymark.settingsDrawerShortcutEnabled", KeyKind::flag, QM_FIELD(bool, settingsDrawerShortcutEnabled)),
        direct("Quaymark.finderDrawerShortcutEnabled", KeyKind::flag, QM_FIELD(bool, finderDrawerShortcutEnabled)),
        direct("Quaymark.applicationDrawerShortcutEnabled", KeyKind::flag, QM_FIELD(bool, applicationDrawerShortcutEnabled)),
        direct("Quaymark.launchpadGestureOpensApplicationDrawer", KeyKind::flag,
               QM_FIELD(bool, launchpadGestureOpensApplicationDrawer)),
        direct("Quaymark.trackpadTopCenterOpensMainPanel", KeyKind::flag, QM_FIELD(bool, trackpadTopCenterOpensMainPanel)),
        direct("Quaymark.notchHoverOpensMainPanel", KeyKind::flag, QM_FIELD(bool, notchHoverOpensMainPanel)),
        direct("Quaymark.windowLayoutRemembersPositions", KeyKind::flag, QM_FIELD(bool, windowLayoutRemembersPositions)),
        direct("Quaymark.windowLayoutEnabled", KeyKind::flag, QM_FIELD(bool, windowLayoutEnabled)),
        direct("Quaymark.windowLayoutShowsQuarters", KeyKind::flag, QM_FIELD(bool, windowLayoutShowsQuarters)),
        direct("Quaymark.defaultPlayerAppPath", KeyKind::plainText, QM_FIELD(QString, playback.defaultPlayerAppPath)),
        seconds("Quaymark.defaultAutoQuitChoice", QM_FIELD(AutoQuitChoice, playback.defaultAutoQuitChoice)),
        size("Quaymark.runningAppIconSize", QM_FIELD(double, appearance.runningAppIconSize), iconLow, iconHigh),
        direct("Quaymark.pinnedShortcutShowsTitle", KeyKind::flag, QM_FIELD(bool, appearance.pinnedShortcutShowsTitle)),
        direct("Quaymark.launchpadAppShowsTitle", KeyKind::flag, QM_FIELD(bool, appearance.applicationShowsTitle)),
        jsonText("Quaymark.settingsDrawerCategoryOrder.v1", QM_FIELD(QStringList, settingsDrawer.categoryOrder)),
        jsonText("Quaymark.settingsDrawerItemOrderByCategory.v1",
                 QM_FIELD(TextListMap, settingsDrawer.itemOrderByCategory)),
        jsonText("Quaymark.settingsDrawerItemCategoryOverrides.v1",
                 QM_FIELD(TextMap, settingsDrawer.itemCategoryOverrides)),
        jsonText("Quaymark.launchpadCategoryOrder.v1", QM_FIELD(QStringList, applicationDrawer.categoryOrder)),
        jsonText("Quaymark.launchpadAppOrderByCategory.v1",
                 QM_FIELD(TextListMap, applicationDrawer.appOrderByCategory)),
        jsonText("Quaymark.launchpadAppCategoryOverrides.v1",
                 QM_FIELD(TextMap, applicationDrawer.appCategoryOverrides)),
        jsonText("Quaymark.launchpadAppSearchAliases.v1", QM_FIELD(TextMap, applicationDrawer.searchAliases)),
        lineList("Quaymark.horizontalRunningAppOrder.v1", QM_FIELD(QStringList, runningApps.horizontalOrder)),
        lineList("Quaymark.verticalRunningAppOrder.v1", QM_FIELD(QStringList, runningApps.verticalOrder)),
        jsonText("Quaymark.verticalWindowOrder.v1", QM_FIELD(QList<VerticalWindowOrderKey>, runningApps.windowOrder)),
        lineSet("Quaymark.hiddenVerticalRunningAppIDs.v1", QM_FIELD(QSet<QString>, runningApps.hiddenAppIDs)),
        lineSet("Quaymark.chromeCollapsedWindowIDs.v1", QM_FIELD(QSet<QString>, runningApps.collapsedWindowIDs)),
        lineSet("Quaymark.divedCollapsedSectionIDs.v1", QM_FIELD(QSet<QString>, runningApps.collapsedDivedSectionIDs)),
        lineSet("Quaymark.divedCollapsedProjectIDs.v2", QM_FIELD(QSet<QString>, runningApps.collapsedDivedProjectIDs)),
        lineSet("Quaymark.divedExpandedProjectIDs.v2", QM_FIELD(QSet<QString>, runningApps.expandedDivedProjectIDs)),
        jsonText("Quaymark.finderDrawerSidebarOrder.v2", QM_FIELD(QStringList, finderDrawer.sidebarOrder)),
        jsonText("Quaymark.finderDrawerAddedFolderPaths.v1", QM_FIELD(QStringList, finderDrawer.addedFolderPaths)),
        jsonText("Quaymark.finderDrawerHiddenFolderPaths.v1", QM_FIELD(QStringList, finderDrawer.hiddenFolderPaths)),
        jsonText("Quaymark.finderDrawerSortModesByFolder.v1", QM_FIELD(TextMap, finderDrawer.sortModesByFolder)),
        jsonText("Quaymark.finderDrawerCustomTags.v1", QM_FIELD(QList<QuaymarkFinderTag>, finderDrawer.customTags)),
        direct("Quaymark.finderDrawerHasCustomSidebarOrder.v1", KeyKind::flag, QM_FIELD(bool, finderDrawer.hasCustomSidebarOrder)),
        direct("Quaymark.finderDrawerOpensCreatedFile.v1", KeyKind::flag,
               QM_FIELD(bool, finderDrawer.opensCreatedFileAfterCreation)),
    };
}

#undef QM_FIELD

} // namespace

const std::vector<QuaymarkSettingsKey>& QuaymarkSettingsKeys::all()
{
    static const std::vector<QuaymarkSettingsKey> table = makeTable();
    return table;
}

const QuaymarkSettingsKey* QuaymarkSettingsKeys::find(const QString& key)
{
    for (const QuaymarkSettingsKey& entry : all())
        if (entry.key == key)
            return &entry;
    return nullptr;
}

QStringList QuaymarkSettingsKeys::splitLines(const QString& text)
{
    QStringList pieces;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // CR LF is one character, not a separator.
        if (c == QLatin1Char('\n') && !(i > 0 && text.at(i - 1) == QLatin1Char('\r'))) {
            if (!current.isEmpty())
                pieces.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        pieces.append(current);
    return pieces;
}

QStringList QuaymarkSettingsKeys::sortedByScalars(QStringList values)
{
    std::sort(values.begin(), values.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return values;
}

const QSet<QString>& quaymarkRuntimeOnlyKeys()
{
    static const QSet<QString> keys{
        QStringLiteral("Quaymark.settingsDrawerRecentUse.v1"),
        QStringLiteral("Quaymark.finderDrawerRecentMoveTargets.v1"),
        QStringLiteral("Quaymark.finderDrawerRecentAccessFolders.v1"),
        QStringLiteral("Quaymark.finderDrawerRecentAccessSuppression.v1"),
        QStringLiteral("Quaymark.hasDisplayedPlayer"),
        QStringLiteral("Quaymark.systemDockBackup.v1"),
        QStringLiteral("Quaymark.systemDockHandoff.v1"),
    };
    return keys;
}

} // namespace quaymark
