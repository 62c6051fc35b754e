/*
 * A phrase of the wrong length, an empty one included, gives way to the built-in one; FileKey
 * hashes what it gets, unchecked.
 */
#include "store/FileKey.h"

#include "store/KeyPhrase.h"

#include <QCryptographicHash>

QByteArray BuiltInKeyPhrase()
{
    const std::string phrase = BuiltInKeyPhraseBytes();
    return QByteArray(phrase.data(), qsizetype(phrase.size()));
}

QByteArray KeyPhrase(const QByteArray& value)
{
    return value.size() == kKeyPhraseLength ? value : BuiltInKeyPhrase();
}

QByteArray FileKey(const QByteArray& phrase)
{
    return QCryptographicHash::hash(phrase, QCryptographicHash::Md5).toHex();
}
