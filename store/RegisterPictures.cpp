// Linked as an object file into every program that links `store` (and into marlune-cli's drawing
// part): such a program decodes pictures from its first line on, as it always has.
#include "store/PictureCodec.h"
#include "store/Pictures.h"

namespace
{
[[maybe_unused]] const bool kRegistered = (RegisterPictureCodec(&QtPictureCodec()), true);
} // namespace
