/*
 * Carries an embellishment layer between its record and the editing dialog, and applies the dialog
 * to the document. DialogFromSprinkle spreads a record over the numbered controls and
 * SprinkleFromDialog gathers them again, so a control index changed in one must change in the
 * other. AddSprinkle and ChangeSprinkle build a finished entry first and store it only once its
 * numbers have been read. DeleteSprinkle reports what the removed layer was, which lets
 * DeleteSameSceneSprinkles look for its siblings afterwards. Layer numbers start at 1, while
 * keyframes and photos count from 0.
 */
#include "enhanced/SprinkleEditing.h"

#include "album/Settings.h"
#include "enhanced/EnhancedTables.h"
#include "enhanced/MediaPreparation.h"
#include "media/VideoOptions.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr TAddEffectFlags Flags(bool a, bool x, bool y, bool z, bool n, bool f)
{
    // The order is fade, turns about X, Y and Z, then far-near (Z1) and near-far (Z2). The callers
    // pass bare booleans, so a changed order would silently mix up effects.
    return TAddEffectFlags{a, x, y, z, n, f};
}

// The seven turn combinations in list order: X, Y, Z, XY, XZ, YZ, XYZ.
constexpr bool TurnX[7] = {true, false, false, true, true, false, true};
constexpr bool TurnY[7] = {false, true, false, true, false, true, true};
constexpr bool TurnZ[7] = {false, false, true, false, true, true, true};

TAddEffectFlags TableFlags(int index)
{
    // Row 0 is the row without an effect, and a number outside the list is treated like it.
    if (index <= 0 || index >= AddEffectCount)
        return {};
    if (index == 1)
        return Flags(true, false, false, false, false, false);
    if (index == 16)
        return Flags(false, false, false, false, true, false);
    if (index == 17)
        return Flags(false, false, false, false, false, true);
    if (index == 18)
        return Flags(true, false, false, false, true, false);
    if (index == 19)
        return Flags(true, false, false, false, false, true);
    // Runs of seven turn combinations: 2..8 plain, 9..15 with fade, 20..26
    // far-near, 27..33 near-far, 34..40 fade + far-near, 41..47 fade + near-far.
    struct Run { int First; bool A; bool N; bool F; };
    static constexpr Run runs[] = {{2, false, false, false}, {9, true, false, false}, {20, false, true, false},
                                   {27, false, false, true}, {34, true, true, false}, {41, true, false, true}};
    for (const Run& run : runs)
        if (index >= run.First && index < run.First + 7) {
            // Row 37 lies in the run that starts at 34, so t is 3: turns about X and Y, with the
            // fade and far-near of that run.
            const int t = index - run.First;
            return Flags(run.A, TurnX[t], TurnY[t], TurnZ[t], run.N, run.F);
        }
    return {};
}

TAddEffectFlags WordFlags(const QString& text)
{
    TAddEffectFlags f;
    // The two phrases exclude each other here, so a text yields at most one of the depth flags.
    if (text.contains(QLatin1String("from far and near")))
        f.Z1 = true;
    else if (text.contains(QLatin1String("from near and far")))
        f.Z2 = true;
    f.Alpha = text.contains(QLatin1String("transparent"));
    // The match must stay case-sensitive: the small x in "axis" or "axis rotation" would otherwise
    // switch on a turn about X.
    f.X = text.contains(QLatin1Char('X'));
    f.Y = text.contains(QLatin1Char('Y'));
    f.Z = text.contains(QLatin1Char('Z'));
    return f;
}

void SetShowFlags(TSprinkleRcd& r, const TAddEffectFlags& f)
{
    // All six flags are written, including the false ones, so nothing remains of the effect the
    // record had before.
    r.ShowWithAlpha = f.Alpha;
    r.ShowWithXRc = f.X;
    r.ShowWithYRc = f.Y;
    r.ShowWithZRc = f.Z;
    r.ShowWithZ1 = f.Z1;
    r.ShowWithZ2 = f.Z2;
}

void SetHideFlags(TSprinkleRcd& r, const TAddEffectFlags& f)
{
    r.HideWithAlpha = f.Alpha;
    r.HideWithXRc = f.X;
    r.HideWithYRc = f.Y;
    r.HideWithZRc = f.Z;
    r.HideWithZ1 = f.Z1;
    r.HideWithZ2 = f.Z2;
}

TAddEffectFlags ShowFlags(const TSprinkleRcd& r)
{
    return Flags(r.ShowWithAlpha, r.ShowWithXRc, r.ShowWithYRc, r.ShowWithZRc, r.ShowWithZ1, r.ShowWithZ2);
}

