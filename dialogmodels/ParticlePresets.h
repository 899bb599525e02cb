#pragma once
// The particle dialog's presets as data: the values each preset puts into the
// dialog, the default particle picture of each preset and the size the
// picture takes in the album window.
#include "enhanced/ParticleLayers.h"

#include <QImage>
#include <QString>

// The default picture of a preset, relative to the program folder ("" for
// preset 0, whose petals are chosen by the layer builder).
QString ParticleDefaultPicture(int preset);

// The particle picture's size as fractions of the album window: the
// picture's frame (the size its name declares, else the whole picture) over
// the window's width and height; all four fields 0 when the file is missing
// or unreadable. particle, when given, receives the first frame.
void ReadParticlePictureSize(const QString& fileName, int windowWidth, int windowHeight, TParticleDialogResult& d,
                             QImage* particle = nullptr);

// Applies preset d.ComboBox1 to the dialog's values: a missing picture is
// replaced by the preset's default (when that exists in programFolder), the
// picture's size is read, then the preset's values are set. An index outside
// the list changes nothing.
void ApplyParticlePreset(TParticleDialogResult& d, const QString& programFolder, int windowWidth, int windowHeight,
                         QImage* particle = nullptr);

// The repair OK makes: a time text that is not a decimal number becomes "1".
QString RepairedSecondsText(const QString& text);
