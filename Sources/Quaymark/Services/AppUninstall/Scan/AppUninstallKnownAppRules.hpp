#pragma once

#include "Services/AppUninstall/Scan/AppUninstallReasonText.hpp"

#include <QString>
#include <QStringList>

#include <span>

namespace quaymark {

class AppUninstallCollector;
class AppUninstallScanner;

// The last stage of the leftover scan: thirteen rules for families of applications that leave data
// where no generic search looks. Every leftover lies in the home folder and is offered as possible;
// the rules' Linux rows follow their Library rows and lie in the XDG base folders.
namespace AppUninstallKnownAppRules {

enum class Rule { zed, devEco, androidStudio, xcode, vsCode, jetBrains, docker, maestroStudio, anki, unity, unreal, godot, raycast };

// How a leftover is found: one path, or the entries of a folder whose names pass a test.
enum class Find { singlePath, walkPrefix, walkJetBrainsVariant, walkContainsIgnoringCase };
// Which entries of a walk are eligible besides symbolic links.
enum class WalkEntries { folders, files };
// The folder a leftover's suffix follows: the home, or one of the XDG base folders (Linux rows).
enum class Base { home, configHome, dataHome, cacheHome };

struct Leftover {
    const char* suffix; // after the base folder's path
    Find find;
    const char* needle; // the prefix or the contained text of a walk
    WalkEntries entries;
    AppUninstallReasonText reason;
    Base base = Base::home;
};

// What the rules read of the target, taken once at the stage's start.
struct Inputs {
    QString name;               // as the target gives it
    QString appName;            // lower-cased
    QStringList bundleIDs;      // every related identifier, lower-cased
    QStringList validBundleIDs; // as the collector holds them
    QStringList nameVariants;
};

Inputs makeInputs(const QString& name, const QStringList& bundleIDs, const QStringList& validBundleIDs,
                  const QStringList& nameVariants);

// The rules in the order they run.
std::span<const Rule> rules();
bool fires(Rule rule, const Inputs& inputs);
// The rule's leftovers in the order it adds them (the VS Code rule picks its edition's list).
std::span<const Leftover> leftovers(Rule rule, const Inputs& inputs);

// The word "unity" in the name (bounded by non-letters, or a capital after it as in "UnityHub"),
// or an identifier with a part "unity" or "unity3d"; "Community" is no Unity.
bool isUnity(const Inputs& inputs);
// An entry of a JetBrains folder named after a variant, alone or followed by " ", "-", "_", ".".
bool isJetBrainsVariantMatch(const QString& entryName, const QStringList& nameVariants);

// Runs every rule that fires and offers its leftovers as possible.
void scanKnownAppRules(const AppUninstallScanner& scanner, AppUninstallCollector& collector);

} // namespace AppUninstallKnownAppRules
} // namespace quaymark