TAddEffectFlags HideFlags(const TSprinkleRcd& r)
{
    return Flags(r.HideWithAlpha, r.HideWithXRc, r.HideWithYRc, r.HideWithZRc, r.HideWithZ1, r.HideWithZ2);
}

std::int32_t Thousandths(double value)
{
    // Rounding keeps the nearest thousandth where a plain cast would drop the rest: 0.2506 becomes
    // 251, not 250.
    return static_cast<std::int32_t>(DelphiRound(static_cast<long double>(value) * 1000));
}

// FormatFloat("0.##"): at most two decimals, none when they are zero.
QString UpToTwoDecimals(double value)
{
    QString s = QString::number(value, 'f', 2);
    // Trimming goes on only while a point is present, so "1.50" becomes "1.5" and "100.00" stops
    // at "100" instead of losing its own zeros.
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    // A tiny negative value prints as "-0.00" and is trimmed to "-0", which should read as plain
    // zero.
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

bool IsTempTextPicture(const QString& caption, const QString& tempFolder)
{
    // Without this test, a caption that has no folder could be taken for a file in the temp
    // folder.
    if (tempFolder.isEmpty())
        return false;
    // The folder must be the temp folder itself, not one below it, and is compared with regard to
    // case. The file name is compared in lower case.
    return ExtractFilePath(caption) == IncludeTrailingSlash(tempFolder)
        && ExtractFileName(caption).toLower().contains(QLatin1String("~text"));
}

} // namespace

const QStringList& AddEffectItems()
{
    // The position of each text is its meaning: TableFlags works by row number, and AddEffectFlags
    // reads rows from 20 on by their words. A new or moved row needs the runs in TableFlags
    // changed with it, and a reworded one must keep the phrases WordFlags looks for.
    static const QStringList items = {
        QStringLiteral("No additional effect"),
        QStringLiteral("+ transparent gradient"),
        QStringLiteral("+ X -axis"),
        QStringLiteral("+ Y axis"),
        QStringLiteral("+ Z axis"),
        QStringLiteral("+ XY axis rotation"),
        QStringLiteral("+ XZ axis of rotation"),
        QStringLiteral("+ YZ axis"),
        QStringLiteral("+ XYZ axis"),
        QStringLiteral("+ X axis rotation and transparent gradient"),
        QStringLiteral("+ Y axis rotation and transparent gradient"),
        QStringLiteral("+ Z axis and transparent gradient"),
        QStringLiteral("+ XY axis rotation and transparent gradient"),
        QStringLiteral("+ XZ axis of rotation, and transparent gradient"),
        QStringLiteral("+ YZ axis rotation and transparent gradient"),
        QStringLiteral("+ XYZ axis rotation and transparent gradient"),
        QStringLiteral("+ from far and near"),
        QStringLiteral("+ from near and far"),
        QStringLiteral("+ from far and near transparent gradient"),
        QStringLiteral("+  from near and far transparent gradient"),
        QStringLiteral("+ Rotation + X from far and near"),
        QStringLiteral("+ Y from far and near rotating"),
        QStringLiteral("+ Z rotation from far and near"),
        QStringLiteral("+ XY rotation from far and near"),
        QStringLiteral("+ XZ rotation from far and near"),
        QStringLiteral("+ YZ rotation from far and near"),
        QStringLiteral("+ XYZ rotation from far and near"),
        QStringLiteral("+ X from near and far rotation"),
        QStringLiteral("+ Y from near and far rotation"),
        QStringLiteral("+ Z rotation from near and far"),
        QStringLiteral("+ XY rotation from near and far"),
        QStringLiteral("+ XZ rotation from near and far"),
        QStringLiteral("+ YZ rotation from near and far"),
        QStringLiteral("+ XYZ rotation from near and far"),
        QStringLiteral("+ X from far and near transparent gradient rotation +"),
        QStringLiteral("+ Y from far and near transparent gradient rotation +"),
        QStringLiteral("+ Z from far and near transparent gradient rotation +"),
        QStringLiteral("+ XY from far and near transparent gradient rotation +"),
        QStringLiteral("+ XZ from far and near transparent gradient rotation +"),
        QStringLiteral("+ YZ from far and near transparent gradient rotation +"),
        QStringLiteral("+ XYZ from far and near transparent gradient rotation +"),
        QStringLiteral("+ from near and far + X + transparent gradient rotation"),
        QStringLiteral("+ from near and far + Y + transparent gradient rotation"),
        QStringLiteral("+ from near and far + Z + transparent gradient rotation"),
        QStringLiteral("+ XY from near and far from transparent gradient rotation +"),
        QStringLiteral("+ XZ from near and far from transparent gradient rotation +"),
        QStringLiteral("+ YZ from near and far from transparent gradient rotation +"),
        QStringLiteral("+ from near and far + XYZ rotation + transparent gradient"),
    };
    return items;
}

