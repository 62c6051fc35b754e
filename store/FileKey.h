// The key every data file is enciphered with: the lowercase MD5 hex digest of a 17-byte phrase.
// The phrase is the same for every installation (files must move between PCs); the application and
// the command line read it from the setting STORE/FILE_KEY_PHRASE (organisation "Talvik",
// application "Marlune"), whose default is the built-in phrase, so that the value is a setting and not
// a constant only the code knows. The store itself reads no settings: it is given the key.
#pragma once

#include <QByteArray>

// The built-in phrase (17 bytes), assembled from its pieces.
QByteArray BuiltInKeyPhrase();
// The settings key that holds the phrase.
inline constexpr const char* kKeyPhraseSetting = "STORE/FILE_KEY_PHRASE";
// The phrase in force for a setting's value: the value when it holds 17 bytes, else the built-in one.
QByteArray KeyPhrase(const QByteArray& settingValue);
// 32 lowercase hexadecimal characters of MD5(phrase).
QByteArray FileKey(const QByteArray& phrase);
