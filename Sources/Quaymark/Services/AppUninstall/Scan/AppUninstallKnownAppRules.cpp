#include "Services/AppUninstall/Scan/AppUninstallKnownAppRules.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/AppUninstall/Scan/AppUninstallCollector.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanner.hpp"
#include "Services/AppUninstall/Scan/AppUninstallSmallNameMatches.hpp"

#include <algorithm>
#include <array>

namespace quaymark::AppUninstallKnownAppRules {

namespace {

using enum Find;
using enum WalkEntries;
using enum Base;

constexpr std::array<Rule, 13> kKnownAppRuleOrder{
    Rule::zed,    Rule::devEco, Rule::androidStudio, Rule::xcode,  Rule::vsCode, Rule::jetBrains, Rule::docker,
    Rule::maestroStudio, Rule::anki, Rule::unity, Rule::unreal, Rule::godot, Rule::raycast,
};

constexpr AppUninstallReasonText kXcodeReason =
    reasonText("uninstall.reason.xcodeCache", "Regenerable Xcode cache or device support files");

constexpr std::array<Leftover, 2> kZedLeftovers{{
    {"/Library/HTTPStorages", walkPrefix, "dev.zed.Zed-", folders, reasonText("uninstall.reason.zedHTTP",
     "Zed versions share this HTTP storage; review it manually")},
    {"/Library/HTTPStorages", walkPrefix, "dev.zed.Zed-", files, reasonText("uninstall.reason.zedHTTP",
     "Zed versions share this HTTP storage; review it manually")},
}};
constexpr std::array<Leftover, 2> kDevEcoLeftovers{{
    {"/Library/Caches/Huawei", singlePath, "", folders, reasonText("uninstall.reason.regenerableCache", "Regenerable DevEco cache")},
    {"/Library/Logs/Huawei", singlePath, "", folders, reasonText("uninstall.reason.logFolder", "DevEco log folder")},
}};
constexpr std::array<Leftover, 7> kAndroidStudioLeftovers{{
    {"/.android/cache", singlePath, "", folders, reasonText("uninstall.reason.androidCache", "Regenerable Android Studio cache")},
    {"/.android/build-cache", singlePath, "", folders, reasonText("uninstall.reason.androidBuildCache", "Android Studio build cache")},
    {"/.android/breakpad", singlePath, "", folders, reasonText("uninstall.reason.androidCrashCache", "Android Studio crash cache")},
    {"/Library/Application Support/Google", walkPrefix, "AndroidStudio", folders, reasonText("uninstall.reason.androidData",
     "Common Android Studio data folder")},
    {"/Google", walkPrefix, "AndroidStudio", folders, reasonText("uninstall.reason.androidData", "Common Android Studio data folder"), configHome},
    {"/Google", walkPrefix, "AndroidStudio", folders, reasonText("uninstall.reason.androidData", "Common Android Studio data folder"), cacheHome},
    {"/Google", walkPrefix, "AndroidStudio", folders, reasonText("uninstall.reason.androidData", "Common Android Studio data folder"), dataHome},
}};
constexpr std::array<Leftover, 8> kXcodeLeftovers{{
    {"/Library/Developer/Xcode/DerivedData", singlePath, "", folders, kXcodeReason},
    {"/Library/Developer/Xcode/iOS DeviceSupport", singlePath, "", folders, kXcodeReason},
    {"/Library/Developer/Xcode/macOS DeviceSupport", singlePath, "", folders, kXcodeReason},
    {"/Library/Developer/Xcode/watchOS DeviceSupport", singlePath, "", folders, kXcodeReason},
    {"/Library/Developer/Xcode/tvOS DeviceSupport", singlePath, "", folders, kXcodeReason},
    {"/Library/Developer/Xcode/xrOS DeviceSupport", singlePath, "", folders, kXcodeReason},
    {"/Library/Developer/CoreSimulator/Caches", singlePath, "", folders, kXcodeReason},
    {"/.Xcode", singlePath, "", folders, kXcodeReason},
}};
constexpr std::array<Leftover, 5> kVSCodeStableLeftovers{{
    {"/.vscode", singlePath, "", folders, reasonText("uninstall.reason.vscodeData", "Common VS Code data folder")},
    {"/Library/Application Support/Code", singlePath, "", folders, reasonText("uninstall.reason.vscodeData",
     "Common VS Code data folder")},
    {"/Library/Caches/com.microsoft.VSCode", singlePath, "", folders, reasonText("uninstall.reason.vscodeCache",
     "Common VS Code cache")},
    {"/Library/Caches/com.microsoft.VSCode.ShipIt", singlePath, "", folders, reasonText("uninstall.reason.vscodeUpdate",
     "VS Code update cache")},
    {"/Code", singlePath, "", folders, reasonText("uninstall.reason.vscodeData", "Common VS Code data folder"), configHome},
}};
constexpr std::array<Leftover, 5> kVSCodeInsidersLeftovers{{
    {"/.vscode-insiders", singlePath, "", folders, reasonText("uninstall.reason.vscodeInsidersData",
     "Common VS Code Insiders data folder")},
    {"/Library/Application Support/Code - Insiders", singlePath, "", folders, reasonText("uninstall.reason.vscodeInsidersData",
     "Common VS Code Insiders data folder")},
    {"/Library/Caches/com.microsoft.VSCodeInsiders", singlePath, "", folders, reasonText("uninstall.reason.vscodeInsidersCache",
     "Common VS Code Insiders cache")},
    {"/Library/Caches/com.microsoft.VSCodeInsiders.ShipIt", singlePath, "", folders,
     reasonText("uninstall.reason.vscodeInsidersUpdate", "VS Code Insiders update cache")},
    {"/Code - Insiders", singlePath, "", folders, reasonText("uninstall.reason.vscodeInsidersData", "Common VS Code Insiders data folder"),
     configHome},
}};
constexpr std::array<Leftover, 6> kJetBrainsLeftovers{{
    {"/Library/Application Support/JetBrains", walkJetBrainsVariant, "", folders, reasonText("uninstall.reason.jetbrainsData",
     "Common JetBrains data folder")},
    {"/Library/Caches/JetBrains", walkJetBrainsVariant, "", folders, reasonText("uninstall.reason.jetbrainsData",
     "Common JetBrains data folder")},
    {"/Library/Logs/JetBrains", walkJetBrainsVariant, "", folders, reasonText("uninstall.reason.jetbrainsData",
     "Common JetBrains data folder")},
    {"/JetBrains", walkJetBrainsVariant, "", folders, reasonText("uninstall.reason.jetbrainsData", "Common JetBrains data folder"), configHome},
    {"/JetBrains", walkJetBrainsVariant, "", folders, reasonText("uninstall.reason.jetbrainsData", "Common JetBrains data folder"), cacheHome},
    {"/JetBrains", walkJetBrainsVariant, "", folders, reasonText("uninstall.reason.jetbrainsData", "Common JetBrains data folder"), dataHome},
}};
constexpr std::array<Leftover, 2> kDockerLeftovers{{
    {"/.docker/buildx", singlePath, "", folders, reasonText("uninstall.reason.dockerCache", "Regenerable Docker cache")},
    {"/.docker/scan", singlePath, "", folders, reasonText("uninstall.reason.dockerCache", "Regenerable Docker cache")},
}};
constexpr std::array<Leftover, 1> kMaestroLeftovers{{
    {"/.mobiledev", singlePath, "", folders, reasonText("uninstall.reason.maestroData", "Common Maestro Studio data folder")},
}};
constexpr std::array<Leftover, 1> kAnkiLeftovers{{
    {"/Library/Application Support/AnkiProgramFiles", singlePath, "", folders, reasonText("uninstall.reason.ankiSupport",
     "Anki support files")},
}};
constexpr std::array<Leftover, 3> kUnityLeftovers{{
    {"/Library/Unity", singlePath, "", folders, reasonText("uninstall.reason.unityData", "Common Unity data folder")},
    {"/unity3d", singlePath, "", folders, reasonText("uninstall.reason.unityData", "Common Unity data folder"), configHome},
    {"/unity3d", singlePath, "", folders, reasonText("uninstall.reason.unityData", "Common Unity data folder"), dataHome},
}};
constexpr std::array<Leftover, 2> kUnrealLeftovers{{
    {"/Library/Application Support/Epic", singlePath, "", folders, reasonText("uninstall.reason.epicData",
     "Common Unreal/Epic data folder")},
    {"/Epic", singlePath, "", folders, reasonText("uninstall.reason.epicData", "Common Unreal/Epic data folder"), configHome},
}};
constexpr std::array<Leftover, 4> kGodotLeftovers{{
    {"/Library/Application Support/Godot", singlePath, "", folders, reasonText("uninstall.reason.godotData",
     "Common Godot data folder")},
    {"/godot", singlePath, "", folders, reasonText("uninstall.reason.godotData", "Common Godot data folder"), configHome},
    {"/godot", singlePath, "", folders, reasonText("uninstall.reason.godotData", "Common Godot data folder"), dataHome},
    {"/godot", singlePath, "", folders, reasonText("uninstall.reason.godotData", "Common Godot data folder"), cacheHome},
}};
constexpr std::array<Leftover, 6> kRaycastLeftovers{{
    {"/Library/Application Support", walkContainsIgnoringCase, "raycast", folders, reasonText("uninstall.reason.raycastData",
     "Common Raycast related folder")},
    {"/Library/Application Scripts", walkContainsIgnoringCase, "raycast", folders, reasonText("uninstall.reason.raycastData",
     "Common Raycast related folder")},
    {"/Library/Containers", walkContainsIgnoringCase, "raycast", folders, reasonText("uninstall.reason.raycastData",
     "Common Raycast related folder")},
    {"/Library/Containers/com.raycast.macos.BrowserExtension", singlePath, "", folders,
     reasonText("uninstall.reason.raycastBrowser", "Raycast browser extension container")},
    {"/Library/Containers/com.raycast.macos.RaycastAppIntents", singlePath, "", folders,
     reasonText("uninstall.reason.raycastIntents", "Raycast App Intents container")},
    {"/Library/Application Support/Code/User/globalStorage", walkContainsIgnoringCase, "raycast", folders,
     reasonText("uninstall.reason.raycastVSCode", "Raycast extension data in VS Code")},
}};

// The desktop ids VS Code is installed under here (Debian package, Flatpak, Snap).
constexpr std::array<const char*, 5> kVSCodeDesktopIDs{
    "code", "code-insiders", "com.visualstudio.code", "com.visualstudio.code.insiders", "code_code",
};

constexpr std::array<const char*, 9> kJetBrainsProductWords{
    "intellij", "pycharm", "webstorm", "goland", "rubymine", "phpstorm", "clion", "datagrip", "rider",
};

bool anyID(const QStringList& ids, auto&& test)
{
    for (const QString& id : ids) {
        if (test(id))
            return true;
    }
    return false;
}

bool containsAll(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (!text.contains(QLatin1String(word)))
            return false;
    }
    return true;
}

bool isVSCodeInsiders(const Inputs& inputs)
{
    return anyID(inputs.bundleIDs, [](const QString& id) { return id.contains(QLatin1String("insider")); })
        || inputs.appName.contains(QLatin1String("insider"));
}

bool namesUnityWord(const QString& name)
{
    const QString word = QStringLiteral("unity");
    for (qsizetype at = name.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = name.indexOf(word, at + 1, Qt::CaseInsensitive)) {
        const bool boundedBefore = at == 0 || !name.at(at - 1).isLetter();
        const qsizetype end = at + word.size();
        const bool boundedAfter = end == name.size() || !name.at(end).isLetter() || name.at(end).isUpper();
        if (boundedBefore && boundedAfter)
            return true;
    }
    return false;
}

} // namespace

