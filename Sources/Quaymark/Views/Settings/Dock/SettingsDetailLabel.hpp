#pragma once

#include "Support/Widgets/WrappedLabel.hpp"

namespace quaymark {

// A row's wrapped detail text in the secondary colour, as wide as the row lets it be and as tall
// as its lines need there.
class SettingsDetailLabel final : public WrappedLabel {
    Q_OBJECT
public:
    explicit SettingsDetailLabel(const QString& text, QWidget* parent = nullptr);
};

} // namespace quaymark