TAddEffectFlags AddEffectFlags(int index, const QString& text)
{
    // The first 20 rows go by number alone, so a text passed with them has no influence.
    if (index >= 0 && index <= 19)
        return TableFlags(index);
    if (!text.isEmpty())
        return WordFlags(text);
    // With no text given, the list's own wording is read. That is the case after
    // DialogFromSprinkle, which sets the row but not the text.
    if (index < AddEffectCount)
        return WordFlags(AddEffectItems().at(index));
    return {};
}

int AddEffectIndex(const TAddEffectFlags& flags)
{
    // This searches the table backwards, from flags to row. Flags that no row has, such as
    // far-near and near-far together, end up as row 0, so they are lost if the dialog's result is
    // then written back.
    for (int i = 0; i < AddEffectCount; ++i)
        if (TableFlags(i) == flags)
            return i;
    return 0;
}

const QStringList& PositionItems()
{
    // The row number is the value stored in PosX, so the order must not change.
    static const QStringList items = {
        QStringLiteral("Middle"),           QStringLiteral("The upper left corner"),
        QStringLiteral("Left"),             QStringLiteral("The lower left corner"),
        QStringLiteral("Bottom"),           QStringLiteral("The lower right corner"),
        QStringLiteral("To the right"),     QStringLiteral("The upper right corner"),
        QStringLiteral("Top edge"),         QStringLiteral("Custom ..."),
    };
    return items;
}

QString PositionItem(int posX)
{
    // A stored number outside the list gives an empty text instead of an invalid access.
    return posX >= 0 && posX < PositionItems().size() ? PositionItems().at(posX) : QString();
}

TMaskChoice ResolveMask(const QString& name, const QString& programFolder)
{
    TMaskChoice mask;
    if (name.isEmpty())
        return mask;
    const QString inFolder = IncludeTrailingSlash(programFolder) + QStringLiteral("Mask/") + name + QStringLiteral(".bmp");
    // The name is first tried as a file path of its own and only then as a mask of the program:
    // "Star" leads to Mask/Star.bmp in the program folder. If neither exists, the default choice
    // is returned.
    const bool named = QFileInfo(name).isFile();
    if (!named && !QFileInfo(inFolder).isFile())
        return mask;
    mask.UseMask = 1;
    mask.MaskFile = named ? name : inFolder;
    // The path is cut before its size is taken, so that MaskSize is measured with the same path
    // that goes into the record.
    mask.MaskFile = mask.MaskFile.left(200);
    mask.MaskSize = GetFileSize32(mask.MaskFile);
    return mask;
}

bool SecondsTextToMs(const QString& text, int& ms)
{
    bool ok = false;
    // The C locale expects a decimal point whatever the user's system uses, and spaces around the
    // number are allowed. Empty text is refused.
    const double seconds = QLocale::c().toDouble(text.trimmed(), &ok);
    // Two million seconds are 2,000,000,000 ms, which still fits a 32-bit int. Negative times
    // pass, and ms keeps its old value when the text is refused.
    if (!ok || !std::isfinite(seconds) || std::fabs(seconds) > 2.0e6)
        return false;
    ms = static_cast<int>(DelphiRound(static_cast<long double>(seconds) * 1000));
    return true;
}

bool SecondsTextsToMs(std::initializer_list<std::pair<const QString*, int*>> boxes, QString& errorText)
{
    // Reading stops at the first bad text, by which time the outputs before it are already
    // written. Callers should therefore pass temporary variables.
    for (auto [text, ms] : boxes)
        if (!SecondsTextToMs(*text, *ms)) {
            // The text is quoted exactly as typed, before trimming, so the user can recognise the
            // box.
            errorText = QStringLiteral("'") + *text + QStringLiteral("' is not a valid floating point value");
            return false;
        }
    return true;
}

int EffectiveShowTiming(const TSprinkleDialogResult& d, const TSprinkleEditContext& context)
{
    // When a start animation is shown, "at start" is replaced by the appearing of the first photo.
    // Record and row text both take the timing from here, so they cannot disagree.
    if (context.ShowStartAnimation && d.Cb1 == TimingAtStart)
        return PhotoAppearTiming(0);
    return d.Cb1;
}

