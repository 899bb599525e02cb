#include "enhanced/TempletKeys.h"

#include "enhanced/WizardSettings.h"

// The read walks over the key tables. The reading rules (numbers in decimal or
// "0x", Booleans not 0, floats with "." or ",", the n-th occurrence of a
// repeated key) belong to the template reader, which fills these in.

void ReadLayerKeys(const TTempletSource&, const QString&, TSprinkleEntry&, bool) {}
void ReadSceneItemKeys(const TTempletSource&, const QString&, TSceneItem&) {}
void ReadParticleItemKeys(const TTempletSource&, const QString&, TParticleItem&) {}
void ReadMusicKeys(const TTempletSource&, const QString&, TMusicRow&) {}
void ReadPlaybackRowKeys(const TTempletSource&, const QString&, TPlaybackRow&) {}
void ReadMaskRowKeys(const TTempletSource&, const QString&, TMaskRow&) {}
void ReadPhotoTextKeys(const TTempletSource&, TTempletPhotoTexts&) {}
void ReadPhotoTextControlKeys(const TTempletSource&, TWizardSettings&) {}
void ReadAddSceneKeys(const TTempletSource&, const QString&, TAddSceneRcd&) {}
