#pragma once
// Editing the embellishment layers of the enhanced document: what the
// embellishment dialog hands back turned into a layer record and back, the
// keyframe list texts, and the add, change and delete operations that commit a
// record and its list row together.
#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedRecords.h"
#include "enhanced/EnhancedTables.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

// One 3D text line of a scene layer.
struct TSceneTextLine {
    QString FontName;
    std::uint8_t Style = 0;
    std::uint8_t Charset = 0;
    TColor Color = 0;
    QString Text;
    std::uint8_t ReSet = 0;
    float Depth = 0.0f;
    QString Name;           // the scene object's name, as the scene shows it (not stored)
};

// The 3D text lines a layer record stores.
std::array<TSceneTextLine, 8> SceneTextLinesOf(const TSprinkleRcd& r);

inline constexpr int DialogStateSlots = 32;
inline constexpr int InitialStateSlot = 31;

// The embellishment dialog's state, under its controls' and fields' names:
// what the add-embellishment dialog, its step wizard and the 3D text, texture
// and position dialogs read and write while it is open, and what the layer
// record is built from after OK.
struct TSprinkleDialogResult {
    // ListView1's selected row: the media path (relative to the
    // embellishment folder, or absolute) or "Photo #" + number, and its icon.
    QString MediaCaption;
    QImage MediaIcon;
    QSize PictureSize;          // the chosen media's picture (PictureBmp's size)
    // Top-left corner of the custom position, fractions of the window; 0
    // centres the layer when the picker opens.
    double CustomPosX = 0, CustomPosY = 0;
    // Depth and position of a 3D scene's placement.
    double Pos3DZ = 0, Pos3DX = 0, Pos3DY = 0;
    double ShowFromX = 0, ShowFromY = 0, HideToX = 0, HideToY = 0;
    // Displayed size over picture size.
    float CurScaleX = 1.0f, CurScaleY = 1.0f;
    int PickerOpacity = 100;
    // Key states: slots 0..29 the added states in list order, slot 31 the
    // initial one; StateCount 0..30.
    int StateCount = 0;
    std::array<TSprinkleStateRcd, DialogStateSlots> States{};
    bool LoopStateS = false;
    // The state list's lines (line 0 the initial state, line k slot k - 1)
    // and its selected line (-1 none).
    QStringList ComboBox5Lines;
    int ComboBox5 = -1;
    bool isVideo = false;
    QString VideoUrl;
    std::array<TSceneTextLine, 8> SceneTexts{};
    std::array<std::int32_t, 16> ScenePhotoIDs{};
    std::array<std::uint8_t, 16> ScenePhotoSet{};
    std::array<QString, 16> ScenePhotoNames{};   // the photo slots' object names (not stored)

    int Cb1 = 0;                        // appear timing list index
    int Cb2 = TimingCustomIndex;        // disappear timing list index
    QString SpinEdit1 = QStringLiteral("0");    // appear time, decimal seconds
    QString SpinEdit2 = QStringLiteral("10");   // disappear time
    int Cb3 = 0, Cb4 = 0;               // appear and disappear effects
    int Cb5 = 0;                        // shape
    int CCB = 0;                        // position choice
    int SpinEdit3 = 1;                  // count
    std::array<bool, 11> CheckBox{};    // CheckBox1..CheckBox10 at [1]..[10]
    int ComboBox1 = 0, ComboBox2 = 0;   // additional appear / disappear effect
    QString ComboBox1Text, ComboBox2Text; // their item texts ("" reads the table's)
    int ComboBox3 = 0;                  // blend mode; -1 none chosen
    int ComboBox4 = 0;                  // click action
    QString Edit3;                      // address or number of the click action
    QString Edit1 = QStringLiteral("1.2"), Edit2 = QStringLiteral("1.2"); // effect times, seconds
    std::array<int, 21> SpinEdit{};     // SpinEdit4..SpinEdit20 at [4]..[20]
    QString MaskName;                   // Button1's hint
    QString Edit4;                      // memo

    static constexpr int TimingCustomIndex = 1;
    TSprinkleDialogResult() { SpinEdit[4] = 100; }
};

// What the record table needs beyond the dialog.
struct TSprinkleEditContext {
    QString ProgramFolder;          // with the "Embellishment" and "Mask" folders in it
    int WindowWidth = 800;          // album window size in pixels
    int WindowHeight = 600;
    bool ShowStartAnimation = false; // the wizard's CK8
    // (file, kind, frame width, frame height, delay); by default the
    // media routine of the wizard.
    std::function<void(const QString&, int&, int&, int&, int&)> ActImageInfo;
};

