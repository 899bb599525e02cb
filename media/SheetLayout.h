#pragma once
// The frame layout that a sheet picture's file name declares, as
// "name_<width>x<height>[_<delay ms>].ext": the sprite sheets of embellishments,
// loading animations and backgrounds are named so.
#include <QString>

// Reads the layout from the file's own name (a "_" in a folder says nothing).
// A name without "_" or without "x" declares none: 0, 0, 0. A layout without a
// delay gives 200 ms.
void SheetLayoutFromName(const QString& fileName, int& frameWidth, int& frameHeight, int& delay);
