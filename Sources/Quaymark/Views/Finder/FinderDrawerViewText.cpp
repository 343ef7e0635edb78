#include "Views/Finder/FinderDrawerView.hpp"

#include "Support/GraphemeText.hpp"

namespace quaymark {

bool FinderDrawerView::spotlightAccepts(const QString& trimmed)
{
    for (const QChar c : trimmed)
        if (c.unicode() > 0x7F)
            return true;
    return graphemeCount(trimmed) >= 2;
}

QString FinderDrawerView::searchKey(const QString& text)
{
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() > 0x7F) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        QString folded = text;
        for (QChar& c : folded)
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
        return folded;
    }
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString stripped;
    stripped.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        char32_t code = c.unicode();
        qsizetype width = 1;
        if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
            width = 2;
        }
        const QChar::Category category = QChar::category(code);
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
            category != QChar::Mark_Enclosing)
            stripped.append(decomposed.mid(i, width));
        i += width - 1;
    }
    return stripped.toCaseFolded();
}

} // namespace quaymark
