#pragma once

#include "Models/Browsers/BrowserProgramAccessSnapshot.hpp"
#include "Models/Apps/RunningAppInfo.hpp"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QRectF>

#include <optional>

class QLabel;


namespace quaymark {

class RunningAppsState;

// One entry of the locked programs' menu: its title and the applications it unlocks.
struct LockedProgramsMenuEntry {
    QString title;
    QList<RunningAppInfo> apps;

    bool operator==(const LockedProgramsMenuEntry& other) const;
};

// The rules of the locked programs' card, without any widget.
namespace LockedProgramsRowModel {
using AccessMap = QHash<QString, BrowserProgramAccessSnapshot>;

// The snapshots of the applications, in order, each only when taken for the application's process.
QList<BrowserProgramAccessSnapshot> snapshots(const QList<RunningAppInfo>& apps, const AccessMap& access);
// "Show Tabs and Conversations", "Show Conversations" or "Show Tabs".
QString title(const QList<BrowserProgramAccessSnapshot>& snapshots);
// At least one snapshot, and every one still checking: the card waits.
bool allChecking(const QList<BrowserProgramAccessSnapshot>& snapshots);
// The name a browser entry carries: Chrome, Safari or Edge, else the application's own name.
QString browserName(BrowserProgramKind kind, const RunningAppInfo& app);
// One entry per browser, in order, then one for the AI applications (one entry for all of them).
QList<LockedProgramsMenuEntry> menuEntries(const QList<RunningAppInfo>& apps, const AccessMap& access);
// "%d apps", after the title of an entry that stands for two or more applications.
QString appCountSuffix(qsizetype count);

// The entry image: up to three icons of 16 points side by side, 2 points apart.
inline constexpr double menuIconSide = 16;
inline constexpr double menuIconPitch = 18;
inline constexpr int menuIconLimit = 3;
QSizeF menuIconSize(int iconCount);
QRectF menuIconRect(int index);
// The icons of the first three applications (those without one skipped), or none when none has one.
std::optional<QPixmap> menuIcon(const QList<RunningAppInfo>& apps, double devicePixelRatio = 1.0);
} // namespace LockedProgramsRowModel

// The card below the application rows inviting the user to enable access for the programs that
// still wait for it. Pressing it starts the permission flow at once when there is one entry, else
// opens the menu of entries under its "Enable" pill. Main thread.
class LockedProgramsRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit LockedProgramsRow(RunningAppsState* state, QWidget* parent = nullptr);

    // The locked applications shown now; the card redraws from their snapshots.
    void setApps(QList<RunningAppInfo> apps);
    const QList<RunningAppInfo>& apps() const { return m_apps; }
    QString titleText() const;
    // While every snapshot is checking: disabled, a spinner in place of the pill.
    bool isWaiting() const { return m_waiting; }
    QWidget* enablePill() const;

    // Starts the flow at once or opens the menu; the menu shown, or null.
    QMenu* showLockedProgramsMenu();
    QMenu* menu() const { return m_menu; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QPointer<RunningAppsState> m_state;
    QList<RunningAppInfo> m_apps;
    bool m_waiting = false;
    QLabel* m_title = nullptr;
    QLabel* m_pill = nullptr;
    QWidget* m_spinner = nullptr;
    QPointer<QMenu> m_menu;
};

} // namespace quaymark