bool SprinkleFromDialog(const TSprinkleDialogResult& d, const TSprinkleEditContext& context, TSprinkleRcd& out,
                        QString& errorText)
{
    // Every number is read before the record is touched, so a refused value
    // leaves the slot as it was.
    int showMs = 0, hideMs = 0, showTM = 0, hideTM = 0;
    if (!SecondsTextsToMs({{&d.SpinEdit1, &showMs}, {&d.SpinEdit2, &hideMs}, {&d.Edit1, &showTM}, {&d.Edit2, &hideTM}},
                          errorText))
        return false;

    // Work begins from the existing record, so fields the dialog does not cover, such as
    // FromScene, survive a change.
    TSprinkleRcd r = out;
    const int photo = TEnhancedDocument::CaptionPhotoIndex(d.MediaCaption);
    // A caption that names an album photo stands for no file: size, kind and frame data are 0, and
    // the extension ".PHO" with PhotoID identifies the picture instead.
    const bool photoLayer = d.MediaCaption.size() > 7 && photo >= 0;
    const QString path = photoLayer ? QString() : TEnhancedDocument::CaptionPath(d.MediaCaption, context.ProgramFolder);
    r.Size = photoLayer ? 0 : GetFileSize32(path);
    if (photoLayer) {
        r.Ext.Set(QStringLiteral(".PHO"));
        r.PhotoID = photo;
    } else {
        r.Ext.Set(SprinkleExt(d.MediaCaption));
    }
    r.Type = d.Cb5;
    r.ShowCount = d.SpinEdit3;
    r.PosX = d.CCB;
    r.PosY = PackPos(d.CustomPosX, d.CustomPosY);
    r.PosZ = static_cast<float>(d.Pos3DZ);
    r.ScenePosX = static_cast<float>(d.Pos3DX);
    r.ScenePosY = static_cast<float>(d.Pos3DY);
    r.AutoZoom = d.CheckBox[1];
    r.AutoZoomEx = d.CheckBox[10];
    r.ShowTime = EffectiveShowTiming(d, context);
    r.ShowTimeValue = showMs;
    r.HideTime = d.Cb2;
    r.HideTimeValue = hideMs;
    // This gets nothing but the record, so the show and hide timings must be in place before the
    // call.
    SetLayerTimingDelays(r);
    r.ShowEff = d.Cb3;
    r.HideEff = d.Cb4;
    r.ShowPosX = Thousandths(d.ShowFromX);
    r.ShowPosY = Thousandths(d.ShowFromY);
    r.HidePosX = Thousandths(d.HideToX);
    r.HidePosY = Thousandths(d.HideToY);
    r.ShowEffTM = showTM;
    r.HideEffTM = hideTM;
    r.ShowXRc = d.SpinEdit[12];
    r.ShowYRc = d.SpinEdit[13];
    r.ShowZRc = d.SpinEdit[14];
    r.HideXRc = d.SpinEdit[15];
    r.HideYRc = d.SpinEdit[16];
    r.HideZRc = d.SpinEdit[17];
    r.LayerID = d.SpinEdit[18];
    r.Reserved676 = d.CheckBox[5];
    r.EdgeMargin = d.SpinEdit[20];
    for (int k = 0; k < 8; ++k) {
        const TSceneTextLine& line = d.SceneTexts[static_cast<std::size_t>(k)];
        r.FontName[k].Set(line.FontName);
        r.FontStyle[k] = line.Style;
        r.FontCharset[k] = line.Charset;
        r.FontColor[k] = line.Color;
        r.Text[k].Set(line.Text);
        r.TextReSet[k] = line.ReSet;
        r.TextDepth[k] = line.Depth;
    }
    std::copy(d.ScenePhotoIDs.begin(), d.ScenePhotoIDs.end(), r._3DPhotoID);
    std::copy(d.ScenePhotoSet.begin(), d.ScenePhotoSet.end(), r._3DPhotoSet);
    r.AutoHide = d.CheckBox[2];
    int kind = 0, frameW = 0, frameH = 0, delay = 0;
    if (!photoLayer) {
        // A caller can supply its own reader for the image data; otherwise the file itself is
        // examined. Photo layers skip both and keep the zeros.
        if (context.ActImageInfo)
            context.ActImageInfo(path, kind, frameW, frameH, delay);
        else
            GetActImageInfo(path, kind, frameW, frameH, delay);
    }
    r.ImgType = kind;
    r.ImgW = frameW;
    r.ImgH = frameH;
    r.ImgTM = delay;
    r.nCommand = d.ComboBox4;
    r.HideOnMouseOut = d.CheckBox[3];
    r.HideOnMouseClick = d.CheckBox[4];
    r.Alpha = d.SpinEdit[4];
    // Commands 11 and 15 take a number as their argument, the others a text. Only the matching
    // field is written, and the other one keeps its former content. DialogFromSprinkle makes the
    // same distinction when filling Edit3.
    if (r.nCommand == 11 || r.nCommand == 15)
        r.UrlV = LeadingInteger(d.Edit3.trimmed());
    else
        r.Url.Set(d.Edit3.left(255));
    // Without a valid selection the blend pair copied from the old record remains.
    if (d.ComboBox3 >= 0 && d.ComboBox3 < static_cast<int>(BlendModes.size())) {
        r.SrcMode = BlendModes[static_cast<std::size_t>(d.ComboBox3)].SrcMode;
        r.DstMode = BlendModes[static_cast<std::size_t>(d.ComboBox3)].DstMode;
    }
    SetShowFlags(r, AddEffectFlags(d.ComboBox1, d.ComboBox1Text));
    SetHideFlags(r, AddEffectFlags(d.ComboBox2, d.ComboBox2Text));
    r.ZoomX = d.CurScaleX;
    r.ZoomY = d.CurScaleY;
    r.XRc = d.SpinEdit[5];
    r.YRc = d.SpinEdit[6];
    r.ZRc = d.SpinEdit[7];
    r.XRcSpeed = d.SpinEdit[8];
    r.YRcSpeed = d.SpinEdit[9];
    r.ZRcSpeed = d.SpinEdit[10];
    r.LoopCnt = d.SpinEdit[11];
    // The mask fields are replaced in every case, so an empty or unknown name removes the mask the
    // record had.
    const TMaskChoice mask = ResolveMask(d.MaskName, context.ProgramFolder);
    r.UseMask = mask.UseMask;
    r.MaskFile.Set(mask.MaskFile);
    r.MaskSize = mask.MaskSize;
    // The count is limited before it is used as an index into the states. Record states beyond it
    // are not cleared, so StateCount alone tells which ones count.
    r.StateCount = std::clamp(d.StateCount, 0, SprinkleStateMax);
    for (int k = 0; k < r.StateCount; ++k)
        r.State[k] = d.States[static_cast<std::size_t>(k)];
    r.LoopStateS = d.LoopStateS;
    r.ScaleByWindow = d.CheckBox[7];
    r.UseDy = d.CheckBox[8];
    r.DyBL = d.SpinEdit[19];
    r.isVideo = d.isVideo;
    r.VideoUrl.Set(d.VideoUrl.left(255));
    // Scaling by window stores the size as a share of the window, and the window test keeps the
    // divisions valid. PictureSize must come from the caller, because DialogFromSprinkle does not
    // fill it.
    if (d.CheckBox[7] && context.WindowWidth > 0 && context.WindowHeight > 0) {
        const double pw = d.PictureSize.width();
        const double ph = d.PictureSize.height();
        // A picture 400 wide at scale 1.5 in a window of 800 gives 0.75. A keyframe with scale 0.5
        // gives 0.25, since its own scale is used and not multiplied by the layer's.
        r.ScaleX = static_cast<float>(pw * d.CurScaleX / context.WindowWidth);
        r.ScaleY = static_cast<float>(ph * d.CurScaleY / context.WindowHeight);
        for (int k = 0; k < r.StateCount; ++k) {
            r.State[k]._ScaleXByWnd = static_cast<float>(pw * r.State[k]._ScaleX / context.WindowWidth);
            r.State[k]._ScaleYByWnd = static_cast<float>(ph * r.State[k]._ScaleY / context.WindowHeight);
        }
    }
    // The caller's record changes in this one step, after the last point at which the function can
    // fail.
    out = r;
    return true;
}

