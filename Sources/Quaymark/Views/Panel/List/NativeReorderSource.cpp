#include "Views/Panel/List/NativeReorderSource.hpp"

#include "Views/Panel/DockPanel.hpp"

#include <utility>

namespace quaymark {

namespace {
bool s_nativeReorderDragActive = false;
}

bool NativeReorderSource::isAnyDragActive()
{
    return s_nativeReorderDragActive;
}

void NativeReorderSource::setAnyDragActive(bool active)
{
    s_nativeReorderDragActive = active;
}

void NativeReorderSource::finish(Qt::DropAction action)
{
    if (completion)
        s_nativeReorderDragActive = false;
    std::function<void(Qt::DropAction)> former = std::exchange(completion, nullptr);
    if (sourcePanel && sourcePanel->isNativeReorderMouseSequence())
        sourcePanel->noteNativeReorderEnded();
    sourcePanel = nullptr;
    if (std::function<void(bool)> changed = std::exchange(destinationPreviewChanged, nullptr))
        changed(false);
    destinationPreviewImage.reset();
    if (former)
        former(action);
}

} // namespace quaymark
