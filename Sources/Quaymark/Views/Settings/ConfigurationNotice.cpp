#include "Views/Settings/ConfigurationNotice.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <QDir>

namespace quaymark {

namespace {

// A path as the user reads it, only shown: the home folder as "~", and it may wrap after each separator, dot or dash (a
// zero-width space), since a path is longer than a notice is wide.
QString shownPath(const QString& path)
{
    const QString home = QDir::homePath();
    const QString abbreviated = home.size() > 1 && path.startsWith(home + u'/') ? u'~' + path.mid(home.size()) : path;
    QString shown;
    for (const QChar c : QDir::toNativeSeparators(abbreviated)) {
        shown += c;
        if (c == u'/' || c == u'.' || c == u'-')
            shown += QChar(0x200B);
    }
    return shown;
}

QString namedKeys(const QStringList& keys)
{
    const QString named = keys.mid(0, ConfigurationNotice::maximumNamedKeys).join(QStringLiteral(", "));
    if (keys.size() <= ConfigurationNotice::maximumNamedKeys)
        return named;
    return QuaymarkL10n::format(QStringLiteral("configuration.notice.moreKeys"), QStringLiteral("%@ and %d more"), named,
                                qlonglong(keys.size() - ConfigurationNotice::maximumNamedKeys));
}

} // namespace

ConfigurationNotice ConfigurationNotice::afterLoad(const QuaymarkConfigurationLoadReport& report, const QString& filePath)
{
    ConfigurationNotice notice;
    notice.title = QuaymarkL10n::string(QStringLiteral("configuration.notice.reset.title"), QStringLiteral("Settings Reset"));
    const QString what = report.wholeFile
        ? QuaymarkL10n::string(QStringLiteral("configuration.notice.reset.all"),
                               QStringLiteral("Quaymark could not read its settings file and started with the default settings."))
        : QuaymarkL10n::format(QStringLiteral("configuration.notice.reset.some"),
                               QStringLiteral("Quaymark could not read some settings and reset them to their defaults: %@."),
                               namedKeys(report.resetKeys));
    const QString where = report.keptAs
        ? QuaymarkL10n::format(QStringLiteral("configuration.notice.keptAs"), QStringLiteral("The file as it was is kept as %@."),
                               shownPath(*report.keptAs))
        : QuaymarkL10n::format(QStringLiteral("configuration.notice.notKept"),
                               QStringLiteral("The file as it was stays at %@ until Quaymark can copy it aside."),
                               shownPath(filePath));
    notice.message = what + u' ' + where;
    return notice;
}

ConfigurationNotice ConfigurationNotice::newerFile(qint64 fileVersion, qint64 supportedVersion)
{
    return {QuaymarkL10n::string(QStringLiteral("configuration.notice.newer.title"), QStringLiteral("Settings From a Newer Quaymark")),
            QuaymarkL10n::format(QStringLiteral("configuration.notice.newer"),
                                 QStringLiteral("A newer version of Quaymark wrote your settings file (version %d; this one "
                                                "reads version %d). Quaymark uses the settings it knows; the others stay in "
                                                "the file for the newer version. Update Quaymark to use them all."),
                                 qlonglong(fileVersion), qlonglong(supportedVersion))};
}

ConfigurationNotice ConfigurationNotice::saveFailed(const QString& description)
{
    return {QuaymarkL10n::string(QStringLiteral("configuration.notice.saveFailed.title"), QStringLiteral("Settings Not Saved")),
            QuaymarkL10n::format(QStringLiteral("configuration.notice.saveFailed"),
                                 QStringLiteral("Quaymark could not save your settings (%@). It keeps trying; your changes "
                                                "stay in effect while Quaymark runs."),
                                 description)};
}

} // namespace quaymark
