#pragma once

#include "Models/Permissions/QuaymarkPermission.hpp"
#include "Views/PanelNoticeCard.hpp"

#include <QList>
#include <QString>

namespace quaymark {

// The panel's notice of a user action the permissions stopped: a card naming the feature and the
// permissions it lacks, with a dismiss button. Hidden until a blocked action shows it; the next
// blocked action replaces its text.
class PermissionNoticeView : public PanelNoticeCard {
    Q_OBJECT
public:
    explicit PermissionNoticeView(QWidget* parent = nullptr);

    // Shows the notice for the feature and what it still lacks.
    void present(const QString& featureName, const QList<QuaymarkPermission>& missing);

    // The permission as the user finds it in the system's settings.
    static QString displayName(const QuaymarkPermission& permission);
    // "<feature> needs <permission> and <permission>."
    static QString messageText(const QString& featureName, const QList<QuaymarkPermission>& missing);
};

} // namespace quaymark
