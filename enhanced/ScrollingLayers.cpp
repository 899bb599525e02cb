/*
 * Measures a content file and turns it into a layer that scrolls across the window in four
 * keyframes. The caller gets the size from GetFileWidthHeight, may adjust it, and passes it in the
 * request to AddScrollLayer, which adds a media layer and then overwrites its position, scale and
 * keyframes. ScrollPositionTable does the geometry in thousandths of the window, so the path does
 * not depend on pixels once it is stored.
 */
#include "enhanced/ScrollingLayers.h"

#include "album/ChosenPicture.h"
#include "album/PictureRoutines.h"
#include "enhanced/EnhancedTables.h"
#include "media/SheetLayout.h"
#include "media/VideoReader.h"
#include "platform/Bitmap.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"

namespace {

int RoundInt(long double value)
{
    return static_cast<int>(DelphiRound(value));
}

} // namespace

void GetFileWidthHeight(const QString& fileName, int& width, int& height)
{
    width = height = 0;
    const QString ext = LowerFileExt(fileName);
    static const QStringList videos = {".avi", ".3gp", ".f4v", ".flv", ".mpg", ".mpeg",
                                       ".mp4", ".mov", ".wmv", ".mkv", ".qzv"};
    // A picture by what its bytes are, whatever its name says.
    if (PictureKindTaken(fileName)) {
        int delay = 0;
        SheetLayoutFromName(fileName, width, height, delay);
        if (width > 0 && height > 0)
            return;
        // Pictures of every kind the program reads are sized from their
        // header, as they stand once read (upright, ReadChosenPicture).
        if (!GetImageSizeGdiPlus(fileName, width, height) || width <= 0 || height <= 0)
            width = height = 0;
        return;
    }
    if (videos.contains(ext)) {
        // The size comes from decoding the first frame, so a video that opens but yields no frame
        // stays 0 x 0.
        TqzVideoReader reader;
        if (!reader.Open(fileName))
            return;
        Bitmap frame;
        if (reader.GetFrame(0, frame)) {
            width = frame.Width();
            height = frame.Height();
        }
    }
}

int MarqueeSpeedSeconds(int width)
{
    // The division is between integers: 2559 pixels give 10 seconds and 2560 give 20.
    return std::max(10, 10 * (width / 1280));
}

bool ScrollContentLooksLarge(const QString& fileName, int width, int height, int windowWidth, int windowHeight)
{
    if (fileName.contains(QLatin1String("~Text")) || windowWidth <= 0 || windowHeight <= 0)
        return false;
    // The limit itself is not large: in a window 800 wide, 240 pixels pass as small and 241 do
    // not.
    return static_cast<double>(width) / windowWidth > 0.3 || static_cast<double>(height) / windowHeight > 0.3;
}

