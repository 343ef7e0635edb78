#pragma once

#include <QString>
#include <QStringList>

namespace quaymark {

// The switches answered before anything else starts.
struct QuaymarkCommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Invalid };

    Action action = Action::Run;
    QString error; // for Invalid

    static QuaymarkCommandLine parse(const QStringList& arguments);
    static QString helpText(const QString& programName);
    static QString versionText();
};

} // namespace quaymark
