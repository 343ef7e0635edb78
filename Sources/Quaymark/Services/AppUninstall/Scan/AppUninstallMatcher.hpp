#pragma once

#include <QChar>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace quaymark {

// Tests of identifiers and names that tie a file to an application.
namespace AppUninstallMatcher {

// At least two dot-separated parts (empty ones dropped), each starting with a letter or digit and
// made of letters, digits, "-" and "_".
bool isReverseDNSBundleID(const QString& identifier);
// A character of the control category (tab, line feed, ...).
bool hasControlCharacter(const QString& text);
// "iCloud." followed by a reverse-DNS identifier, with no "/" and no control character.
bool isICloudContainerID(const QString& identifier);
// (vendor, product), lower-cased, of the first sorted identifier with three or more parts whose
// last two parts have three or more characters each.
std::optional<std::pair<QString, QString>> vendorProductTokens(const QSet<QString>& bundleIDs);
// ".", "-", "_", " " and "/".
bool isBoundary(QChar character);
// The needle in the text, letter case ignored, with a boundary (or the text's end) on both sides;
// only the first occurrence is examined.
bool boundedContains(const QString& text, const QString& needle);

} // namespace AppUninstallMatcher

} // namespace quaymark
