#include "Models/DisplayedFileName.hpp"

#include "Foundation/NativePath.hpp"
#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

namespace {

// Control characters as their pictures ("\n" is U+240A), and the line breaks Unicode adds as the
// newline symbol: a name stays one line, each of its characters seen.
QString withVisibleControls(QString text)
{
    for (QChar& c : text) {
        const char16_t code = c.unicode();
        if (code < 0x20)
            c = QChar(char16_t(0x2400 + code));
        else if (code == 0x7f)
            c = QChar(char16_t(0x2421));
        else if (code == 0x85 || code == 0x2028 || code == 0x2029)
            c = QChar(char16_t(0x2424));
    }
    return text;
}

} // namespace

QString displayedFileName(const QString& name)
{
    if (!NativePath::hasUndecodableBytes(name))
        return withVisibleControls(name);
    return QuaymarkL10n::format(QStringLiteral("file.name.invalidEncoding"), QStringLiteral("%@ (invalid encoding)"),
                                withVisibleControls(NativePath::decodedForDisplay(name)));
}

QString editableFileName(const QString& name)
{
    return NativePath::decodedForDisplay(name);
}

} // namespace quaymark
