#pragma once

#include "Localization/QuaymarkL10n.hpp"

#include <QString>

namespace quaymark {

// Texts that name what acts on the desktop: on the demo desktop the Mac, macOS and Finder; on the
// user's own desktop "this computer", the desktop's file manager by its entry's name and "the
// Trash". The own desktop's wording is the key with ".ownDesktop" added; "{fileManager}" in it
// becomes the file manager's name. Set at start-up; read from any thread.
namespace QuaymarkDesktopWords {

inline const QString ownDesktopSuffix = QStringLiteral(".ownDesktop");

// Whether the texts speak of the user's own desktop, and its file manager's name (empty: a
// general word for it).
void setOwnDesktop(bool own, const QString& fileManagerName = {});
bool isOwnDesktop();
// "Finder" on the demo desktop; the desktop's file manager's name on the user's own.
QString fileManagerName();

QString text(const QString& key, const QString& demoDefault, const QString& ownDefault);
QString formatArguments(const QString& key, const QString& demoDefault, const QString& ownDefault,
                        std::span<const QuaymarkFormatArgument> arguments);

template <typename... Args>
QString format(const QString& key, const QString& demoDefault, const QString& ownDefault, const Args&... args)
{
    const QuaymarkFormatArgument list[] = {QuaymarkFormatArgument(args)..., QuaymarkFormatArgument(qlonglong(0))};
    return formatArguments(key, demoDefault, ownDefault, std::span<const QuaymarkFormatArgument>(list, sizeof...(Args)));
}

} // namespace QuaymarkDesktopWords

} // namespace quaymark