Inputs makeInputs(const QString& name, const QStringList& bundleIDs, const QStringList& validBundleIDs,
                  const QStringList& nameVariants)
{
    Inputs inputs{name, name.toLower(), {}, validBundleIDs, nameVariants};
    for (const QString& id : bundleIDs)
        inputs.bundleIDs.append(id.toLower());
    return inputs;
}

std::span<const Rule> rules()
{
    return kKnownAppRuleOrder;
}

bool isUnity(const Inputs& inputs)
{
    return namesUnityWord(inputs.name) || anyID(inputs.bundleIDs, [](const QString& id) {
               const QStringList parts = id.split(QLatin1Char('.'), Qt::SkipEmptyParts);
               return parts.contains(QLatin1String("unity")) || parts.contains(QLatin1String("unity3d"));
           });
}

bool fires(Rule rule, const Inputs& inputs)
{
    const QString& name = inputs.appName;
    const QStringList& ids = inputs.bundleIDs;
    switch (rule) {
    case Rule::zed:
        return anyID(inputs.validBundleIDs, [](const QString& id) { return id.startsWith(QLatin1String("dev.zed.Zed-")); });
    case Rule::devEco:
        return name.contains(QLatin1String("deveco"))
            || anyID(ids, [](const QString& id) { return containsAll(id, {"huawei", "deveco"}); });
    case Rule::androidStudio:
        return name.contains(QLatin1String("android studio")) || anyID(ids, [](const QString& id) {
                   return id.contains(QLatin1String("android"))
                       && (id.contains(QLatin1String("google")) || id.contains(QLatin1String("jetbrains")));
               });
    case Rule::xcode:
        return name.contains(QLatin1String("xcode"))
            || anyID(ids, [](const QString& id) { return containsAll(id, {"apple", "xcode"}); });
    case Rule::vsCode:
        return anyID(ids, [](const QString& id) {
            return containsAll(id, {"microsoft", "vscode"})
                || std::ranges::any_of(kVSCodeDesktopIDs, [&](const char* desktopID) { return id == QLatin1String(desktopID); });
        });
    case Rule::jetBrains:
        if (anyID(ids, [](const QString& id) { return id.contains(QLatin1String("jetbrains")); }))
            return true;
        for (const char* word : kJetBrainsProductWords) {
            if (name.contains(QLatin1String(word)))
                return true;
        }
        return false;
    case Rule::docker:
        return name.contains(QLatin1String("docker"));
    case Rule::maestroStudio:
        return name.contains(QLatin1String("maestro studio")) || ids.contains(QLatin1String("com.maestro.studio"));
    case Rule::anki:
        return name == QLatin1String("anki") || ids.contains(QLatin1String("net.ankiweb.anki"));
    case Rule::unity:
        return isUnity(inputs);
    case Rule::unreal:
        return name.contains(QLatin1String("unreal"));
    case Rule::godot:
        return name.contains(QLatin1String("godot"));
    case Rule::raycast:
        return ids.contains(QLatin1String("com.raycast.macos")) || name.contains(QLatin1String("raycast"));
    }
    return false;
}

