#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace quaymark {

class AppState;
class SettingsDesignSecondaryButton;

// What the blocked list shows for an application source: found by bundle identifier.
struct PlayerBlockedApplication {
    QString path; // where the application is installed
    QString name; // its display name
    QImage icon;  // null: the generic application icon
};
using PlayerBlockedApplicationLookup = std::function<std::optional<PlayerBlockedApplication>(const QString& bundleID)>;

// The favicon of a blocked web source in a 32-point frame, the globe until the central state
// hands the favicon over (asked for once, when the icon is made).
class PlayerBlockedSiteIcon final : public QWidget {
    Q_OBJECT
public:
    PlayerBlockedSiteIcon(AppState& state, const QString& key, QWidget* parent = nullptr);
    const std::optional<QImage>& favicon() const { return m_favicon; }
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> m_favicon;
};

// One blocked source: its icon, its name and the button that unblocks it.
class PlayerBlockedSourceRow final : public QWidget {
    Q_OBJECT
public:
    PlayerBlockedSourceRow(AppState& state, const QString& key, const PlayerBlockedApplicationLookup& lookup,
                           QWidget* parent = nullptr);
    const QString& key() const { return m_key; }
    QLabel* nameLabel() const { return m_name; }
    QAbstractButton* unblockButton() const { return m_unblock; }
    QWidget* icon() const { return m_icon; }

    // The name a key shows: the host of "web:" keys, the application's name without ".app" for an
    // installed "app:" one, else the key without its first four characters.
    static QString displayName(const QString& key, const PlayerBlockedApplicationLookup& lookup);

private:
    QString m_key;
    QWidget* m_icon;
    QLabel* m_name;
    QAbstractButton* m_unblock;
};

// The player's settings on the Dock page: the default player button and the list of blocked web
// sites and applications, each with an Unblock button. The list opens by the user or by the
// central state's reveal request; it shows the central state's list as it is published.
class PlayerSettingsSection final : public QWidget {
    Q_OBJECT
public:
    // The object name the settings shell scrolls to when asked to reveal the blocked sources.
    static inline const QString sectionAnchorID = QStringLiteral("player.settings.section");

    PlayerSettingsSection(AppState& state, const QString& defaultPlayerName, std::function<void()> chooseDefaultPlayer,
                          PlayerBlockedApplicationLookup lookup = {}, QWidget* parent = nullptr);

    bool showsBlocked() const { return m_showsBlocked; }
    void setShowsBlocked(bool shows);
    void setDefaultPlayerName(const QString& name);

    SettingsDesignSecondaryButton* defaultPlayerButton() const { return m_defaultButton; }
    QAbstractButton* disclosureButton() const { return m_disclosure; }
    QLabel* countLabel() const { return m_count; }
    // The rows of the open list, in order (none while closed or empty).
    QList<PlayerBlockedSourceRow*> rows() const;
    // The empty text while the open list has no source, else null.
    QLabel* emptyLabel() const { return m_empty; }

private:
    void rebuildList();
    void refreshDisclosure();

    AppState& m_state;
    PlayerBlockedApplicationLookup m_lookup;
    bool m_showsBlocked = false;
    SettingsDesignSecondaryButton* m_defaultButton = nullptr;
    QAbstractButton* m_disclosure = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_chevron = nullptr;
    QWidget* m_divider = nullptr;
    QWidget* m_listHolder = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QPointer<QLabel> m_empty;
};

} // namespace quaymark
