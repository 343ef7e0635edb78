#include "Foundation/UnicodeText.hpp"

#include <QLocale>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace quaymark {

namespace {

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// ICU's name of the default locale; the C locale counts as English.
QString icuLocaleName()
{
    const QLocale locale;
    return locale.language() == QLocale::C ? QStringLiteral("en_US") : locale.name();
}

bool usesTurkicCasing(const QString& localeName)
{
    return localeName.startsWith(QLatin1String("tr")) || localeName.startsWith(QLatin1String("az"));
}

struct ThreadTransforms {
    std::unique_ptr<icu::Transliterator> mandarinToLatin;
    bool mandarinToLatinTried = false;
};

ThreadTransforms& threadTransforms()
{
    thread_local ThreadTransforms transforms;
    return transforms;
}

struct ThreadCollator {
    QString localeName;
    std::unique_ptr<icu::Collator> collator;
};

icu::Collator* threadCollator()
{
    thread_local ThreadCollator current;
    const QString name = icuLocaleName();
    if (!current.collator || current.localeName != name) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale(name.toLatin1().constData()), status));
        if (U_FAILURE(status) || !made)
            return nullptr;
        made->setStrength(icu::Collator::SECONDARY);
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        current.collator = std::move(made);
        current.localeName = name;
    }
    return current.collator.get();
}

} // namespace

bool UnicodeText::isAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

QString UnicodeText::foldedLowercase(const QString& text)
{
    const QString localeName = icuLocaleName();
    const bool turkic = usesTurkicCasing(localeName);
    if (!turkic && isAscii(text))
        return text.toLower();

    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decompose = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* compose = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return text.toLower();
    const icu::UnicodeString decomposed = decompose->normalize(toIcu(text), status);
    if (U_FAILURE(status))
        return text.toLower();
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            stripped.append(c);
        i += U16_LENGTH(c);
    }
    icu::UnicodeString folded = compose->normalize(stripped, status);
    if (U_FAILURE(status))
        folded = stripped;
    folded.foldCase(turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
    folded.toLower(icu::Locale(localeName.toLatin1().constData()));
    return fromIcu(folded);
}

std::optional<QString> UnicodeText::mandarinToLatin(const QString& text)
{
    ThreadTransforms& transforms = threadTransforms();
    if (!transforms.mandarinToLatinTried) {
        transforms.mandarinToLatinTried = true;
        UErrorCode status = U_ZERO_ERROR;
        transforms.mandarinToLatin.reset(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("Han-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            transforms.mandarinToLatin.reset();
    }
    if (!transforms.mandarinToLatin)
        return std::nullopt;
    if (isAscii(text))
        return text;
    icu::UnicodeString converted = toIcu(text);
    transforms.mandarinToLatin->transliterate(converted);
    return fromIcu(converted);
}

int NameCollation::compare(const QString& left, const QString& right)
{
    icu::Collator* collator = threadCollator();
    if (!collator)
        return QString::compare(left, right, Qt::CaseInsensitive);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator->compare(toIcu(left), toIcu(right), status);
    if (U_FAILURE(status))
        return QString::compare(left, right, Qt::CaseInsensitive);
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

QByteArray NameCollation::sortKey(const QString& name)
{
    icu::Collator* collator = threadCollator();
    if (!collator)
        return name.toCaseFolded().toUtf8();
    const icu::UnicodeString source = toIcu(name);
    QByteArray key(qMax<qsizetype>(32, name.size() * 4), Qt::Uninitialized);
    int32_t length = collator->getSortKey(source, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    if (length > key.size()) {
        key.resize(length);
        length = collator->getSortKey(source, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    }
    // The key ends with its terminating zero byte, which takes no part in comparisons.
    key.resize(qMax(0, length - 1));
    return key;
}

} // namespace quaymark
