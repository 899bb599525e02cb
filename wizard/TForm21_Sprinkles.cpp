// The wizard's side of the embellishment work that other parts of the program
// start: the ready-made frame scenes the scene builder lays through Form21.
#include "wizard/TForm21.h"

#include "enhanced/EnhancedDocument.h"
#include "enhanced/PresetScenes.h"
#include "wizard/WizardPageSprinkles.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"

void TForm21::CreateScene1(int& photoIndex, int photoCount, int variant)
{
    if (!Document)
        return;
    TSceneRandom random;   // seeded from the clock
    QString error;
    const int before = Document->SprinkleCount();
    if (!::CreateScene1(*Document, ProgramFolder(), photoIndex, photoCount, variant, random, error) && !error.isEmpty())
        ShowMessage(this, error, MsgIcon::Error);
    if (SprinklePage && Document->SprinkleCount() != before)
        SprinklePage->RefreshRows();
}