bool ScrollPositionTable(int mode, int position, int width, int height, int edge, int windowWidth, int windowHeight,
                         TScrollPositions& out)
{
    if (mode < ScrollLeftToRight || mode > ScrollBottomUp || windowWidth <= 0 || windowHeight <= 0)
        return false;
    const long double aw = windowWidth;
    const long double ah = windowHeight;
    // wX and hY are the negative content size, the position at which the content lies just outside
    // the left or top edge. The far values leave room for both the content and the margin at the
    // opposite edge.
    const int wX = RoundInt(-1000.0L * width / aw);
    const int hY = RoundInt(-1000.0L * height / ah);
    const int mEx = RoundInt(1000.0L * edge / aw);
    const int mEy = RoundInt(1000.0L * edge / ah);
    const int farX = RoundInt(1000.0L - 1000.0L * (width + edge) / aw);
    const int farY = RoundInt(1000.0L - 1000.0L * (height + edge) / ah);
    // The halving is done in whole pixels before scaling, and the result is negative for content
    // larger than the window.
    const int midX = RoundInt(1000.0L * ((windowWidth - width) / 2) / aw);
    const int midY = RoundInt(1000.0L * ((windowHeight - height) / 2) / ah);
    auto pack = [](int x, int y) { return PackPosThousandths(x, y); };

    if (mode == ScrollLeftToRight || mode == ScrollRightToLeft) {
        const bool ltr = mode == ScrollLeftToRight;
        // s is the start, t the far end of the crossing and r the way back outside the window. For
        // 400 x 60 content in an 800 x 600 window with edge 32, right to left at the bottom, the
        // keys are (1100, 847), (-510, 847), (-510, 1010) and (1010, 1010): across, down out of
        // sight, and back.
        const int s = ltr ? wX - 300 : 1100;
        const int t = ltr ? 1000 : wX - 10;
        const int r = ltr ? wX - 10 : 1010;
        if (position == ScrollAtBottom) {
            out.PosY = pack(s, 1300);
            out.Key = {pack(s, farY), pack(t, farY), pack(t, 1010), pack(r, 1010)};
        } else {
            const int line = position == ScrollAtMiddle ? midY : mEy;
            out.PosY = pack(s, hY - 300);
            out.Key = {pack(s, line), pack(t, line), pack(t, hY - 10), pack(r, hY - 10)};
        }
        return true;
    }
    const bool down = mode == ScrollTopToBottom;
    const int s = down ? hY - 300 : 1100;
    const int t = down ? 1000 : hY - 10;
    const int r = down ? hY - 10 : 1010;
    out.PosY = pack(wX - 300, s);
    if (position == ScrollAtRight) {
        out.Key = {pack(farX, s), pack(farX, t), pack(1010, t), pack(1010, r)};
    } else {
        // A position other than middle or right counts as left here, just as the horizontal branch
        // treats the rest as top.
        const int column = position == ScrollAtMiddle ? midX : mEx;
        out.Key = {pack(column, s), pack(column, t), pack(wX - 10, t), pack(wX - 10, r)};
    }
    return true;
}

QString UnreadableScrollContentText()
{
    return QStringLiteral("Unable to read the file contents! Please choose the correct format file.");
}

int AddScrollLayer(TEnhancedDocument& document, const TMediaLayerContext& context, const TScrollRequest& request,
                   QString& errorText)
{
    // These checks also protect the divisions by the window size further down.
    if (request.Width <= 0 || request.Height <= 0 || request.WindowWidth <= 0 || request.WindowHeight <= 0) {
        errorText = UnreadableScrollContentText();
        return 0;
    }
    const int n = document.AddMediaLayer(context, request.FileName, request.ShowAt, request.ShowDelayMs,
                                         request.HideAt, request.HideDelayMs, QString::fromLatin1(ScrollingMemo));
    if (n == 0) {
        errorText = TooManySprinklesText(document.SprinkleCount());
        return 0;
    }
    // This refers to the layer inside the document, so no layer may be added or deleted while it
    // is in use.
    TSprinkleRcd& r = document.Sprinkles(n);
    const float scaleX = static_cast<float>(static_cast<double>(request.Width) / request.WindowWidth);
    const float scaleY = static_cast<float>(static_cast<double>(request.Height) / request.WindowHeight);
    r.FromScene = 0;
    r.EdgeMargin = request.EdgePx;
    r.PosX = PosCustom;
    r.ScaleByWindow = 1;
    r.LayerID = request.LayerId;
    r.ScaleX = scaleX;
    r.ScaleY = scaleY;
    r.DyBL = 1;
    r.StateCount = 4;
    r.LoopStateS = 1;
    // SpeedMs belongs to the second keyframe, whose position is the far end of the crossing. The
    // other three steps take half a second each.
    const int times[4] = {500, request.SpeedMs, 500, 500};
    for (int k = 0; k < 4; ++k) {
        TSprinkleStateRcd& s = r.State[k];
        // The state is reset first so that fields not set below hold their defaults.
        s = TSprinkleStateRcd{};
        s._Time = times[k];
        s._Alpha = r.Alpha;
        s._ScaleX = 1.0f;
        s._ScaleY = 1.0f;
        s._ScaleXByWnd = scaleX;
        s._ScaleYByWnd = scaleY;
        s._PosX = PosCustom;
        s._Tween = 1;
    }
    TScrollPositions positions;
    if (ScrollPositionTable(request.Mode, request.Position, request.Width, request.Height, request.EdgePx,
                            request.WindowWidth, request.WindowHeight, positions)) {
        r.PosY = positions.PosY;
        for (int k = 0; k < 4; ++k)
            r.State[k]._PosY = positions.Key[static_cast<std::size_t>(k)];
    }
    return n;
}
