#pragma once
// Scrolling layers: a picture, an animation, a video or a rendered line of text
// that scrolls across the album window like a marquee, in a loop of four
// keyframes from outside the window across it and back outside.
#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedTables.h"

#include <QString>

#include <array>
#include <cstdint>

// Scroll modes (the scrolling dialog's Cb3) and positions (its Cb4).
inline constexpr int ScrollLeftToRight = 0;
inline constexpr int ScrollRightToLeft = 1;
inline constexpr int ScrollTopToBottom = 2;
inline constexpr int ScrollBottomUp = 3;
inline constexpr int ScrollAtTop = 0;
inline constexpr int ScrollAtBottom = 1;
inline constexpr int ScrollAtLeft = 2;
inline constexpr int ScrollAtRight = 3;
inline constexpr int ScrollAtMiddle = 4;

// The content's pixel size: the frame size a picture's name declares
// (name_<w>x<h>.ext), else the picture, animation or video itself; 0 x 0 when
// it cannot be determined.
void GetFileWidthHeight(const QString& fileName, int& width, int& height);

// The scroll time the marquee command proposes for a text picture this wide:
// 10 seconds for each whole 1,280 pixels, at least 10.
int MarqueeSpeedSeconds(int width);
// Whether the commands offer to re-set a content's size before adding it: a
// content (other than a rendered text) over 0.3 of the window either way.
bool ScrollContentLooksLarge(const QString& fileName, int width, int height, int windowWidth, int windowHeight);

// The packed start position and the positions of the four keyframes.
struct TScrollPositions {
    std::int32_t PosY = 0;
    std::array<std::int32_t, 4> Key{};
};
// False for a mode outside 0..3.
bool ScrollPositionTable(int mode, int position, int width, int height, int edge, int windowWidth, int windowHeight,
                         TScrollPositions& out);

// One scrolling layer as the dialog asks for it.
struct TScrollRequest {
    QString FileName;
    int ShowAt = TimingCustom, ShowDelayMs = 10000;
    int HideAt = TimingCustom, HideDelayMs = 100000;
    int Mode = ScrollRightToLeft;
    int SpeedMs = 10000;
    int Position = ScrollAtBottom;
    int EdgePx = 32;
    int LayerId = 7;
    int Width = 0, Height = 0;              // the content size, possibly re-set by the user
    int WindowWidth = 800, WindowHeight = 600; // the album window
};
inline constexpr char ScrollingMemo[] = "Scrolling display";
// Appends the scrolling layer and its row (memo "Scrolling display"). 0 with
// errorText when the size is unknown or the document has no room.
int AddScrollLayer(TEnhancedDocument& document, const TMediaLayerContext& context, const TScrollRequest& request,
                   QString& errorText);
// The refusal of a content without a readable size.
QString UnreadableScrollContentText();
