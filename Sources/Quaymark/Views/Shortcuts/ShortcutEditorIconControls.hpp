#pragma once

#include "Foundation/PoolResult.hpp"
#include "Services/Shortcuts/ShortcutEditorDraft.hpp"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAction;
class QLineEdit;
class QToolButton;

namespace quaymark {

// How a draft's icon looks: its image (a loaded file or a text icon), else the fallback symbol
// of its target, else the faint placeholder square.
struct ShortcutEditorIconLook {
    std::optional<QImage> image;
    QString fallbackSymbol; // "square.grid.3x2.fill", "globe" or "link"
    bool hasTarget = false;

    static QString fallbackSymbolFor(const QString& value);
    // A text icon: the letters, white, on a rounded square of the colour (the default blue for a
    // colour that is no RRGGBB text).
    static QImage textIconImage(const QString& text, const QString& color, int side);
};

// A square showing a look: the preview (66 points, corner 13.2) and the title icon (18, corner 3.6).
class ShortcutEditorIconView final : public QWidget {
    Q_OBJECT
public:
    ShortcutEditorIconView(int side, double cornerRadius, double symbolSize, QWidget* parent = nullptr);
    void setLook(ShortcutEditorIconLook look, bool forceSymbol = false);
    const ShortcutEditorIconLook& look() const { return m_look; }
    // What is drawn: "image", "symbol:<name>" or "placeholder".
    QString shown() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_cornerRadius;
    double m_symbolSize;
    ShortcutEditorIconLook m_look;
    bool m_forceSymbol = false;
};

// The icon area of the shortcut editor: the icon menu (Use Image, Use Text, Search High-Resolution
// Icons, Restore Default Icon), the preview, and while the text icon is chosen its field and the
// colour palette. It holds no draft: it shows the one it is given and reports what the user chose.
// Image files are decoded off the main thread; the newest request wins.
class ShortcutEditorIconControls final : public QWidget {
    Q_OBJECT
public:
    // The one fixed page that searches high-resolution application icons.
    static QUrl iconSearchURL();

    explicit ShortcutEditorIconControls(QWidget* parent = nullptr);

    void setDraft(const ShortcutEditorDraft& draft);
    // The draft's image: its text icon, or the loaded image of its custom or default file, else
    // the icon store's default image of its target (an application entry's, a file's).
    std::optional<QImage> draftImage() const;

    ShortcutEditorIconView* preview() const { return m_preview; }
    QLineEdit* textField() const { return m_textField; }
    QWidget* textControls() const { return m_textControls; }
    QToolButton* menuButton() const { return m_menuButton; }
    QAction* restoreAction() const { return m_restore; }

Q_SIGNALS:
    void chooseImageRequested();
    void textIconRequested();
    void iconSearchRequested();
    void defaultIconRequested();
    void iconTextEdited(const QString& text);
    void iconTextFocusLeft();
    void colorChosen(const QString& color);
    // The draft image changed (a file finished loading, or the text icon changed).
    void imageChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeMenuRow();
    QWidget* makeTextControls();
    void refresh();
    void loadImage(const QString& path);
    // The store's answer for the draft's target, from memory; a miss is asked again once loaded.
    void lookUpTargetImage();

    ShortcutEditorDraft m_draft;
    QWidget* m_textControls = nullptr;
    QLineEdit* m_textField = nullptr;
    QToolButton* m_menuButton = nullptr;
    QAction* m_restore = nullptr;
    QList<QWidget*> m_colorButtons;
    ShortcutEditorIconView* m_preview = nullptr;
    PoolResult m_loads{this};
    QString m_loadedPath;
    std::optional<QImage> m_loadedImage;
    QString m_target;
    std::optional<QImage> m_targetImage;
    QPointer<QObject> m_followedStore;
};

} // namespace quaymark
