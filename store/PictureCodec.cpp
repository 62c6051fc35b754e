#include "store/PictureCodec.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace
{
// Constant-initialised: the codec may be registered by another file's static initialiser.
const PictureCodec* g_codec = nullptr;
const PictureCodec* (*g_loader)() = nullptr;

QString LowerExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}
} // namespace

void RegisterPictureCodec(const PictureCodec* codec)
{
    g_codec = codec;
}

void SetPictureCodecLoader(const PictureCodec* (*loader)())
{
    g_loader = loader;
}

const PictureCodec* Pictures()
{
    if (!g_codec && g_loader) {
        const auto loader = std::exchange(g_loader, nullptr); // asked once, whatever it answers
        const PictureCodec* loaded = loader();
        if (!g_codec)
            g_codec = loaded;
    }
    return g_codec;
}

bool MayBePictureName(const QString& name)
{
    // The extensions the codec may count as pictures: the first five always, the others when an
    // image plug-in reads them.
    static constexpr const char* kCandidates[] = {"bmp", "dib", "jpg", "jpeg", "webp",
                                                  "gif", "png", "tif", "tiff", "ico"};
    const QString ext = LowerExtension(name);
    return std::any_of(std::begin(kCandidates), std::end(kCandidates),
                       [&](const char* c) { return ext == QLatin1String(c); });
}

bool IsPictureFileName(const QString& name)
{
    if (!MayBePictureName(name))
        return false;
    const PictureCodec* codec = Pictures();
    return codec && codec->IsPictureName(name);
}