TSprinkleDialogResult DialogFromSprinkle(const TSprinkleEntry& layer)
{
    const TSprinkleRcd& r = layer.Rcd;
    TSprinkleDialogResult d;
    d.MediaCaption = layer.Caption;
    d.MediaIcon = layer.Icon;
    d.Edit4 = layer.Memo;
    d.Cb5 = r.Type;
    d.SpinEdit3 = r.ShowCount;
    d.CCB = r.PosX;
    // PosY holds packed coordinates that matter for a custom position. For the others the dialog
    // keeps its default coordinates and depth.
    if (r.PosX == PosCustom) {
        const TPackedPos pos = UnpackPos(r.PosY);
        d.CustomPosX = pos.X / 1000.0;
        d.CustomPosY = pos.Y / 1000.0;
        d.Pos3DZ = r.PosZ;
    }
    d.Pos3DX = r.ScenePosX;
    d.Pos3DY = r.ScenePosY;
    d.CheckBox[1] = r.AutoZoom;
    d.CheckBox[10] = r.AutoZoomEx;
    d.Cb1 = r.ShowTime;
    // Times are shown as seconds in text form, which SecondsTextToMs turns back into milliseconds.
    d.SpinEdit1 = SecondsText(r.ShowTimeValue);
    d.Cb2 = r.HideTime;
    d.SpinEdit2 = SecondsText(r.HideTimeValue);
    d.Cb3 = r.ShowEff;
    d.Cb4 = r.HideEff;
    d.ShowFromX = r.ShowPosX / 1000.0;
    d.ShowFromY = r.ShowPosY / 1000.0;
    d.HideToX = r.HidePosX / 1000.0;
    d.HideToY = r.HidePosY / 1000.0;
    d.Edit1 = SecondsText(r.ShowEffTM);
    d.Edit2 = SecondsText(r.HideEffTM);
    d.SpinEdit[12] = r.ShowXRc;
    d.SpinEdit[13] = r.ShowYRc;
    d.SpinEdit[14] = r.ShowZRc;
    d.SpinEdit[15] = r.HideXRc;
    d.SpinEdit[16] = r.HideYRc;
    d.SpinEdit[17] = r.HideZRc;
    d.SpinEdit[18] = r.LayerID;
    d.CheckBox[5] = r.Reserved676;
    d.SpinEdit[20] = r.EdgeMargin;
    d.SceneTexts = SceneTextLinesOf(r);
    std::copy(std::begin(r._3DPhotoID), std::end(r._3DPhotoID), d.ScenePhotoIDs.begin());
    std::copy(std::begin(r._3DPhotoSet), std::end(r._3DPhotoSet), d.ScenePhotoSet.begin());
    d.CheckBox[2] = r.AutoHide;
    d.ComboBox4 = r.nCommand;
    d.CheckBox[3] = r.HideOnMouseOut;
    d.CheckBox[4] = r.HideOnMouseClick;
    d.SpinEdit[4] = r.Alpha;
    d.Edit3 = (r.nCommand == 11 || r.nCommand == 15) ? QString::number(r.UrlV) : r.Url.Get();
    d.ComboBox1 = AddEffectIndex(ShowFlags(r));
    d.ComboBox2 = AddEffectIndex(HideFlags(r));
    // A pair the list does not offer (from a template, say) stays unselected,
    // so that changing other values keeps it.
    d.ComboBox3 = BlendModeIndex(r.SrcMode, r.DstMode);
    // The dialog gets the bare name, which ResolveMask looks up again: Mask\Star.bmp becomes
    // "Star". Backslashes are replaced first because QFileInfo does not treat them as separators
    // on every system.
    d.MaskName = r.UseMask ? QFileInfo(r.MaskFile.Get().replace(QLatin1Char('\\'), QLatin1Char('/'))).completeBaseName()
                           : QString();
    d.CurScaleX = r.ZoomX;
    d.CurScaleY = r.ZoomY;
    d.SpinEdit[5] = r.XRc;
    d.SpinEdit[6] = r.YRc;
    d.SpinEdit[7] = r.ZRc;
    d.SpinEdit[8] = r.XRcSpeed;
    d.SpinEdit[9] = r.YRcSpeed;
    d.SpinEdit[10] = r.ZRcSpeed;
    d.SpinEdit[11] = r.LoopCnt;
    // A count outside the permitted range is limited here as well, so a damaged record cannot
    // drive the copy past the arrays.
    d.StateCount = std::clamp(r.StateCount, 0, SprinkleStateMax);
    for (int k = 0; k < d.StateCount; ++k)
        d.States[static_cast<std::size_t>(k)] = r.State[k];
    // The layer's own values are also laid out as a keyframe, so the initial state can be handled
    // like the others. The slot is filled after the copying loop and gets no time.
    TSprinkleStateRcd& initial = d.States[InitialStateSlot];
    initial._Alpha = r.Alpha;
    initial._XRc = r.XRc;
    initial._YRc = r.YRc;
    initial._ZRc = r.ZRc;
    initial._ScaleX = r.ZoomX;
    initial._ScaleY = r.ZoomY;
    initial._ScaleXByWnd = r.ScaleX;
    initial._ScaleYByWnd = r.ScaleY;
    initial._PosX = r.PosX;
    initial._PosY = r.PosY;
    d.LoopStateS = r.LoopStateS;
    // The check box mirrors LoopStateS, but SprinkleFromDialog reads d.LoopStateS, so changing the
    // box alone has no effect on the record.
    d.CheckBox[6] = r.LoopStateS;
    d.CheckBox[7] = r.ScaleByWindow;
    d.CheckBox[8] = r.UseDy;
    d.SpinEdit[19] = r.DyBL;
    d.isVideo = r.isVideo;
    d.VideoUrl = r.VideoUrl.Get();
    return d;
}

