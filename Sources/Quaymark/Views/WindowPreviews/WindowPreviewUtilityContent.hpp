#pragma once

#include "Models/RunningAppsList/HorizontalAppHoverAction.hpp"

#include <QWidget>

#include <functional>

namespace quaymark {

// What a utility tile (the Trash) shows in the window-preview drawer in place of window pictures:
// its own title row and cards, given the drawer's title and header actions.
class WindowPreviewUtilityContent : public QWidget {
public:
    using QWidget::QWidget;

    virtual void setTitle(const QString& title) = 0;
    virtual void setHeaderActions(const QList<HorizontalAppHoverAction>& actions,
                                  std::function<void(const HorizontalAppHoverAction&)> perform) = 0;
};

} // namespace quaymark
