#pragma once
// Shows the layered image component's layer style messages (a style file of
// a version it cannot read) in the program's message box, with no owner
// window. Work on another thread hands its message to the main thread.
void InstallLayerStyleMessages();
