#pragma once

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace quaymark {

class AppState;

// The icon of an application given by its location (a desktop entry or a running application's
// path) in a square of `size` points; the "app" symbol, inset 4 points, while it has none.
// The icon is looked up when the view first shows and again whenever the location changes.
class AutoQuitApplicationIcon : public QWidget {
    Q_OBJECT
public:
    // The picture of the application at a path; a null image for none.
    using IconSource = std::function<QImage(const QString& path)>;

    static constexpr double kPlaceholderInset = 4;

    AutoQuitApplicationIcon(IconSource source, std::optional<QUrl> bundleURL, double size, QWidget* parent = nullptr);
    // Over the workspace the state was made with.
    AutoQuitApplicationIcon(AppState& state, std::optional<QUrl> bundleURL, double size, QWidget* parent = nullptr);

    // The workspace's icons of the state; null images where it has no workspace.
    static IconSource workspaceIcons(AppState& state);

    const std::optional<QUrl>& bundleURL() const { return m_bundleURL; }
    void setBundleURL(std::optional<QUrl> bundleURL);
    double iconSide() const { return m_size; }
    const std::optional<QImage>& icon() const { return m_icon; }
    // Where the placeholder symbol is drawn, in the view's coordinates.
    QRectF placeholderFrame() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void loadIcon();

    IconSource m_source;
    std::optional<QUrl> m_bundleURL;
    double m_size;
    std::optional<QImage> m_icon;
    bool m_appeared = false;
};

} // namespace quaymark
