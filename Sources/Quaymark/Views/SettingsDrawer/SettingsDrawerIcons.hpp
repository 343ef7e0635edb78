#pragma once

#include <QColor>
#include <QHash>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QPainter;
class QTimer;

namespace quaymark {

// The look handed to a tile's glyph.
struct SettingsDrawerIconStyle {
    QColor background;          // the icon square's colour
    QColor foreground = Qt::white; // symbol and line-icon glyphs
    double symbolSize = 18;     // points
    QPointF symbolOffset;       // shift of the finished glyph, points (y down)

    bool operator==(const SettingsDrawerIconStyle&) const = default;
};

// Colours and symbol names of the tiles' icons.
namespace SettingsDrawerIconPalette {

// Ids whose glyph is one of the desktop symbols rather than a line icon.
const QSet<QString>& nativeItemIDs();
// Symbols that replace an item's own symbol name.
const QHash<QString, QString>& nativeOverrides();
// The symbol names every tile and quick switch may ask for, in order.
QStringList candidateSymbolNames();
// Of `names`, those `hasSymbol` cannot supply.
QSet<QString> unsupportedSymbols(const QStringList& names, const std::function<bool(const QString&)>& hasSymbol);
// The candidates the program's icon map cannot supply, worked out once on first use.
const QSet<QString>& unsupportedNativeSymbols();

// The symbol to draw for a native item: its override, else the fallback, else "gearshape".
QString nativeSymbol(const QString& itemID, const QString& fallback);
QString nativeSymbol(const QString& itemID, const QString& fallback, const QSet<QString>& unsupported);

// The icon square's colour; grey 142, 142, 147 for ids not in the table.
QColor background(const QString& itemID);

} // namespace SettingsDrawerIconPalette

// The three hand-drawn glyphs, painted centred in `frame` (points).
struct SettingsDrawerCleanModeGlyph {
    bool isOn = false;
    void paint(QPainter& painter, const QRectF& frame) const;
};
struct SettingsDrawerDesktopIconsGlyph {
    bool isOn = false;
    void paint(QPainter& painter, const QRectF& frame) const;
};
struct SettingsDrawerHiddenFilesGlyph {
    bool isOn = false;
    QColor background;
    void paint(QPainter& painter, const QRectF& frame) const;
};

// The glyph of one tile: a hand-drawn picture for three quick switches, a desktop symbol for the
// native ids, the program's line icon otherwise. Drawn centred in the widget.
class SettingsDrawerIconGlyph final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { desktopIcons, hiddenFiles, cleanMode, nativeSymbol, lineIcon };

    SettingsDrawerIconGlyph(QString itemID, QString title, QString symbolName, bool isSwitchOn,
                            SettingsDrawerIconStyle style, QWidget* parent = nullptr);

    static Kind kindFor(const QString& itemID);
    Kind kind() const { return kindFor(m_itemID); }
    // The symbol or icon name drawn (empty for the hand-drawn glyphs).
    QString drawnSymbolName() const;

    const QString& itemID() const { return m_itemID; }
    bool isSwitchOn() const { return m_isSwitchOn; }
    void setSwitchOn(bool on);
    void setSymbolName(const QString& name);
    void setStyle(const SettingsDrawerIconStyle& style);
    const SettingsDrawerIconStyle& style() const { return m_style; }

    QSize sizeHint() const override;
    // Paints the glyph into `frame`, as the widget does.
    void paint(QPainter& painter, const QRectF& frame) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_itemID;
    QString m_symbolName;
    bool m_isSwitchOn = false;
    SettingsDrawerIconStyle m_style;
};

// The small on/off switch under quick-switch and system-action tiles: a rounded track and a
// knob at its leading (off) or trailing (on) end; a spinner on the knob while busy.
class SettingsDrawerActionSwitch final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsDrawerActionSwitch(bool isOn = false, bool isBusy = false, QWidget* parent = nullptr);

    static QColor activeTrackColor();
    static constexpr double kKnobSize = 16;
    static constexpr double kKnobPadding = 1;
    static constexpr double kTrackRadius = 10;

    bool isOn() const { return m_isOn; }
    bool isBusy() const { return m_isBusy; }
    void setOn(bool on);
    void setBusy(bool busy);
    // The knob's rectangle in a track of `size`.
    static QRectF knobRect(const QSizeF& size, bool isOn);
    // True while the spinner turns (busy and shown).
    bool isSpinning() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateSpinner();

    bool m_isOn = false;
    bool m_isBusy = false;
    int m_spinnerStep = 0;
    QTimer* m_spinnerTimer = nullptr;
};

} // namespace quaymark
