#pragma once

#include <QSet>
#include <QString>

namespace quaymark {

// The system motion options that the reduce-motion switch changes.
class SystemMotionDefaultSettings {
public:
    static const QSet<QString>& allOptionIDs()
    {
        static const QSet<QString> ids{
            QStringLiteral("systemReduceMotion"), QStringLiteral("windowAnimation"),
            QStringLiteral("scrollAnimation"),    QStringLiteral("windowResize"),
            QStringLiteral("quickLook"),          QStringLiteral("scrollRubberband"),
            QStringLiteral("documentRevision"),   QStringLiteral("fullscreenToolbar"),
            QStringLiteral("browserColumn"),      QStringLiteral("dockLaunch"),
            QStringLiteral("missionControl"),     QStringLiteral("launchpadShow"),
            QStringLiteral("launchpadHide"),      QStringLiteral("launchpadPage"),
            QStringLiteral("finderAnimation"),
        };
        return ids;
    }
};

} // namespace quaymark