QString StateLineText(const TSprinkleStateRcd& s, bool initial, const QString& seconds)
{
    // The initial state has no time of its own and ignores seconds. A later one reads, for
    // example, "+0.5 s,Opacity:80%,Angle X:0 Y:0 Z:90,Scaling W:1.5 H:1,Pos:Middle".
    const QString head = initial ? QStringLiteral("Initial state: Opacity:")
                                 : QStringLiteral("+") + seconds + QStringLiteral(" s,Opacity:");
    return head + QString::number(s._Alpha) + QStringLiteral("%,Angle X:") + QString::number(s._XRc)
           + QStringLiteral(" Y:") + QString::number(s._YRc) + QStringLiteral(" Z:") + QString::number(s._ZRc)
           + QStringLiteral(",Scaling W:") + UpToTwoDecimals(s._ScaleX) + QStringLiteral(" H:")
           + UpToTwoDecimals(s._ScaleY) + QStringLiteral(",Pos:") + PositionItem(s._PosX);
}

QStringList KeyframeListTexts(const TSprinkleRcd& r)
{
    QStringList lines;
    lines.append(QStringLiteral("initial status: Opacity:%1,Angle X:%2 Y:%3 Z:%4 Scaling W:%5 H:%6 Pos: %7")
                     .arg(r.Alpha)
                     .arg(r.XRc)
                     .arg(r.YRc)
                     .arg(r.ZRc)
                     .arg(QString::number(r.ZoomX, 'f', 2), QString::number(r.ZoomY, 'f', 2), PositionItem(r.PosX)));
    const int count = std::clamp(r.StateCount, 0, SprinkleStateMax);
    for (int k = 0; k < count; ++k) {
        const TSprinkleStateRcd& s = r.State[k];
        // A scale that is not a number gets a short placeholder. Leaving the line out would shift
        // the later lines against their keyframes.
        if (!std::isfinite(s._ScaleX) || !std::isfinite(s._ScaleY)) {
            lines.append(QStringLiteral("Status ") + QString::number(k + 1));
            continue;
        }
        lines.append(StateLineText(s, false, SecondsText(s._Time)));
    }
    return lines;
}

