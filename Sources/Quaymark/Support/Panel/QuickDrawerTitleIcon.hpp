#pragma once

#include "Models/Shortcuts/DrawerShortcutKind.hpp"

#include <QHash>
#include <QIcon>
#include <QWidget>

namespace quaymark {

// The 26-point icon at the left of the application, Finder and settings drawer headers.
class QuickDrawerTitleIcon final : public QWidget {
    Q_OBJECT
public:
    explicit QuickDrawerTitleIcon(DrawerShortcutKind kind, QWidget* parent = nullptr);

    DrawerShortcutKind kind() const { return m_kind; }

    // One image per kind's raw value, made on first use from the drawer icon resources
    // ("SettingsDrawer", "FinderDrawer", "ApplicationDrawer"), else the line icons, and kept for
    // the life of the process.
    static const QHash<QString, QIcon>& iconTable();
    // How the table is made, from the resource folder given.
    static QHash<QString, QIcon> makeIconTable(const QString& resourceDirectory);

    QSize sizeHint() const override { return {26, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DrawerShortcutKind m_kind;
};

} // namespace quaymark
