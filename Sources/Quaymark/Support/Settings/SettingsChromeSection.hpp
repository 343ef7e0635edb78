#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <optional>
#include <variant>

class QLabel;

namespace quaymark {

class SettingsFeatureToggle;

// Layout pieces of the settings pages: a page is a column of sections, a section holds a heading
// and its content (normally one card), a card is a stack of rows. They hold no state and look up
// no texts: callers pass localised strings and styled widgets.

// A titled group on a settings page, with an optional feature switch at the header's end.
class SettingsChromeSection final : public QWidget {
    Q_OBJECT
public:
    // The switch is shown only when `isOn` is given and there is a title or a description.
    SettingsChromeSection(std::optional<QString> title, std::optional<QString> description, std::optional<bool> isOn,
                          QWidget* content, QWidget* parent = nullptr);

    QWidget* header() const { return m_header; } // null without title and description
    QLabel* titleLabel() const { return m_title; }
    QLabel* descriptionLabel() const { return m_description; }
    SettingsFeatureToggle* featureToggle() const { return m_toggle; }
    QWidget* content() const { return m_content; }
    void setOn(bool on);

Q_SIGNALS:
    void isOnEdited(bool on);

private:
    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    SettingsFeatureToggle* m_toggle = nullptr;
    QWidget* m_content;
};

// A rounded card holding rows without gaps, clipped to its 7-point corners.
class SettingsChromeCard final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsChromeCard(QWidget* parent = nullptr);
    void addRow(QWidget* row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

enum class SettingsChromeRowAlignment { center, top };

// The 32-point icon at a row's leading edge.
struct SettingsChromeIcon {
    struct System {
        QString symbolName;
    };
    struct Image {
        std::optional<QIcon> image; // a filled tile with a hairline border
    };
    struct PlainImage {
        std::optional<QIcon> image; // fitted, without border
    };
    std::variant<System, Image, PlainImage> kind;

    static SettingsChromeIcon system(QString name) { return {System{std::move(name)}}; }
    static SettingsChromeIcon image(std::optional<QIcon> image) { return {Image{std::move(image)}}; }
    static SettingsChromeIcon plainImage(std::optional<QIcon> image) { return {PlainImage{std::move(image)}}; }
};

// Draws a row icon in its 32 x 32 frame.
class SettingsChromeIconView final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsChromeIconView(SettingsChromeIcon icon, QWidget* parent = nullptr);
    const SettingsChromeIcon& icon() const { return m_icon; }
    // The "app" placeholder is drawn for a missing image.
    bool showsPlaceholder() const;
    bool showsBorder() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsChromeIcon m_icon;
};

// One settings row: icon, title with a detail under it, and a trailing control; at least 64 high.
class SettingsChromeRow final : public QWidget {
    Q_OBJECT
public:
    SettingsChromeRow(SettingsChromeIcon icon, const QString& title, bool showsDivider,
                      SettingsChromeRowAlignment alignment, QWidget* detail, QWidget* accessory,
                      QWidget* parent = nullptr);

    SettingsChromeIconView* iconView() const { return m_iconView; }
    QLabel* titleLabel() const { return m_title; }
    QWidget* detail() const { return m_detail; }
    QWidget* accessory() const { return m_accessory; }
    bool showsDivider() const { return m_showsDivider; }
    // Where the divider runs along the bottom edge: 64 points in from the leading edge.
    QRectF dividerRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsChromeIconView* m_iconView;
    QLabel* m_title;
    QWidget* m_detail;
    QWidget* m_accessory;
    bool m_showsDivider;
};

} // namespace quaymark
