#pragma once
// What the enhanced Flash wizard holds, without a widget: every setting under
// the name of the control that edits it, the list rows as their captions and
// sub-item texts, and the embellishment records. The wizard's form edits it;
// the movie build, the length display and the settings file read it.
#include "flash/FlashSprinkleRcd.h"
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

// One row of a list view: caption and sub-item texts.
struct TFlashListRow {
    QString Caption;
    QStringList SubItems;

    // Sub-item i, or "" when the row has fewer.
    QString SubItem(int i) const { return i >= 0 && i < SubItems.size() ? SubItems[i] : QString(); }
    void SetSubItem(int i, const QString& text)
    {
        while (SubItems.size() <= i)
            SubItems.append(QString());
        SubItems[i] = text;
    }
};

// A font as a TFont holds it. The defaults are the photo text's: red, 14
// pixels high at 96 dpi (11 points, rounded as the toolkit rounds).
struct TFlashFont {
    QString Name = QStringLiteral("宋体");
    int Size = 11;                      // points
    TColor Color = RgbColor(255, 0, 0);
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// The stored controls that the model keeps by name only, each with the value
// a fresh wizard shows: the title page's and the hidden options'.
QMap<QString, QString> FlashOtherControlDefaults();

struct TFlashWizardModel {
    // Movie size and photo area (percent of each side).
    int SpinEdit1 = 800;
    int SpinEdit2 = 600;
    int SpinEdit3 = 100;
    // JPEG compression of the pictures in the movie.
    bool CheckBox15 = false;

    // Loading animation.
    bool Ck7 = true;
    QString Edit2;
    TColor CorBox2 = RgbColor(0, 0, 0);

    // Caption: on/off, and the title picture as the title view flattens it
    // with its background layer hidden (32-bit).
    bool Ck1 = true;
    Bitmap TitlePicture;

    // Opening animation.
    bool CK8 = true;
    QString Edit3;
    TColor CorBox3 = RgbColor(255, 255, 255);

    // Background: gradient (Ck11, CorBox5 to CorBox6, Cb4 0 horizontal / 1
    // vertical) or picture (Ck12, Edit4, CorBox4, ComboBox1 0 centre /
    // 1 stretch / 2 tile); CorBox4 alone when neither.
    bool Ck11 = false;
    bool Ck12 = true;
    TColor CorBox4 = RgbColor(255, 255, 255);
    TColor CorBox5 = RgbColor(255, 0, 0);
    TColor CorBox6 = RgbColor(255, 255, 0);
    int Cb4 = 1;
    int ComboBox1 = 2;
    QString Edit4;

    // Music: caption = file name, sub-item 0 = its folder, 1 = its lyrics file.
    std::vector<TFlashListRow> Lv2;
    // The measured music total (ms); below 1: measure again.
    int Lv2Tag = 0;

    // Lyrics style.
    QString Cb10 = QStringLiteral("楷体_GB2312");  // font name
    QString Cb11 = QStringLiteral("四号");         // size name or number
    TColor ColorBox2 = RgbColor(255, 255, 0);
    bool CheckBox2 = false;  // bold
    bool CheckBox3 = false;  // italic
    bool CheckBox4 = false;  // underline
    bool CheckBox5 = false;  // strike-out
    bool CheckBox7 = true;   // outline
    int SpinEdit5 = 1;       // outline size 1..5
    TColor ColorBox3 = RgbColor(255, 0, 0);

    // Embellishments: row i of ListView3 (caption, appear text, disappear
    // text) belongs to FlashSprinkles[i]; only the first FlashSprinkleCount
    // records count.
    std::vector<TFlashListRow> ListView3;
    std::vector<TFlashSprinkleRcd> FlashSprinkles;
    int FlashSprinkleCount = 0;

    // Photos: row i = album photo i; sub-items display time ("5 秒"), show
    // effect name, hide effect name, show and hide effect times ("1.5 秒").
    std::vector<TFlashListRow> LV1;
    QStringList Cb5;  // show effect names
    QStringList Cb6;  // hide effect names
    // Mask list: row i's sub-item 0 names photo i's mask ("不使用蒙板": none).
    std::vector<TFlashListRow> LV3;
    bool CheckBox19 = false;  // enlarge small photos

    // Photo text style.
    bool CheckBox16 = false;  // text on the photos (never part of the movie)
    TFlashFont PhotoTextFont;
    bool CheckBox17 = true;   // outline
    int SpinEdit7 = 1;
    TColor ColorBox4 = RgbColor(255, 255, 255);

    // Looping: send the photos again while the music is longer.
    bool ChkLoopPic = true;
    int VideoLengthMs = 0;
    int AudioLengthMs = 0;
    // The length lines of the playback page and of the generate page.
    QString StaticText1 = QStringLiteral("视频长度:");
    QString StaticText2 = QStringLiteral("视频长度:");

    // Host put before the plug-in links of the web page ("" = bare paths).
    QString PluginHost;

    // Controls the settings file stores that nothing above models (hidden
    // options, the title page, the effect editors ...), by control name, as
    // the file holds them: "1"/"0", decimal numbers or text.
    QMap<QString, QString> OtherControls = FlashOtherControlDefaults();