namespace {

// The row of a layer made from a dialog result.
void SetRowFromDialog(TSprinkleEntry& entry, const TSprinkleDialogResult& d, const TSprinkleEditContext& context)
{
    entry.Caption = d.MediaCaption;
    entry.ShowTimeText = TimingText(EffectiveShowTiming(d, context));
    entry.HideTimeText = TimingText(d.Cb2);
    entry.Memo = d.Edit4;
    // Without a new icon the entry keeps the one it has, which matters when an existing layer is
    // changed.
    if (!d.MediaIcon.isNull())
        entry.Icon = d.MediaIcon.scaled(LayerIconSize, LayerIconSize).convertToFormat(QImage::Format_RGB888);
}

} // namespace

int AddSprinkle(TEnhancedDocument& document, const TSprinkleDialogResult& d, const TSprinkleEditContext& context,
                QString& errorText)
{
    // Room is checked before the dialog is evaluated, so a full document is reported ahead of a
    // mistyped number.
    if (!document.CanAddLayer(SprinkleAddRefuseFrom, &errorText))
        return 0;
    TSprinkleEntry entry;
    if (!SprinkleFromDialog(d, context, entry.Rcd, errorText))
        return 0;
    SetRowFromDialog(entry, d, context);
    // The document can still refuse the entry at this point, and then the message states how many
    // layers there are.
    if (!document.AddLayer(entry)) {
        errorText = TooManySprinklesText(document.SprinkleCount());
        return 0;
    }
    // The layer was appended, so with numbering from 1 the count is also its number.
    return document.SprinkleCount();
}

