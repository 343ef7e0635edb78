#pragma once

#include "Localization/QuaymarkLanguage.hpp"

#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>

namespace quaymark {

class SettingsDesignSecondaryButton;
class SettingsMenuPanelAnchor;

// The support channels the build was configured with (not secrets).
namespace SettingsContactChannels {
QString supportEmail();
QString weChatID();
} // namespace SettingsContactChannels

// A link that copies its value to the clipboard and then reads "Copied" while the popup stays.
class SettingsContactCopyLink final : public QToolButton {
    Q_OBJECT
public:
    SettingsContactCopyLink(const QString& title, const QString& value, QWidget* parent = nullptr);
    const QString& value() const { return m_value; }
    bool copied() const { return m_copied; }
    // Clears the clipboard, writes the value as plain text, and keeps whether that worked.
    void copy();

private:
    void refresh();

    QString m_title;
    QString m_value;
    bool m_copied = false;
};

// The "Contact Us" button: it opens a small popup under itself with the support e-mail card and,
// in the Simplified-Chinese interface only, the messaging card with its QR code. A click outside
// or Escape closes the popup; each opening makes new cards.
class SettingsContactButton final : public QWidget {
    Q_OBJECT
public:
    static inline const QString emailCardID = QStringLiteral("contact.card.email");
    static inline const QString weChatCardID = QStringLiteral("contact.card.wechat");

    SettingsContactButton(QString weChatID, QString address, QuaymarkLanguage language = QuaymarkLanguages::current(),
                          QWidget* parent = nullptr);
    ~SettingsContactButton() override;

    bool showsContact() const { return m_showsContact; }
    void setShowsContact(bool shows);
    SettingsDesignSecondaryButton* button() const { return m_button; }
    SettingsMenuPanelAnchor* anchor() const { return m_anchor; }
    // The popup's content while shown (null otherwise).
    QWidget* popupContent() const;

    // The popup: the cards for the language, side by side.
    QWidget* popup() const;

private:
    QWidget* weChatContact() const;
    QWidget* emailContact() const;
    static QWidget* contactValue(const QString& value, const QPixmap& icon);
    static QWidget* contactCard(const QString& objectName, const QString& title, const QString& copyTitle,
                                const QString& copyValue, QWidget* content);

    QString m_weChatID;
    QString m_address;
    QuaymarkLanguage m_language;
    bool m_showsContact = false;
    SettingsDesignSecondaryButton* m_button = nullptr;
    SettingsMenuPanelAnchor* m_anchor = nullptr;
};

} // namespace quaymark
