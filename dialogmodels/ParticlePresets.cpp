/*
 * Fills a particle dialog's values from one of twenty numbered presets. ApplyParticlePreset
 * settles the picture path first, then has ReadParticlePictureSize turn the picture's size into
 * zoom fractions, and last writes the preset's values, some of which are calculated from those
 * fractions. That order matters: a preset applied before the size is read would scale stale
 * fractions. All results go into the one dialog structure passed in; nothing is kept here between
 * calls.
 */
#include "dialogmodels/ParticlePresets.h"

#include "album/ChosenPicture.h"
#include "enhanced/ScrollingLayers.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace {

constexpr int PresetCount = 20;

// The values a group of presets shares; -1 leaves a spin edit as it is.
struct TPresetValues {
    int Number;
    int StartAlpha, EndAlpha;
    int Angles[6];          // initial X, Y, Z, final X, Y, Z
    int ScreenRange;        // SpinEdit10
    bool RandomAlpha;       // CheckBox1
    bool RandomX, RandomY, RandomZ;
    int RandomSize;         // CheckBox3: -1 unchanged
    const char* Life;       // Edit2
    const char* RandomLife; // Edit3
};

// One row per group: preset 0, presets 1 to 8, 9 to 17, and 18 with 19. What differs inside a
// group is set afterwards in ApplyParticlePreset.
constexpr TPresetValues Petals{16, 80, 100, {90, 0, 30, 720, 0, 360}, 98, false, true, false, true, -1, "1.0", "8.0"};
constexpr TPresetValues Drifting{50, 70, 70, {0, 0, 0, 0, 0, 0}, 98, false, false, false, false, 1, "1.0", "20.0"};
constexpr TPresetValues Ejected{20, 180, 0, {0, 0, 0, 0, 0, 720}, 90, false, false, false, true, 1, "0.5", "1.5"};
constexpr TPresetValues FarNear{30, 200, 0, {0, 0, 0, 0, 0, 720}, 98, false, false, false, true, 1, "1.0", "10.0"};

// Positions of presets 1..8 (SpinEdit11..SpinEdit14). A size axis 'x' or
// 'y' replaces the value it stands beside by the picture's fraction of that
// axis x 150 when that fraction is not 0.
struct TDriftPositions {
    int Start, StartRandom, End, EndRandom;
    char StartAxis, EndAxis;
};
// Indexed by preset - 1. For preset 1 with StartZoomX 0.5, the start stays 100 with 600 random,
// and the 'x' end turns 50 into 0.5 x 150 = 75.
constexpr TDriftPositions DriftPositions[8] = {
    {100, 600, 50, 0, 0, 'x'},     // 1
    {50, 600, 1000, 0, 'y', 0},    // 2
    {100, 600, 50, 0, 0, 'x'},     // 3
    {50, 600, 100, 0, 'x', 0},     // 4
    {100, 300, 50, 300, 0, 'y'},   // 5
    {50, 300, 100, 300, 'y', 0},   // 6
    {100, 300, 50, 300, 0, 'x'},   // 7
    {50, 300, 100, 300, 'x', 0},   // 8
};

// Writes SpinEdit 1 to 10 only; the positions in 11 to 14 are left to the caller.
void SetValues(TParticleDialogResult& d, const TPresetValues& v)
{
    d.SpinEdit[1] = v.Number;
    d.SpinEdit[2] = v.StartAlpha;
    d.SpinEdit[3] = v.EndAlpha;
    for (int i = 0; i < 6; ++i)
        d.SpinEdit[static_cast<size_t>(4 + i)] = v.Angles[i];
    d.SpinEdit[10] = v.ScreenRange;
    d.CheckBox[1] = v.RandomAlpha;
    d.CheckBox[2] = v.RandomX;
    d.CheckBox[4] = v.RandomY;
    d.CheckBox[5] = v.RandomZ;
    // A negative value keeps the box as the dialog had it, which among these rows happens only for
    // Petals.
    if (v.RandomSize >= 0)
        d.CheckBox[3] = v.RandomSize != 0;
    d.Edit2 = QString::fromLatin1(v.Life);
    d.Edit3 = QString::fromLatin1(v.RandomLife);
}

int SizedPosition(int value, char axis, const TParticleDialogResult& d)
{
    // An axis of 0 yields fraction 0, so it takes the same way out as an unread picture: the
    // table's value stands.
    const float fraction = axis == 'x' ? d.StartZoomX : axis == 'y' ? d.StartZoomY : 0.0f;
    if (fraction == 0)
        return value;
    return static_cast<int>(DelphiRound(static_cast<long double>(fraction) * 150));
}

} // namespace

