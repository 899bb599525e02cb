// The wizard's side of the generated embellishments: the open album, the
// program folder and the wizard's client area handed to the generators.
#include "wizard/TForm21.h"

#include "enhanced/EnhancedDocument.h"
#include "enhanced/GeneratedSprinkles.h"
#include "platform/Folders.h"

QString TForm21::CreateAutoText(const QString& spec)
{
    return ::CreateAutoText(spec, OpenAlbumPictureContext(ProgramFolder(), width(), height()));
}

QString TForm21::CreateMaskBmp(const QString& spec, int layerIndex)
{
    if (!Document || layerIndex < 0 || layerIndex >= Document->SprinkleCount())
        return MaskedPicturePart(spec);
    return ::CreateMaskBmp(spec, Document->Sprinkles(layerIndex + 1),
                           OpenAlbumPictureContext(ProgramFolder(), width(), height()));
}
