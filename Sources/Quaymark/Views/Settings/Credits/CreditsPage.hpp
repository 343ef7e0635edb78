#pragma once

#include "Views/Settings/Credits/OpenSourceLicense.hpp"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace quaymark {

class SettingsChromeRow;
class SettingsView;

// A product whose ideas shaped some features: a row of the references card.
struct CreditsReference {
    QString icon;
    QString title;
    QString description;
    std::optional<QString> link; // no link control when absent or not a URL
};

// The Credits page: the open-source components with their licence capsules (each opens the
// licence sheet through the view's state) and the products that inspired the program.
class CreditsPage final : public QWidget {
    Q_OBJECT
public:
    static inline const QString dependenciesSectionID = QStringLiteral("settings.credits.dependencies");
    static inline const QString referencesSectionID = QStringLiteral("settings.credits.references");

    explicit CreditsPage(SettingsView& view, QWidget* parent = nullptr);

    static QList<CreditsReference> references();

    const QList<SettingsChromeRow*>& dependencyRows() const { return m_dependencyRows; }
    const QList<SettingsChromeRow*>& referenceRows() const { return m_referenceRows; }
    // The licence capsule of an entry's row.
    QAbstractButton* licenseCapsule(const QString& licenseID) const;

    // A reference row; its accessory is the link control when `url` parses as a URL.
    static SettingsChromeRow* acknowledgementRow(const QString& icon, const QString& title, const QString& description,
                                                 const std::optional<QString>& url, bool showsDivider);

private:
    SettingsChromeRow* openSourceAcknowledgementRow(const OpenSourceLicense& license, bool showsDivider);

    SettingsView& m_view;
    QList<SettingsChromeRow*> m_dependencyRows;
    QList<SettingsChromeRow*> m_referenceRows;
};

} // namespace quaymark
