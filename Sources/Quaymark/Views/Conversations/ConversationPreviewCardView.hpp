#pragma once

#include "Services/Conversations/ConversationPreview.hpp"

#include <QFont>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace quaymark {

// The tab-preview drawer's card of an AI conversation or a note: the application's icon and the
// title on one line, the subtitle under the title, and the last message (up to three lines)
// below. While the body loads the card keeps the room of three message lines, so that it does not
// grow when the text arrives. A click anywhere on the card activates it. Main thread.
class ConversationPreviewCardView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 240;
    static constexpr int padding = 4;
    static constexpr int iconSide = 16;
    static constexpr int iconSpacing = 8;
    // Subtitle and message stand under the title, past the icon.
    static constexpr int textIndent = 24;
    static constexpr int subtitleTop = 2;
    static constexpr int messageTop = 8;
    static constexpr int messageLineSpacing = 2;
    static constexpr int messageLineLimit = 3;

    // What stands below the subtitle.
    enum class Body {
        reservedLines, // the body is loading: three blank lines
        message,       // the last message
        none,          // nothing: loaded without a message, a WorkBuddy thread or a closed tab
    };
    static Body body(const ConversationPreview& conversation, const std::optional<ConversationPreviewDetail>& detail);

    struct Fonts {
        QFont title;
        QFont subtitle;
        QFont message;
    };
    // Title at the panel's size (10 at least), subtitle at 0.8 of it (9 at least), message one
    // below the title's.
    static Fonts fonts(double panelFontSize);

    explicit ConversationPreviewCardView(QWidget* parent = nullptr);

    void setContent(const ConversationPreview& conversation, const QImage& icon, const QString& title,
                    const std::optional<QString>& subtitle, const std::optional<ConversationPreviewDetail>& detail,
                    double panelFontSize);

    const std::optional<ConversationPreview>& conversation() const { return m_conversation; }
    const QString& titleText() const { return m_title; }
    // A single space when there is no subtitle: the line keeps its height.
    const QString& subtitleText() const { return m_subtitle; }
    Body shownBody() const { return m_body; }
    // The message as drawn, one entry per line (the last one elided when the text goes on).
    const QStringList& messageLines() const { return m_messageLines; }
    const Fonts& currentFonts() const { return m_fonts; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double titleRowHeight() const;
    double messageLineHeight() const;
    double messageBlockHeight() const;
    int messageWidth() const { return cardWidth - 2 * padding - textIndent; }
    void layOutMessage(const QString& text);

    std::optional<ConversationPreview> m_conversation;
    QImage m_icon;
    QString m_title;
    QString m_subtitle = QStringLiteral(" ");
    Body m_body = Body::none;
    QStringList m_messageLines;
    Fonts m_fonts;
};

} // namespace quaymark