std::span<const Leftover> leftovers(Rule rule, const Inputs& inputs)
{
    switch (rule) {
    case Rule::zed:
        return kZedLeftovers;
    case Rule::devEco:
        return kDevEcoLeftovers;
    case Rule::androidStudio:
        return kAndroidStudioLeftovers;
    case Rule::xcode:
        return kXcodeLeftovers;
    case Rule::vsCode:
        if (isVSCodeInsiders(inputs))
            return kVSCodeInsidersLeftovers;
        return kVSCodeStableLeftovers;
    case Rule::jetBrains:
        return kJetBrainsLeftovers;
    case Rule::docker:
        return kDockerLeftovers;
    case Rule::maestroStudio:
        return kMaestroLeftovers;
    case Rule::anki:
        return kAnkiLeftovers;
    case Rule::unity:
        return kUnityLeftovers;
    case Rule::unreal:
        return kUnrealLeftovers;
    case Rule::godot:
        return kGodotLeftovers;
    case Rule::raycast:
        return kRaycastLeftovers;
    }
    return {};
}

bool isJetBrainsVariantMatch(const QString& entryName, const QStringList& nameVariants)
{
    for (const QString& variant : nameVariants) {
        if (AppUninstallSmallNameMatches::isSeparatedNameMatch(entryName, variant))
            return true;
    }
    return false;
}

