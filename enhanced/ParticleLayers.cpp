/*
 * Turns the particle dialog's values into a stored definition, and that definition into the calls
 * from which a layer builder makes the layers. ParticleItemFromDialog converts units and fills a
 * TParticleItem; AddParticleEffect stores such an item in the document, then passes the calls from
 * ParticleLayerCalls to the caller's adder one by one. The preset index ties the steps together:
 * it picks the item's name and later decides how many calls are made and with which motion.
 */
#include "enhanced/ParticleLayers.h"

#include "enhanced/SceneMaterial.h"
#include "enhanced/SprinkleEditing.h"
#include "platform/Folders.h"

#include <QFileInfo>

const QStringList& ParticlePresetNames()
{
    // The position in this list is the preset number kept in TParticleItem::Type and tested by
    // ParticleLayerCalls, so inserting or reordering names changes what stored numbers mean.
    static const QStringList names = {
        QStringLiteral("Petals falling from the top"),
        QStringLiteral("Particles from the bottom of the shift"),
        QStringLiteral("Particles from the top down"),
        QStringLiteral("Particles left from the right"),
        QStringLiteral("Particles from the left to the right"),
        QStringLiteral("From the lower right corner of the particles move"),
        QStringLiteral("Down from the top left corner particles"),
        QStringLiteral("From the lower left corner of the particles move"),
        QStringLiteral("Down from the top right corner of the particles"),
        QStringLiteral("Particles ejected from the middle"),
        QStringLiteral("Particles ejected from the upper left corner"),
        QStringLiteral("Particles ejected from the left"),
        QStringLiteral("Particles ejected from the lower left"),
        QStringLiteral("Particles ejected from the bottom"),
        QStringLiteral("Particles ejected from the lower right corner"),
        QStringLiteral("Particles ejected from the right"),
        QStringLiteral("Particles ejected from the upper right corner"),
        QStringLiteral("Particles ejected from the top"),
        QStringLiteral("The particles far and near"),
        QStringLiteral("Particles from near and far"),
    };
    return names;
}

TParticleDialogResult::TParticleDialogResult()
{
    // The array starts zeroed, so the boxes not set here, among them the six rotation values at
    // [4] to [9], stay 0.
    SpinEdit[1] = 16;    // number
    SpinEdit[2] = 70;    // start opacity
    SpinEdit[3] = 70;    // end opacity
    SpinEdit[10] = 98;   // share of the screen
    SpinEdit[11] = -100; // start position
    SpinEdit[12] = 100;
    SpinEdit[13] = 100;
    SpinEdit[14] = 100;
    SpinEdit[15] = 7;    // layer ID
}

bool ParticleItemFromDialog(const TParticleDialogResult& d, TParticleItem& item, QString& errorText)
{
    // All four times are parsed before item is touched, so a bad text leaves the caller's item as
    // it was. The default life "1.5" becomes 1500 ms.
    int life = 0, rndLife = 0, showMs = 0, hideMs = 0;
    if (!SecondsTextsToMs({{&d.Edit2, &life}, {&d.Edit3, &rndLife}, {&d.Edit4, &showMs}, {&d.Edit5, &hideMs}},
                          errorText))
        return false;
    TParticleOption o;
    o.filename = d.Edit1;
    o.LayerID = d.SpinEdit[15];
    o.StartZoomX = d.StartZoomX;
    o.StartZoomY = d.StartZoomY;
    o.EndZoomX = d.EndZoomX;
    o.EndZoomY = d.EndZoomY;
    o.Cnt = d.SpinEdit[1];
    o.Set = d.ComboBox1;
    o.XRc1 = d.SpinEdit[4];
    o.YRc1 = d.SpinEdit[5];
    o.ZRc1 = d.SpinEdit[6];
    o.XRc2 = d.SpinEdit[7];
    o.YRc2 = d.SpinEdit[8];
    o.ZRc2 = d.SpinEdit[9];
    o.TimeLen = life;
    o.RndTimeLen = rndLife;
    o.MoveLen = 0;
    o.RndZoom = d.CheckBox[3];
    o.ZoomChange = 0;
    o.RndAlpha = d.CheckBox[1];
    o.StartAlpha = d.SpinEdit[2];
    o.EndAlpha = d.SpinEdit[3];
    o.RndXRc = d.CheckBox[2];
    o.RndYRc = d.CheckBox[4];
    o.RndZRc = d.CheckBox[5];
    o.RndMove = 0;
    // The boxes hold whole percents and the option holds tenths of a percent: 98 becomes 980, and
    // a start position of -100 becomes -1000.
    o.RndPosLen = d.SpinEdit[10] * 10;
    o.StartPos = d.SpinEdit[11] * 10;
    o.StartPosRndLen = d.SpinEdit[12] * 10;
    o.EndPos = d.SpinEdit[13] * 10;
    o.EndPosRndLen = d.SpinEdit[14] * 10;
    o.PartCnt = 0;
    o.AlphaChange = 0;

    item = TParticleItem{};
    item.Option = o;
    item.Type = d.ComboBox1;
    item.showtimeID = d.ComboBox2;
    item.showtimeValue = showMs;
    item.hidetimeID = d.ComboBox3;
    item.hidetimeValue = hideMs;
    // The range check keeps at() from being called with an index outside the list; such a preset
    // gets an empty name.
    item.Memo = d.ComboBox1 >= 0 && d.ComboBox1 < ParticlePresetNames().size() ? ParticlePresetNames().at(d.ComboBox1)
                                                                              : QString();
    return true;
}

