#pragma once

#include "Models/AutoQuit/AutoQuitApplicationRule.hpp"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quaymark {

// Keeps the program itself out of auto-quit. The program's identity is computed once, on first
// use; the overloads taking an identity are the same rules for any program.
namespace AutoQuitSelfProtection {

struct Identity {
    std::optional<QString> bundleIdentifier;
    QUrl bundleURL; // standardised
};

const Identity& own();
std::optional<QString> bundleIdentifier();
QUrl bundleURL();

// "path:" and the standardised bundle path.
QString pathKey(const Identity& identity);
QString pathKey();
// "bundle:" and the identifier when it is not empty, else the path key.
QString key(const Identity& identity);
QString key();

// The same identifier (when the program has one), else the same standardised bundle URL.
bool matches(const Identity& identity, const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL);
bool matches(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL);

// The program's own rule, never quitting, listed while the default choice is not off.
std::optional<AutoQuitApplicationRule> rule(const Identity& identity, AutoQuitChoice defaultChoice);
std::optional<AutoQuitApplicationRule> rule(AutoQuitChoice defaultChoice);

// The rules for display: every rule for the program dropped, its own rule added under a default
// that applies, sorted stably by the choice's seconds, then by name in localized standard order.
QList<AutoQuitApplicationRule> applying(const Identity& identity, QList<AutoQuitApplicationRule> rules,
                                        AutoQuitChoice defaultChoice);
QList<AutoQuitApplicationRule> applying(QList<AutoQuitApplicationRule> rules, AutoQuitChoice defaultChoice);

} // namespace AutoQuitSelfProtection

} // namespace quaymark
