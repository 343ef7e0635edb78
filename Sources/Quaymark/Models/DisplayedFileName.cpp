#include "Models/DisplayedFileName.hpp"

#include "Foundation/NativePath.hpp"
#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

QString displayedFileName(const QString& name)
{
    if (!NativePath::hasUndecodableBytes(name))
        return name;
    return QuaymarkL10n::format(QStringLiteral("file.name.invalidEncoding"), QStringLiteral("%@ (invalid encoding)"),
                                NativePath::decodedForDisplay(name));
}

QString editableFileName(const QString& name)
{
    return NativePath::decodedForDisplay(name);
}

} // namespace quaymark
