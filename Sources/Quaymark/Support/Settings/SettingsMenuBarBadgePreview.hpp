#pragma once

#include "Models/Apps/RunningAppInfo.hpp"

#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace quaymark {

// A working sketch of the menu-bar status item for the settings window: a black rounded strip with
// the leading symbol and, when app badges are on, one icon and count per running application with
// unread notifications (two samples when none has any). It keeps no state and writes nothing.
class SettingsMenuBarBadgePreview final : public QWidget {
    Q_OBJECT
public:
    // The status item's icon for an application, or nothing (MenuBarIconResolver through
    // MenuBarIcon::toIcon). A mask icon (QIcon::isMask) is a template: it is tinted white; any
    // other keeps its colours.
    using IconResolver = std::function<std::optional<QIcon>(const RunningAppInfo&)>;

    struct Item {
        QString id;               // the application's id; empty for a sample
        std::optional<QIcon> icon; // the resolved icon; none draws the symbol below
        QString symbolName;       // drawn when there is no icon
        QString countText;
        bool operator==(const Item& other) const
        {
            return id == other.id && symbolName == other.symbolName && countText == other.countText
                && icon.has_value() == other.icon.has_value();
        }
    };

    SettingsMenuBarBadgePreview(QList<RunningAppInfo> apps, bool showsAppBadges, IconResolver resolver,
                                QWidget* parent = nullptr);

    // Rebuilt from a new list or switch state.
    void setApps(QList<RunningAppInfo> apps);
    void setShowsAppBadges(bool shows);

    // Running applications with a positive count, in list order (the status item's rule).
    static QList<RunningAppInfo> badgeApps(const QList<RunningAppInfo>& apps);
    // The count as the status item writes it: the number up to 99, "99+" above.
    static QString countText(int count);
    const QList<Item>& items() const { return m_items; }
    bool showsAppBadges() const { return m_showsAppBadges; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    QList<RunningAppInfo> m_apps;
    bool m_showsAppBadges;
    IconResolver m_resolver;
    QList<Item> m_items;
};

} // namespace quaymark