std::vector<TParticleLayerCall> ParticleLayerCalls(const TParticleItem& item, const QString& programFolder,
                                                   int sceneWindowWidth, int sceneWindowHeight)
{
    // The shared values are filled in once and each branch changes only what its preset needs. A
    // preset outside 0 to 19, or petals without a positive window size, gives an empty list.
    std::vector<TParticleLayerCall> calls;
    TParticleLayerCall call;
    call.Option = item.Option;
    call.ShowAt = item.showtimeID;
    call.ShowDelayMs = item.showtimeValue;
    call.HideAt = item.hidetimeID;
    call.HideDelayMs = item.hidetimeValue;
    call.Caption = item.Memo;
    const int preset = item.Type;
    if (preset >= 1 && preset <= 17) {
        // Replaces the raw preset number that the dialog left in Set: preset 1 becomes motion 0,
        // preset 17 motion 16.
        call.Option.Set = preset - 1;
        calls.push_back(call);
    } else if (preset == 18 || preset == 19) {
        call.Option.Set = 1;
        call.Option.PartCnt = -1;
        calls.push_back(call);
    } else if (preset == ParticlePresetPetals && sceneWindowWidth > 0 && sceneWindowHeight > 0) {
        struct Petal { const char* Name; int W; int H; };
        static constexpr Petal petals[] = {
            {"Petal01.bmp", 45, 46}, {"Petal03.bmp", 43, 41}, {"Petal04.bmp", 35, 48}, {"Petal06.bmp", 85, 44}};
        const int count = item.Option.Cnt;
        const int quarter = count / 4;
        call.Option.Set = 1;
        for (const Petal& petal : petals) {
            const QString path = ResolveMaterialPath(programFolder, QStringLiteral("Embellishment\\") + QLatin1String(petal.Name));
            if (!QFileInfo(path).isFile())
                continue;
            TParticleLayerCall one = call;
            one.Option.filename = path;
            // Zooms are fractions of the window, so each petal shows at its own pixel size: 45
            // pixels in a window 900 wide give 0.05. Without the cast the integer division would
            // give 0.
            one.Option.StartZoomX = one.Option.EndZoomX = static_cast<float>(petal.W) / sceneWindowWidth;
            one.Option.StartZoomY = one.Option.EndZoomY = static_cast<float>(petal.H) / sceneWindowHeight;
            // The addresses can be compared because the loop variable is a reference into the
            // array. A count of 18 is split into 4, 4, 4 and 6.
            one.Option.Cnt = &petal == &petals[3] ? quarter + count % 4 : quarter;
            calls.push_back(one);
        }
    }
    return calls;
}

QString ParticleListFullText()
{
    return QStringLiteral("The list of particle effects is full (%1 effects).").arg(ParticleListMax);
}

bool AddParticleEffect(TEnhancedDocument& document, const TParticleItem& item, const QString& programFolder,
                       int sceneWindowWidth, int sceneWindowHeight, const TParticleLayerAdder& adder,
                       QString& errorText)
{
    // Checked before anything is stored, so a refusal changes neither the list nor the layers.
    if (document.ParticleListCount() >= ParticleListMax) {
        errorText = ParticleListFullText();
        return false;
    }
    document.ParticleList.push_back(item);
    // The definition is kept even without an adder or when the preset yields no calls; the result
    // is still true.
    if (adder)
        for (const TParticleLayerCall& call :
             ParticleLayerCalls(item, programFolder, sceneWindowWidth, sceneWindowHeight))
            adder(document, call);
    return true;
}
