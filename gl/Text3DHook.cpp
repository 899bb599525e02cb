/*
 * Registers Render3DText with the imaging code as a callback; draws nothing itself.
 */
#include "gl/Text3DHook.h"

#include "gl/qz3DText.h"
#include "imaging/kdImageText.h"

void InstallText3DHook()
{
    SetRender3DTextHook(&Render3DText);
}