QString ParticleDefaultPicture(int preset)
{
    if (preset >= 1 && preset <= 8)
        return QStringLiteral("Embellishment/Small spot.bmp");
    if (preset >= 9 && preset <= 17)
        return QStringLiteral("Embellishment/Small bright spot.bmp");
    if (preset == 18 || preset == 19)
        return QStringLiteral("Embellishment/Flash points.bmp");
    return {};
}

void ReadParticlePictureSize(const QString& fileName, int windowWidth, int windowHeight, TParticleDialogResult& d,
                             QImage* particle)
{
    // Cleared before any check, so each early return leaves zeros and not the size of the previous
    // picture.
    d.StartZoomX = d.StartZoomY = d.EndZoomX = d.EndZoomY = 0;
    if (particle)
        *particle = QImage();
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || windowWidth <= 0 || windowHeight <= 0)
        return;
    int width = 0, height = 0;
    GetFileWidthHeight(fileName, width, height);
    if (width <= 0 || height <= 0)
        return;
    if (particle) {
        QImage picture;
        ReadChosenPicture(fileName, DrawnWithin(0), picture);
        // The copy is limited to the decoded picture because QImage::copy would otherwise pad the
        // area beyond its edges. If decoding fails, particle stays null while the fractions below
        // are still set.
        if (!picture.isNull())
            *particle = picture.copy(0, 0, std::min(width, picture.width()), std::min(height, picture.height()))
                            .convertToFormat(QImage::Format_RGB888);
    }
    // Start and end begin equal, meaning no growth until a preset changes one. A picture 32 wide
    // in a window 640 wide gives 0.05.
    d.StartZoomX = d.EndZoomX = static_cast<float>(width) / static_cast<float>(windowWidth);
    d.StartZoomY = d.EndZoomY = static_cast<float>(height) / static_cast<float>(windowHeight);
}

void ApplyParticlePreset(TParticleDialogResult& d, const QString& programFolder, int windowWidth, int windowHeight,
                         QImage* particle)
{
    const int preset = d.ComboBox1;
    if (preset < 0 || preset >= PresetCount)
        return;
    const QString fallback = ParticleDefaultPicture(preset);
    // A path that already names a file is kept, so switching presets does not discard the user's
    // picture.
    if (!fallback.isEmpty() && !QFileInfo(d.Edit1).isFile()) {
        const QString path = IncludeTrailingSlash(programFolder) + fallback;
        if (QFileInfo(path).isFile())
            d.Edit1 = path;
    }
    // Reading again on every call also resets the zooms, so applying the same preset twice does
    // not multiply them twice.
    ReadParticlePictureSize(d.Edit1, windowWidth, windowHeight, d, particle);

    if (preset == 0) {
        SetValues(d, Petals);
        d.SpinEdit[11] = 6;
        d.SpinEdit[12] = d.SpinEdit[13] = d.SpinEdit[14] = 100;
    } else if (preset <= 8) {
        SetValues(d, Drifting);
        const TDriftPositions& p = DriftPositions[preset - 1];
        d.SpinEdit[11] = SizedPosition(p.Start, p.StartAxis, d);
        d.SpinEdit[12] = p.StartRandom;
        d.SpinEdit[13] = SizedPosition(p.End, p.EndAxis, d);
        d.SpinEdit[14] = p.EndRandom;
    } else if (preset <= 17) {
        // SpinEdit 11 to 14 are not written in this branch and keep their earlier values. The
        // particle ends at three times its starting size.
        SetValues(d, Ejected);
        d.EndZoomX = 3 * d.StartZoomX;
        d.EndZoomY = 3 * d.StartZoomY;
    } else {
        SetValues(d, FarNear);
        // Preset 19 runs the fade backwards too: alpha 0 to 200 where preset 18 has 200 to 0.
        if (preset == 19)
            std::swap(d.SpinEdit[2], d.SpinEdit[3]);
        // Copied first because the lines below overwrite both start fields. With x = 0.2, preset
        // 18 goes from 0.02 to 0.4 and preset 19 from 0.4 to 0.02.
        const float x = d.StartZoomX, y = d.StartZoomY;
        // Preset 18 grows from a tenth of the picture to twice it; 19 shrinks.
        const float small = 0.1f, large = 2.0f;
        const bool grows = preset == 18;
        d.StartZoomX = x * (grows ? small : large);
        d.StartZoomY = y * (grows ? small : large);
        d.EndZoomX = x * (grows ? large : small);
        d.EndZoomY = y * (grows ? large : small);
        d.SpinEdit[11] = -100;
        d.SpinEdit[12] = 100;
        d.SpinEdit[13] = 0;
        d.SpinEdit[14] = 95;
    }
}

QString RepairedSecondsText(const QString& text)
{
    bool ok = false;
    // The C locale keeps the decimal point independent of the user's settings. Trimming serves the
    // test only; accepted text is returned with its spaces. The finite check is needed because
    // "inf" and "nan" also parse as numbers.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? text : QStringLiteral("1");
}
