/*
 * Supplies the texts of the choice lists and derives defaults from a file name or a video's
 * length. For effects, positions and blend modes the order is a contract: the index is the number
 * SprinklePreview.cpp switches on or looks up, so an item cannot be moved here alone. Each list
 * built here is made at the first call and returned by reference. The name rules return indexes
 * into these lists.
 */
#include "dialogmodels/SprinkleDialogLists.h"

#include "enhanced/SprinkleEditing.h"

#include <QLocale>

namespace {

QStringList Utf8List(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

// The first of the keys found in text, as index from + k; else 0.
int FirstFound(const QString& text, const QStringList& keys, int from)
{
    // Keys are tried in their own order, not in the order they have in the text: with "m5_m2" the
    // key "m2" wins because it is listed first.
    for (int k = 0; k < keys.size(); ++k)
        if (text.contains(keys[k]))
            return from + k;
    return 0;
}

} // namespace

// The index is the case number in EffectMotion: item 2 starts beyond the upper left corner, item
// 12 above the window, item 16 at a chosen point.
const QStringList& AppearEffectItems()
{
    static const QStringList items = Utf8List(
        {"Appear (no effect) immediately", "transparent gradient", "Shifted from the upper left corner",
         "Shifted from the left", "Shifted from the lower left corner", "Shifted from the bottom",
         "Shifted from the lower right corner", "Shifted from the right", "Shifted from the upper right corner",
         "Shifted from the top edge", "from far and near", "from near and far", "from top to bottom",
         "from bottom to top", "from left to right", "from right to left", "Emerged from the specified location"});
    return items;
}

// Effects 12 to 15 read the other way round than in the appear list because EffectMotion's point
// is the end here: item 12, "from bottom to top", leaves through the top edge.
const QStringList& DisappearEffectItems()
{
    static const QStringList items = Utf8List(
        {"Disappear immediately (no effect)", "Transparent gradient", "Removed from the upper left corner",
         "Removed from the left", "Removed from the lower left corner", "Removed from the bottom",
         "Removed from the lower right corner", "Removed from the right", "Removed from the upper right corner",
         "Removed from the top edge", "from near and far", "from far and near", "from bottom to top",
         "from top to bottom", "from right to left", "from left to right", "Disappeared in the specified location"});
    return items;
}

const QStringList& ShapeItems(bool english)
{
    static const QStringList own = Utf8List({"平面", "旋转的平面", "长方体", "旋转的长方体", "球体", "旋转的球体"});
    static const QStringList wizard =
        Utf8List({"Plane", "Rotating plane", "Cuboid", "Rotating cuboid", "Sphere", "Rotating sphere"});
    return english ? wizard : own;
}

// The order follows the cases of SprinkleRestPosition: 0 is the centre, 1 to 8 run from the upper
// left corner down the left side and round the window, 9 is the custom position.
const QStringList& PositionChoiceItems(bool english)
{
    static const QStringList own = Utf8List({"正中央", "屏幕左上角", "屏幕左边", "屏幕左下角", "屏幕底部",
                                             "屏幕右下角", "屏幕右边", "屏幕右上角", "屏幕顶边", "自定义位置..."});
    return english ? PositionItems() : own;
}

const QStringList& BlendModeItems(bool english)
{
    static const QStringList own =
        Utf8List({"正常", "相加", "差值", "源色", "目标色", "ALPHA", "目标反色", "通道混合"});
    static const QStringList wizard = Utf8List({"Normal", "Adding", "Difference", "Source color", "Target color",
                                                "ALPHA", "Target anti-color", "Channel mix"});
    return english ? wizard : own;
}

// Items 21 to 27 are the controls with 4 to 10 buttons, which ClickActionFromName counts on. Both
// lists need the same order and ClickActionCount entries.
const QStringList& ClickActionItems(bool english)
{
    static const QStringList own = Utf8List(
        {"无任何反应", "继续播放相册", "暂停播放相册", "继续播放相片", "暂停播放相片", "继续播放音乐",
         "暂停播放音乐", "显示第一幅相片", "显示上一幅相片", "显示下一幅相片", "显示最后一幅相片",
         "显示指定编号的相片", "用户随意指定相片", "播放上一首音乐", "播放下一首音乐", "播放指定编号的音乐",
         "用户随意指定音乐", "播放或暂停相册", "输出相册中的相片", "打开指定的文件或网址", "关闭退出相册",
         "4个按钮的播放控制", "5个按钮的播放控制", "6个按钮的播放控制", "7个按钮的播放控制", "8个按钮的播放控制",
         "9个按钮的播放控制", "10个按钮的播放控制", "开启/关闭红蓝3D模式", "开启/关闭红绿3D模式",
         "开启/关闭黄蓝3D模式"});
    static const QStringList wizard = Utf8List(
        {"Nothing happens", "Continue playing the album", "Pause the album", "Continue playing the photos",
         "Pause the photos", "Continue playing the music", "Pause the music", "Show the first photo",
         "Show the previous photo", "Show the next photo", "Show the last photo", "Show the photo of a number",
         "Let the user choose a photo", "Play the previous music", "Play the next music",
         "Play the music of a number", "Let the user choose a music", "Play or pause the album",
         "Export the album's photos", "Open a file or web address", "Close the album",
         "4 buttons for playback control", "5 buttons for playback control", "6 buttons for playback control",
         "7 buttons for playback control", "8 buttons for playback control", "9 buttons for playback control",
         "10 buttons for playback control", "Red blue 3D mode on/off", "Red green 3D mode on/off",
         "Yellow blue 3D mode on/off"});
    return english ? wizard : own;
}

int BlendModeFromName(const QString& caption)
{
    const QString lower = caption.toLower();
    if (!lower.contains(QLatin1Char('m')))
        return 0;
    // The keys match anywhere in the name, so "Film5.bmp" contains "m5", the fourth key, and gives
    // 1 + 3 = 4, the target colour mode.
    return FirstFound(lower, {"m2", "m3", "m4", "m5", "m6", "m7", "m8"}, 1);
}

bool StretchFromName(const QString& caption)
{
    const QString lower = caption.toLower();
    return lower.contains(QLatin1String("border")) || lower.contains(QLatin1String("frame"))
           || caption.contains(QLatin1String("Frame"));
}

int ClickActionFromName(const QString& caption)
{
    int item = 0;
    if (caption.contains(QString::fromUtf8("播放控制")))
        item = FirstFound(caption, Utf8List({"制4", "制5", "制6", "制7", "制8", "制9", "制10"}), 21);
    if (caption.toLower().contains(QLatin1String("playcontrol"))) {
        // "PlayControl7.gif" contains "l7", the fourth key, and gives 21 + 3 = 24, the control
        // with 7 buttons. A result of 0 leaves what the Chinese name gave.
        const int found = FirstFound(caption, {"l4", "l5", "l6", "l7", "l8", "l9", "l10"}, 21);
        if (found)
            item = found;
    }
    return item;
}

QString BlendSuggestionText(int item)
{
    // The list counts from 0 and the tip from 1: item 1 is announced as number 2, "Adding". An
    // item outside the list leaves the quotes empty.
    return QStringLiteral("Recommend setting the blending mode to\r\n\r\n") + QString::number(item + 1)
           + QStringLiteral("th: \"") + BlendModeItems(true).value(item) + QStringLiteral("\" ");
}

TVideoPhotoTimes VideoPhotoTimes(int videoMs)
{
    // The whole-second part gives up a second so that time remains for the two effects: 2000 ms
    // becomes 1 s plus twice 0.5 s. At 1500 ms the single second is kept and each effect gets 0.25
    // s.
    int s = videoMs / 1000;
    if (s > 1)
        --s;
    TVideoPhotoTimes t;
    t.Duration = QString::number(s) + QStringLiteral(" s");
    t.EffectDuration = QString::number((videoMs - s * 1000) / 2000.0, 'f', QLocale::FloatingPointShortest)
                       + QStringLiteral(" s");
    return t;
}