bool ChangeSprinkle(TEnhancedDocument& document, int index, const TSprinkleDialogResult& d,
                    const TSprinkleEditContext& context, QString& errorText)
{
    // A wrong number returns false without setting errorText, unlike a value that cannot be read.
    if (index < 1 || index > document.SprinkleCount())
        return false;
    // The change is made on a copy, which leaves the layer's record and row as they were if a
    // number is refused.
    TSprinkleEntry entry = document.Layer(index);
    if (!SprinkleFromDialog(d, context, entry.Rcd, errorText))
        return false;
    SetRowFromDialog(entry, d, context);
    document.Layer(index) = std::move(entry);
    return true;
}

TSprinkleDeleteResult DeleteSprinkle(TEnhancedDocument& document, int index, const QString& tempFolder)
{
    TSprinkleDeleteResult result;
    if (index < 1 || index > document.SprinkleCount())
        return result;
    // This is a reference into the document, so everything the result needs is copied out before
    // DeleteLayer removes the layer.
    const TSprinkleEntry& layer = document.Layer(index);
    // The temporary picture is only reported here. Removing the file is left to the caller.
    if (IsTempTextPicture(layer.Caption, tempFolder))
        result.TempTextPicture = layer.Caption;
    result.Memo = layer.Memo;
    result.ShowTime = layer.Rcd.ShowTime;
    result.HideTime = layer.Rcd.HideTime;
    result.FromScene = layer.Rcd.FromScene == 1;
    document.DeleteLayer(index);
    result.Deleted = true;
    return result;
}

int DeleteSameSceneSprinkles(TEnhancedDocument& document, const TSprinkleDeleteResult& like,
                             const QString& tempFolder, QStringList* tempPictures)
{
    int deleted = 0;
    // The count is read anew on each pass because it shrinks with each deletion.
    for (int i = 1; i <= document.SprinkleCount();) {
        const TSprinkleEntry& layer = document.Layer(i);
        // Siblings share the show timing, the hide timing and the memo. The delays in milliseconds
        // and the FromScene mark are not compared, so a layer added by hand can match too.
        if (layer.Rcd.ShowTime == like.ShowTime && layer.Rcd.HideTime == like.HideTime && layer.Memo == like.Memo) {
            // The next layer moves into number i after a deletion, so i stays put. If 2 and 3 of
            // four layers match, both are removed at i = 2, and the old layer 4 is looked at next.
            const TSprinkleDeleteResult one = DeleteSprinkle(document, i, tempFolder);
            if (tempPictures && !one.TempTextPicture.isEmpty())
                tempPictures->append(one.TempTextPicture);
            ++deleted;
        } else {
            ++i;
        }
    }
    return deleted;
}

QString SameSceneDeleteQuestion()
{
    return QStringLiteral("Do you want to appear with this embellishment time, disappeared the same time, notes the "
                          "same embellishment are deleted?");
}

void MarkVideoLayers(TEnhancedDocument& document)
{
    static const QStringList videoExts = {".avi", ".mpg", ".mpeg", ".mov", ".mp4", ".wmv",
                                          ".3gp", ".qzv", ".flv", ".f4v", ".vob"};
    for (int i = 1; i <= document.SprinkleCount(); ++i) {
        TSprinkleEntry& layer = document.Layer(i);
        // The caption's extension decides, and the file is not opened. Layers that do not match
        // are left alone, so an isVideo already set is not withdrawn.
        if (!videoExts.contains(LowerFileExt(layer.Caption)))
            continue;
        layer.Rcd.isVideo = 1;
        // The path is cut to 255 characters, the same limit SprinkleFromDialog applies to this
        // field.
        layer.Rcd.VideoUrl.Set(layer.Caption.left(255));
    }
}

std::array<TSceneTextLine, 8> SceneTextLinesOf(const TSprinkleRcd& r)
{
    // This is the reverse of the text loop in SprinkleFromDialog, and a field added to one belongs
    // in the other, or it is lost when a layer is edited.
    std::array<TSceneTextLine, 8> lines{};
    for (int k = 0; k < 8; ++k) {
        TSceneTextLine& line = lines[static_cast<std::size_t>(k)];
        line.FontName = r.FontName[k].Get();
        line.Style = r.FontStyle[k];
        line.Charset = r.FontCharset[k];
        line.Color = r.FontColor[k];
        line.Text = r.Text[k].Get();
        line.ReSet = r.TextReSet[k];
        line.Depth = r.TextDepth[k];
    }
    return lines;
}
