/*
 * Hooks layer style messages to an error box callable from any thread.
 */
#include "album/LayerStyleMessages.h"

#include "imaging/kdImageVcl.h"
#include "platform/MessageBox.h"

void InstallLayerStyleMessages()
{
    SetLayerStyleMessageHook([](const QString& text) { ShowMessageFromAnyThread(text, MsgIcon::Error); });
}
