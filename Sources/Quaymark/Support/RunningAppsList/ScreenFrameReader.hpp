#pragma once

#include "Support/QuaymarkScreens.hpp"
#include "Support/RunningAppsList/ScreenFrameBoxes.hpp"

#include <QWidget>

#include <optional>

namespace quaymark {

// An invisible view placed behind what is to be located: it stands in a registry for its key and
// lets every click, hover and drag through to the views around it. It registers again each time
// it is shown or given a key, so the last reader updated for a key wins; the registry lets go
// once the reader is freed. Main thread.
template <typename Key>
class ScreenFrameReader final : public QWidget {
public:
    ScreenFrameReader(ScreenFrameBoxes<Key>& boxes, Key id, QWidget* parent = nullptr)
        : QWidget(parent), m_boxes(&boxes), m_id(std::move(id))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        registerView();
    }

    const Key& id() const { return m_id; }
    // Stands for its key in the registry again.
    void registerView() { m_boxes->setBox(m_id, this); }
    // Where the key's view stands now in AppKit screen coordinates (bottom-left origin, y up).
    std::optional<QRectF> appKitScreenFrame() const
    {
        const std::optional<QRectF> frame = m_boxes->screenFrame(m_id);
        if (!frame)
            return std::nullopt;
        return QuaymarkScreens::toAppKit(*frame);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        registerView();
    }

private:
    ScreenFrameBoxes<Key>* m_boxes;
    Key m_id;
};

} // namespace quaymark
