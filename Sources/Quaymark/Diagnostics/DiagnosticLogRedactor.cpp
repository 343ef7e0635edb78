#include "Diagnostics/DiagnosticLogRedactor.hpp"

#include <QRegularExpression>

namespace quaymark {

namespace {

struct Patterns {
    QRegularExpression url;
    QRegularExpression email;
    QRegularExpression path;

    Patterns()
        : url(QStringLiteral(R"((?i)\bhttps?://[^\s<>"']+)"), QRegularExpression::UseUnicodePropertiesOption)
        , email(QStringLiteral(R"((?i)\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,}\b)"),
                QRegularExpression::UseUnicodePropertiesOption)
        // Each macOS root with its Linux counterpart: homes, mounted volumes, variable data,
        // installed programs.
        , path(QStringLiteral(R"((?<![A-Za-z0-9])(?:file://)?/(?:Users|home|root|Volumes|media|run/media|mnt|private/var|var|tmp|Applications|opt|Library|System/Library)/[^\s<>"']+)"),
               QRegularExpression::UseUnicodePropertiesOption)
    {
    }
};

// One compiled set per thread: matching never shares pattern state across threads.
const Patterns& patterns()
{
    thread_local const Patterns compiled;
    return compiled;
}

void replaceAll(QString& text, const QRegularExpression& pattern, const QString& replacement)
{
    if (pattern.isValid())
        text.replace(pattern, replacement);
}

} // namespace

QString DiagnosticLogRedactor::redact(const QString& text, const QString& homeDirectory)
{
    QString result = text;
    const Patterns& p = patterns();
    // Each pattern needs a character the text may lack; skipping the match then changes nothing.
    if (result.contains(QLatin1String("://")))
        replaceAll(result, p.url, QStringLiteral("<redacted-url>"));
    if (result.contains(QLatin1Char('@')))
        replaceAll(result, p.email, QStringLiteral("<redacted-email>"));
    if (result.contains(QLatin1Char('/')))
        replaceAll(result, p.path, QStringLiteral("<redacted-path>"));
    if (!homeDirectory.isEmpty())
        result.replace(homeDirectory, QStringLiteral("<redacted-home>"), Qt::CaseSensitive);
    return result;
}

} // namespace quaymark
