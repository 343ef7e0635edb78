#pragma once

#include "Models/AppUninstall/AppUninstallItem.hpp"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace quaymark {

class AppUninstallSelectionButton;

// One found item of the uninstall list: its check box, its file icon, then its name with the risk
// badge and size, the reason, the latest failure, and the path with the reveal button. It holds
// no state: everything comes from its fields and each click goes back through an action.
class AppUninstallItemRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 10;
    static constexpr int verticalPadding = 7;
    static constexpr int iconSide = 24;
    static constexpr int dividerInset = 68;
    static constexpr double dividerOpacity = 0.35;

    struct Fields {
        AppUninstallItem item;
        std::optional<QString> failureMessage;
        bool isSelected = false;
        bool isDeleting = false;
        bool showsDivider = false;
        std::function<void()> onToggle;
        std::function<void()> onReveal;
        std::function<QString(const std::optional<qint64>&)> byteText;
    };

    explicit AppUninstallItemRow(Fields fields, QWidget* parent = nullptr);
    void setFields(Fields fields);
    const Fields& fields() const { return m_fields; }

    AppUninstallSelectionButton* checkBox() const { return m_checkBox; }
    QToolButton* revealButton() const { return m_reveal; }
    QLabel* sizeLabel() const { return m_size; }
    QLabel* failureLabel() const { return m_failure; }
    QLabel* nameLabel() const { return m_name; }

    // The badge's colours by risk: orange for possible, green for certain.
    static QColor riskColor(AppUninstallRisk risk);
    static double riskFillOpacity(AppUninstallRisk risk);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    Fields m_fields;
    AppUninstallSelectionButton* m_checkBox = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_reason = nullptr;
    QWidget* m_failureRow = nullptr;
    QLabel* m_failure = nullptr;
    QLabel* m_path = nullptr;
    QToolButton* m_reveal = nullptr;
    QString m_iconPath; // the path whose icon shows
};

} // namespace quaymark
