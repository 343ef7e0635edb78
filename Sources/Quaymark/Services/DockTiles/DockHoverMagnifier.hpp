#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark {

// The one record of which dock tile is enlarged. Tiles name themselves by opaque keys; the hover
// handlers call magnify on enter and release on leave, and each tile's view asks scale() for its
// key. Magnification is allowed only while the panel animation setting is on and the desktop does
// not ask for reduced motion, both read at every use. Main thread only.
class DockHoverMagnifier final : public QObject {
    Q_OBJECT
public:
    static constexpr double kMagnifiedScale = 1.14;
    static constexpr int kAnimationMilliseconds = 140;

    struct Environment {
        std::function<bool()> magnificationAllowed; // empty: panel animation on and motion not reduced
        std::function<bool()> dragging;             // empty: an icon drag of the panel runs
    };

    static DockHoverMagnifier& shared();
    explicit DockHoverMagnifier(Environment environment = {}, QObject* parent = nullptr);

    const std::optional<QString>& magnifiedKey() const { return m_magnifiedKey; }
    bool isMagnificationAllowed() const;
    bool isDragging() const;

    // An entering hover: logged in every case; the key becomes the magnified one when
    // magnification is allowed, else nothing stays magnified.
    void magnify(const QString& key, const std::optional<QRectF>& frame = std::nullopt);
    // A leaving hover: clears the record only when it names this key.
    void release(const QString& key);

    // The tile's view: 1.14 while the record names it, no drag runs and magnification is allowed;
    // 1 otherwise.
    double scale(const QString& key) const;
    // The curve a tile's scale change runs on: a 0.14 s ease-out while magnification is allowed,
    // none (a jump) otherwise.
    std::optional<QEasingCurve> animation() const;

Q_SIGNALS:
    void magnifiedKeyChanged();

private:
    void setMagnifiedKey(std::optional<QString> key);

    Environment m_environment;
    std::optional<QString> m_magnifiedKey;
};

} // namespace quaymark
