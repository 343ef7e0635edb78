#include "Foundation/UnicodeText.hpp"

#include <QHash>
#include <QLocale>
#include <QMutex>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <optional>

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

// ICU's name of the default locale; the C locale counts as English. Remembered per thread until
// the default locale changes (every text operation asks for it).
const QString& icuLocaleName()
{
    thread_local std::optional<QLocale> seen;
    thread_local QString name;
    const QLocale locale;
    if (!seen || *seen != locale) {
        seen = locale;
        name = locale.language() == QLocale::C ? QStringLiteral("en_US") : locale.name();
    }
    return name;
}

// ICU's locale of that name, made once per thread and name.
const icu::Locale& threadIcuLocale(const QString& localeName)
{
    thread_local QString madeFor;
    thread_local icu::Locale locale;
    thread_local bool made = false;
    if (!made || madeFor != localeName) {
        locale = icu::Locale(localeName.toLatin1().constData());
        madeFor = localeName;
        made = true;
    }
    return locale;
}

bool usesTurkicCasing(const QString& localeName)
{
    return localeName.startsWith(QLatin1String("tr")) || localeName.startsWith(QLatin1String("az"));
}

// Transliterated texts remembered for the whole process (index builds repeat them); cleared when
// it holds this many.
constexpr qsizetype kMaximumRememberedTransliterations = 20000;

struct TransliterationMemory {
    QMutex lock;
    QHash<QString, QString> results;
};

TransliterationMemory& transliterationMemory()
{
    static TransliterationMemory memory;
    return memory;
}

// The transform is parsed once per process (costly: its rule tables) and cloned per thread.
const icu::Transliterator* mandarinToLatinPrototype()
{
    static const std::unique_ptr<icu::Transliterator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("Han-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
        return U_FAILURE(status) ? nullptr : std::move(made);
    }();
    return prototype.get();
}

icu::Transliterator* threadMandarinToLatin()
{
    thread_local std::unique_ptr<icu::Transliterator> transform;
    thread_local bool tried = false;
    if (!tried) {
        tried = true;
        if (const icu::Transliterator* prototype = mandarinToLatinPrototype())
            transform.reset(prototype->clone());
    }
    return transform.get();
}

struct ThreadCollator {
    QString localeName;
    std::unique_ptr<icu::Collator> collator;
};

icu::Collator* threadCollator()
{
    thread_local ThreadCollator current;
    const QString& name = icuLocaleName();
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
    return QtPrivate::isAscii(QStringView(text));
}

bool UnicodeText::foldsAsciiPlainly()
{
    return !usesTurkicCasing(icuLocaleName());
}

QString UnicodeText::foldedLowercase(const QString& text)
{
    const QString& localeName = icuLocaleName();
    const bool turkic = usesTurkicCasing(localeName);
    if (!turkic && isAscii(text)) {
        // What toLower() gives ASCII, without its table look-ups; the text itself when it has no
        // upper case.
        const QChar* const begin = text.constData();
        const QChar* const end = begin + text.size();
        const QChar* upper = std::find_if(begin, end, [](QChar c) { return c.unicode() >= u'A' && c.unicode() <= u'Z'; });
        if (upper == end)
            return text;
        QString lowered(text.size(), Qt::Uninitialized);
        QChar* out = std::copy(begin, upper, lowered.data());
        for (const QChar* c = upper; c != end; ++c)
            *out++ = c->unicode() >= u'A' && c->unicode() <= u'Z' ? QChar(char16_t(c->unicode() + (u'a' - u'A'))) : *c;
        return lowered;
    }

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
    folded.toLower(threadIcuLocale(localeName));
    return fromIcu(folded);
}

std::optional<QString> UnicodeText::mandarinToLatin(const QString& text)
{
    icu::Transliterator* transform = threadMandarinToLatin();
    if (!transform)
        return std::nullopt;
    if (isAscii(text))
        return text;
    TransliterationMemory& memory = transliterationMemory();
    {
        const QMutexLocker locker(&memory.lock);
        if (const auto found = memory.results.constFind(text); found != memory.results.cend())
            return *found;
    }
    icu::UnicodeString converted = toIcu(text);
    transform->transliterate(converted);
    QString result = fromIcu(converted);
    const QMutexLocker locker(&memory.lock);
    if (memory.results.size() >= kMaximumRememberedTransliterations)
        memory.results.clear();
    memory.results.insert(text, result);
    return result;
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

size_t NameCollation::appendSortKey(QStringView name, std::string& keys)
{
    const size_t at = keys.size();
    icu::Collator* collator = threadCollator();
    if (!collator) {
        const QByteArray key = name.toString().toCaseFolded().toUtf8();
        keys.append(key.constData(), size_t(key.size()));
        return size_t(key.size());
    }
    const auto* source = reinterpret_cast<const UChar*>(name.utf16());
    const auto sourceLength = int32_t(name.size());
    size_t room = size_t(qMax<qsizetype>(32, name.size() * 4));
    keys.resize(at + room);
    int32_t length = collator->getSortKey(source, sourceLength, reinterpret_cast<uint8_t*>(keys.data() + at), int32_t(room));
    if (length > int32_t(room)) {
        room = size_t(length);
        keys.resize(at + room);
        length = collator->getSortKey(source, sourceLength, reinterpret_cast<uint8_t*>(keys.data() + at), int32_t(room));
    }
    // Without the terminating zero byte, as sortKey().
    const size_t written = size_t(qMax(0, length - 1));
    keys.resize(at + written);
    return written;
}

} // namespace quaymark