    // Photo area of the movie: round(side x SpinEdit3 / 100).
    int PhotoAreaWidth() const;
    int PhotoAreaHeight() const;
};

// ---- Embellishment list ------------------------------------------------------

// Custom position as stored in PosY: round(x x 1000) x 65536 + round(y x 1000),
// x and y fractions of the movie's width and height.
std::int32_t PackFlashCustomPos(double x, double y);
void UnpackFlashCustomPos(std::int32_t posY, double& x, double& y);

// What the embellishment dialog holds about one embellishment.
struct TFlashSprinkleDialogValues {
    QString ItemCaption;   // full path, name in the "点缀" folder, or "相册中的相片 N"
    QString ShowTimeText;  // text of the appear-trigger list
    QString HideTimeText;
    int Type = 0;
    int ShowCount = 1;
    int PosX = 0;
    double CustomPosX = 0;
    double CustomPosY = 0;
    bool AutoZoom = false;
    bool AutoZoomEx = false;
    bool AutoHide = false;
    int ShowTime = 0;
    int ShowSeconds = 0;
    int HideTime = 0;
    int HideSeconds = 0;
    int ShowEff = 0;
    int HideEff = 0;
    double ShowEffSeconds = 1.5;
    double HideEffSeconds = 1.5;
    int Alpha = 100;
    int nCommand = 0;
    QString Address;  // the click action's address, or its number for actions 11 and 15
    bool HideOnMouseOut = false;
    bool HideOnMouseClick = false;
    // List indexes: blend 0 normal, 1 screen, 2 difference, -1 none chosen;
    // additional effects 0 none, 1 fade.
    int Blend = 0;
    int ShowExtra = 0;
    int HideExtra = 0;
    double CurScaleX = 1;
    double CurScaleY = 1;
    // The list indexes as they were loaded from a record (-2: a new one). A
    // list left at its loaded index keeps the record's own flags and blend
    // pair, which the lists cannot all show.
    int LoadedBlend = -2;
    int LoadedShowExtra = -2;
    int LoadedHideExtra = -2;
};

// The record's media fields from the dialog's item: Size and Ext of its file
// (the caption itself when its second character is ":", else program folder +
// "点缀/" + caption; a picture's Ext the kind its bytes are, FileKindExtension),
// or ".PHO", 0 and PhotoID for an album photo item.
void ResolveFlashSprinkleItem(const QString& caption, TFlashSprinkleRcd& rcd);
// The file an embellishment row names, as above; "" for an album photo item.
QString FlashSprinkleFile(const QString& caption);
// True for an album photo item ("相册中的相片" + a space + N).
bool IsAlbumPhotoItem(const QString& caption);

// Dialog values of a record (for changing it).
TFlashSprinkleDialogValues FlashSprinkleDialogValues(const TFlashSprinkleRcd& rcd, const TFlashListRow& row);
// Stores the dialog's values into the record (media fields included).
void StoreFlashSprinkle(const TFlashSprinkleDialogValues& values, TFlashSprinkleRcd& rcd);

void AddFlashSprinkle(TFlashWizardModel& model, const TFlashSprinkleDialogValues& values);
// False for a row outside the list.
bool ChangeFlashSprinkle(TFlashWizardModel& model, int row, const TFlashSprinkleDialogValues& values);
// A text picture of ours in the temporary folder ("~text" in its name) that a
// row leaving the list names is registered for deletion at exit.
void ReleaseFlashSprinkleFile(const QString& caption);
// Removes row and record; a text picture of ours in the temporary folder
// ("~text" in its name) is registered for deletion at exit. False for a row
// outside the list.
bool RemoveFlashSprinkle(TFlashWizardModel& model, int row);

// ---- Photo rows ----------------------------------------------------------------

// The show and hide effect lists of the playback page: "随机选择" (random)
// first, then the 35 effects by number.
QStringList FlashShowEffectNames();
QStringList FlashHideEffectNames();
// The name of the "no mask" entry of the mask list.
QString FlashNoMaskName();
// The mask folder "蒙板/" of the program folder, with a trailing slash.
QString FlashMaskFolder();
// The picture of a mask name: FlashMaskFolder() + name + ".bmp" when that file
// exists and stays inside the mask folder; "" for no mask, an empty name, a
// name that leads out of the folder (a settings file is outside input) or a
// missing file.
QString FlashMaskFile(const QString& name);
// Fills the effect lists and one playback row and one mask row per photo
// caption with the defaults: "5 秒", random effects, "1.5 秒" each, no mask.
void InitFlashPhotoRows(TFlashWizardModel& model, const QStringList& photoCaptions);

// The lyric size in points of a size text: a size name ("四号") stands for a
// negative pixel height at 96 dpi, a number for points; at least 1.
int FlashLyricPointSize(const QString& sizeText);

// ---- Media files -----------------------------------------------------------------

// The media files the wizard starts with, in the program folder: the loading
// animation "载入动画/08.gif", the opening "片头动画/JPEG动画示例1_128x128_1000.jpg"
// and the background "背景图/动态背景/021.gif".
QString FlashDefaultLoadingFile();
QString FlashDefaultOpeningFile();
QString FlashDefaultBackgroundFile();
// The file, or fallback when it is none of the pictures and animations the
// opening and background pages preview: a picture of every kind the program
// reads (PictureKindTaken: by what its bytes are, whatever its name says), or
// a ".bmpex" animation.
QString FlashPreviewPictureOr(const QString& fileName, const QString& fallback);