// ---- Tables of the dialog's lists

// The six additional-effect flags: fade, turns about X, Y, Z, from far and
// near (Z1), from near and far (Z2).
struct TAddEffectFlags {
    bool Alpha = false, X = false, Y = false, Z = false, Z1 = false, Z2 = false;
    friend bool operator==(const TAddEffectFlags&, const TAddEffectFlags&) = default;
};
inline constexpr int AddEffectCount = 48;
// The item texts of the additional-effect lists.
const QStringList& AddEffectItems();
// The flags of item index: items 0..19 from the table, the others from the
// words of text ("" reads the list's own text of that item).
TAddEffectFlags AddEffectFlags(int index, const QString& text = QString());
// The first item whose flags equal these; 0 for a combination no item has.
int AddEffectIndex(const TAddEffectFlags& flags);

// The position list of the dialog (PosX 0..9).
const QStringList& PositionItems();
// The item named by a position choice; "" outside 0..9.
QString PositionItem(int posX);

// The mask a mask name stands for: a file of that name, else the program's
// "Mask" folder + name + ".bmp"; UseMask 0 when neither exists.
struct TMaskChoice {
    std::uint8_t UseMask = 0;
    QString MaskFile;
    std::int32_t MaskSize = 0;
};
TMaskChoice ResolveMask(const QString& name, const QString& programFolder);

// ---- The record table and its inverse

// Milliseconds of a decimal seconds text (Round, halves to even); false for
// a text that is no number.
bool SecondsTextToMs(const QString& text, int& ms);
// Reads every (text, ms) pair; false with the message naming the first text
// that is no number (the ms values read before it are set).
bool SecondsTextsToMs(std::initializer_list<std::pair<const QString*, int*>> boxes, QString& errorText);

// Writes the dialog's result into r (which holds the slot's earlier content:
// zero for a new layer, the layer itself for a change); fields the dialog does
// not set keep their bytes. False with errorText, and r untouched, when a
// value cannot be read.
bool SprinkleFromDialog(const TSprinkleDialogResult& d, const TSprinkleEditContext& context, TSprinkleRcd& r,
                        QString& errorText);
// The dialog as the change command loads it from a layer and its row.
TSprinkleDialogResult DialogFromSprinkle(const TSprinkleEntry& layer);
// One line of the state list: the initial state's form, or an added state's
// with its seconds ("+" seconds " s,Opacity:" ...).
QString StateLineText(const TSprinkleStateRcd& s, bool initial, const QString& seconds = QString());
// The keyframe list of the change dialog: the initial status, then one line
// per keyframe.
QStringList KeyframeListTexts(const TSprinkleRcd& r);

// ---- Operations on the document

// The appear list index the record takes: with the start animation shown, "When
// start playing" becomes the first photo's appear entry.
int EffectiveShowTiming(const TSprinkleDialogResult& d, const TSprinkleEditContext& context);

// Appends the layer of a dialog result with its row (caption, timing texts,
// memo, icon). Refused (0 and errorText) from 3,601 layers on, and when a value
// cannot be read: the document is then unchanged. Returns the new number.
int AddSprinkle(TEnhancedDocument& document, const TSprinkleDialogResult& d, const TSprinkleEditContext& context,
                QString& errorText);
// Rewrites layer index and its row from a dialog result; false (nothing
// changed) when a value cannot be read or there is no such layer.
bool ChangeSprinkle(TEnhancedDocument& document, int index, const TSprinkleDialogResult& d,
                    const TSprinkleEditContext& context, QString& errorText);

// What deleting a layer leaves to ask: when the layer came from a ready-made
// scene, the layers with its appear and disappear choices and memo.
struct TSprinkleDeleteResult {
    bool Deleted = false;
    bool FromScene = false;
    std::int32_t ShowTime = 0;
    std::int32_t HideTime = 0;
    QString Memo;
    QString TempTextPicture;   // a generated text picture that may be removed at exit
};
// Deletes layer index; the layers after it move down one.
TSprinkleDeleteResult DeleteSprinkle(TEnhancedDocument& document, int index, const QString& tempFolder);
// Deletes every layer with these appear and disappear choices and this memo;
// the generated text pictures among them are appended to tempPictures.
int DeleteSameSceneSprinkles(TEnhancedDocument& document, const TSprinkleDeleteResult& like,
                             const QString& tempFolder, QStringList* tempPictures = nullptr);
// The question asked before deleting a scene's other layers.
QString SameSceneDeleteQuestion();

// Marks every layer whose caption names a video file as a video layer that
// plays that file.
void MarkVideoLayers(TEnhancedDocument& document);
