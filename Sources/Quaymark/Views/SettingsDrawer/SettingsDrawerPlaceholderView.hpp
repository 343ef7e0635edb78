#pragma once

#include <QWidget>

namespace quaymark {

// The settings drawer's content until its tiles exist: the drawer's icon and title.
class SettingsDrawerPlaceholderView final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsDrawerPlaceholderView(QWidget* parent = nullptr);
};

} // namespace quaymark
