#pragma once

#include "Stores/AppState/AppStateSeams.hpp"

#include <QPointer>

namespace quaymark {

class TrashDrawerController;

// The Trash drawer as the central state sees it; nothing once the drawer is gone.
class TrashDrawerPresence final : public TrashDrawerSeam {
public:
    explicit TrashDrawerPresence(TrashDrawerController& drawer);

    bool isVisible() const override;
    void show() override;
    void pauseAndHide() override;
    void refreshContent() override;

private:
    QPointer<TrashDrawerController> m_drawer;
};

} // namespace quaymark
