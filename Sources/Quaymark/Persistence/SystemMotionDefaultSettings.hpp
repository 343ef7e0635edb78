#pragma once

#include "Persistence/MotionDefaultValue.hpp"

#include <QList>
#include <QSet>
#include <QString>

#include <utility>

namespace quaymark {

// One preference and the value that reduces motion.
struct MotionDefaultSetting {
    QString domain;
    QString key;
    MotionDefaultValue value;

    bool operator==(const MotionDefaultSetting&) const = default;
};

// One selectable motion effect.
struct SystemMotionEffectOption {
    QString id;
    QString title;
    QString detail;
    MotionDefaultSetting setting;
};

// The system motion options that the reduce-motion switch changes, and the selection helpers.
class SystemMotionDefaultSettings {
public:
    static inline const QString selectedOptionsKey = QStringLiteral("Quaymark.veroVavoro.reduceSystemMotion.selectedOptions.v1");
    static inline const QString reduceMotionOptionID = QStringLiteral("systemReduceMotion");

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

    // The fifteen options in table order; texts in the language of the first use, in the words of
    // the desktop in use.
    static const QList<SystemMotionEffectOption>& options();
    // The same table without its texts: each option's id and setting.
    static const QList<std::pair<QString, MotionDefaultSetting>>& settingTable();

    // The desktop's own animation switch (GNOME's), turned off beside the reduce-motion option.
    static const MotionDefaultSetting& desktopAnimationsSetting();

    // The selection a stored choice stands for: the known ids of it, all options for an empty one.
    static QSet<QString> selection(const QSet<QString>& storedIDs);
    // What is stored for a choice: its known ids (an empty result reads back as all options).
    static QSet<QString> storedChoice(const QSet<QString>& ids);
    // The settings of the selected options in table order; the desktop's animation switch follows
    // the reduce-motion option when asked for.
    static QList<MotionDefaultSetting> settings(const QSet<QString>& selectedIDs, bool withDesktopAnimations = false);


    // Whether a restore may write this preference: one of the table's (or the desktop switch).
    static bool isKnownPreference(const QString& domain, const QString& key);
};

} // namespace quaymark
