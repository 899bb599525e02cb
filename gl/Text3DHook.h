#pragma once
// Lets the layered image component draw its 3D text layers with this
// engine's 3D text renderer. Call once when the program starts its GL side;
// until then 3D text layers are drawn flat.
void InstallText3DHook();
