/*
 * Maps Windows face names to Japanese faces installed on this desktop. A table gives each name a
 * kind, each kind has an ordered candidate list, and that list is cut down to what the font
 * database reports. Registering substitutes with Qt and looking up a single face both follow this
 * path, and the font database is asked again on every lookup.
 */
#include "platform/JapaneseFaces.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace
{

enum class Kind { PGothic, Gothic, PMincho, Mincho };

struct WindowsFace {
    const char16_t* name;
    Kind kind;
};

// Names as Windows spells them, both in Latin letters and in Japanese (full-width letters and
// spaces included).
const WindowsFace kWindowsFaces[] = {
    {u"ＭＳ Ｐゴシック", Kind::PGothic}, {u"MS PGothic", Kind::PGothic},   {u"ＭＳ ゴシック", Kind::Gothic},
    {u"MS Gothic", Kind::Gothic},        {u"MS UI Gothic", Kind::PGothic}, {u"Meiryo", Kind::PGothic},
    {u"メイリオ", Kind::PGothic},        {u"Meiryo UI", Kind::PGothic},    {u"Yu Gothic", Kind::PGothic},
    {u"游ゴシック", Kind::PGothic},      {u"Yu Gothic UI", Kind::PGothic}, {u"ＭＳ Ｐ明朝", Kind::PMincho},
    {u"MS PMincho", Kind::PMincho},      {u"ＭＳ 明朝", Kind::Mincho},     {u"MS Mincho", Kind::Mincho},
    {u"Yu Mincho", Kind::PMincho},       {u"游明朝", Kind::PMincho},
};

// Installed candidates for each kind, best first. The IPA faces come with the set-up script;
// the others are taken when a desktop has them instead.
QStringList candidates(Kind kind)
{
    // The last choices give up pitch or style rather than Japanese glyphs: PMincho, for one, ends
    // at the gothic IPAPGothic.
    switch (kind) {
    case Kind::PGothic:
        return {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"),
                QStringLiteral("VL PGothic"), QStringLiteral("TakaoPGothic"), QStringLiteral("IPAGothic")};
    case Kind::Gothic:
        return {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP"),
                QStringLiteral("VL Gothic"), QStringLiteral("TakaoGothic"), QStringLiteral("IPAPGothic")};
    case Kind::PMincho:
        return {QStringLiteral("IPAPMincho"), QStringLiteral("Noto Serif CJK JP"),
                QStringLiteral("TakaoPMincho"), QStringLiteral("IPAMincho"), QStringLiteral("IPAPGothic")};
    case Kind::Mincho:
        return {QStringLiteral("IPAMincho"), QStringLiteral("Noto Serif CJK JP"),
                QStringLiteral("TakaoMincho"), QStringLiteral("IPAPMincho"), QStringLiteral("IPAGothic")};
    }
    return {};
}

QStringList installed(Kind kind)
{
    const QStringList families = QFontDatabase::families();
    QStringList found;
    // Walks the candidates rather than the database's list, so the result stays in best-first
    // order.
    for (const QString& name : candidates(kind)) {
        if (families.contains(name, Qt::CaseInsensitive))
            found << name;
    }
    return found;
}

const WindowsFace* windowsFace(const QString& name)
{
    for (const WindowsFace& face : kWindowsFaces) {
        // Ignoring case does not turn full-width letters into Latin ones, so each spelling needs
        // its own row in the table.
        if (name.compare(QString::fromUtf16(face.name), Qt::CaseInsensitive) == 0)
            return &face;
    }
    return nullptr;
}

} // namespace

void InstallJapaneseFaceSubstitutes()
{
    for (const WindowsFace& face : kWindowsFaces) {
        const QStringList found = installed(face.kind);
        // With no candidate installed nothing is registered, and Qt's own matching decides.
        if (!found.isEmpty())
            QFont::insertSubstitutions(QString::fromUtf16(face.name), found);
    }
}

QString InstalledFace(const QString& storedFace)
{
    // The table is asked first, so a Windows face goes to its substitute even when the face itself
    // is installed.
    if (const WindowsFace* face = windowsFace(storedFace)) {
        const QStringList found = installed(face->kind);
        if (!found.isEmpty())
            return found.first();
    }
    if (QFontDatabase::families().contains(storedFace, Qt::CaseInsensitive))
        return storedFace;
    // Unknown names, and Windows faces with neither a substitute nor a copy installed, end here.
    return DefaultUiFace();
}

QString DefaultUiFace()
{
    const QStringList found = installed(Kind::PGothic);
    return found.isEmpty() ? QFont().family() : found.first();
}