namespace {

bool passesWalkTest(const Leftover& leftover, const QString& name, const Inputs& inputs)
{
    switch (leftover.find) {
    case walkPrefix:
        return name.startsWith(QLatin1String(leftover.needle));
    case walkJetBrainsVariant:
        return isJetBrainsVariantMatch(name, inputs.nameVariants);
    case walkContainsIgnoringCase:
        return name.contains(QLatin1String(leftover.needle), Qt::CaseInsensitive);
    case singlePath:
        break;
    }
    return false;
}

void offerLeftover(const Leftover& leftover, const Inputs& inputs, const AppUninstallScanner& scanner,
                   AppUninstallCollector& collector)
{
    const AppUninstallRoots& roots = scanner.roots();
    const QString& base = leftover.base == configHome ? roots.configHome
                        : leftover.base == dataHome   ? roots.dataHome
                        : leftover.base == cacheHome  ? roots.cacheHome
                                                      : roots.home;
    const QString path = base + QLatin1String(leftover.suffix);
    const QString reason = QuaymarkL10n::string(QLatin1String(leftover.reason.key), QLatin1String(leftover.reason.defaultValue));
    if (leftover.find == singlePath) {
        if (AppUninstallCollector::fileExistsOrSymlink(path))
            collector.add(path, AppUninstallRisk::possible, reason);
        return;
    }
    for (const AppUninstallDirectoryEntry& entry : scanner.contentsOfDirectory(path)) {
        if (scanner.isCancelled())
            return;
        const bool eligible = leftover.entries == files ? entry.isFileEntry() : entry.isFolderEntry();
        if (eligible && passesWalkTest(leftover, entry.name, inputs))
            collector.add(entry.path, AppUninstallRisk::possible, reason);
    }
}

} // namespace

void scanKnownAppRules(const AppUninstallScanner& scanner, AppUninstallCollector& collector)
{
    const Inputs inputs = makeInputs(collector.target().name, QStringList(collector.bundleIDs().begin(), collector.bundleIDs().end()),
                                     collector.validBundleIDs(), collector.nameVariants());
    for (const Rule rule : kKnownAppRuleOrder) {
        if (!fires(rule, inputs))
            continue;
        for (const Leftover& leftover : leftovers(rule, inputs))
            offerLeftover(leftover, inputs, scanner, collector);
    }
}

} // namespace quaymark::AppUninstallKnownAppRules
