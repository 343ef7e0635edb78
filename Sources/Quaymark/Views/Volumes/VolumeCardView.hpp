#pragma once

#include "Models/Volumes/MountedVolumeInfo.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Support/Menus/ActionMenu.hpp"
#include "Views/Volumes/VolumeCardEnvironment.hpp"
#include "Views/Volumes/VolumeCardMetrics.hpp"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <limits>
#include <optional>

class QVariantAnimation;

namespace quaymark {

class FadingSingleLineTitle;
class PlayerIconButton;

// One mounted (or recently ejected) volume: its icon, name, one detail line and round action
// buttons in the bottom-trailing corner. A click on the card opens a mounted volume or mounts an
// unmounted one; nothing happens while it mounts. The card never changes the volume list: every
// action goes to the environment, and the list changes when the central state publishes one.
// Its only own state is whether the pointer is over it.
class VolumeCardView : public QWidget {
    Q_OBJECT
public:
    // stackHoverTarget: when given, the card is the front card of the panel's stack and shows the
    // stack mark with that widget laid over it (the card reparents it); none in the drawer.
    VolumeCardView(VolumeCardEnvironment environment, MountedVolumeInfo volume, double width,
                   QWidget* stackHoverTarget = nullptr, QWidget* parent = nullptr);

    void setVolume(const MountedVolumeInfo& volume);
    const MountedVolumeInfo& volume() const { return m_volume; }
    // The card's height at a width (the panel's card width bounding its metrics when given).
    static double height(double width, double panelFontSize,
                         double panelCardWidth = std::numeric_limits<double>::infinity());

    VolumeCardMetrics metrics() const;
    bool isHovered() const { return m_isHovered; }
    // No mount URL while the central state marks the volume as mounting.
    bool isMounting() const;
    // Mounted, or being mounted: drawn like a mounted volume.
    bool looksMounted() const;
    bool showsTrashButton() const { return m_isHovered && m_volume.isDiskImage(); }
    // The eject button's tooltip: "Disconnect", "Eject" or "Mount".
    QString actionHelp() const;
    // The item "Show in Finder" for the image file, else the mount point; empty without either.
    ActionMenu contextMenu() const;
    std::optional<QUrl> revealURL() const;
    // The detail line's texts as shown (one or two; none for no detail).
    QStringList detailTexts() const;
    // The icon as drawn now (grey and faint while ejected).
    QImage renderedIcon() const;

    FadingSingleLineTitle* titleView() const { return m_title; }
    FadingSingleLineTitle* detailPrimaryView() const { return m_detailPrimary; }
    FadingSingleLineTitle* detailSecondaryView() const { return m_detailSecondary; }
    PlayerIconButton* ejectButton() const { return m_eject; }
    PlayerIconButton* trashButton() const { return m_trash; }
    // The stack mark, none without a hover target.
    QWidget* stackMark() const { return m_stackMark; }
    double ejectSymbolRotation() const { return m_volume.isMounted() ? 0 : 180; }
    double hoverTint() const { return m_hoverTint; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setHovered(bool hovered);
    void cardClicked();
    void mountRequest();
    void ejectRequest();
    void ejectAndDeleteRequest();
    void refresh();
    void relayout();
    bool cardShapeContains(const QPointF& point) const;
    double panelFontSize() const;

    VolumeCardEnvironment m_env;
    MountedVolumeInfo m_volume;
    double m_width;
    QuaymarkSetting<double> m_panelFontSize{QStringLiteral("Quaymark.panelFontSize"), 14};
    bool m_isHovered = false;
    bool m_pressedInside = false;
    double m_hoverTint = 0;    // 0 ... 1, follows m_isHovered
    double m_trashOpacity = 0; // 0 ... 1, follows showsTrashButton()
    double m_shownTitleFontSize = 0;
    double m_shownDetailFontSize = 0;
    QVariantAnimation* m_hoverAnimation = nullptr;

    FadingSingleLineTitle* m_title = nullptr;
    FadingSingleLineTitle* m_detailPrimary = nullptr;
    FadingSingleLineTitle* m_detailSecondary = nullptr;
    PlayerIconButton* m_eject = nullptr;
    PlayerIconButton* m_trash = nullptr;
    QWidget* m_stackMark = nullptr;
    QPointer<QWidget> m_stackHoverTarget;
};

} // namespace quaymark
