/*
 * Makes a spot-the-difference game as a player program with its data appended, and reads such a
 * file back to check it. MakeExe gets the player's head, fits the levels to their photos with
 * FitLevels, then writes the record, the four BMPs, two JPEGs a level, the table of level entries
 * and an 8-byte trailer. CreateChabiePic makes a level's two pictures, and CreateChaBieBmp places
 * the differences and blends them in. One TSpotRandom runs through all levels, so the order of its
 * draws decides every place and size. ReadSpotPackage walks the same layout in the same order, so
 * a change to what is written must be made on both sides.
 */
#include "slideshow/SpotGame.h"

#include "album/AlbumModel.h"
#include "album/PackagedPhoto.h"
#include "album/PictureRoutines.h"
#include "imaging/Blur8.h"
#include "imaging/Resample.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/JpegInspection.h"
#include "platform/WriteFailure.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

const TPlayerStubLayout SpotStubLayout{QStringLiteral("exe3.exe"), QString(), QString(), 2};

const char* const SpotIconMissingText = "请首先设置文件图标位置！";
const char* const SpotStubMissingText = "未找到生成找茬游戏必需的文件！请确认您的《Quorvel电子相册制作》安装是否完整。";
// Serves two cases: CheckExe reports it when the finished file does not pass, and MakeExe hands it
// to WriteFailureText when the writing fails without a level's own error.
const char* const SpotCheckFailedText =
    "生成游戏出错！\r\n\r\n根据用户反映，杀毒软件会影响游戏文件的正常生成。如果您的电脑中运行有杀毒软件请在生成游戏之前，"
    "暂时关闭杀毒软件的“文件监控”及“内存监控”，然后再生成游戏。生成游戏文件后重新打开杀毒软件的监控即可。";
const char* const SpotDoneText = "游戏已生成。";

QString SpotIconUnusableText(const QString& iconFile)
{
    return QStringLiteral("图标文件 ") + iconFile + QStringLiteral(" 无法被《Quorvel电子相册制作》处理，请重新选择图标文件。");
}

// Blend weights out of 255, used by CheckBmp to draw a mark over a difference that shows too
// little. 0 leaves the pixel as it is; the largest weight, 45, mixes in less than a fifth of the
// mark's colour.
const std::uint8_t SpotMark[SpotMarkHeight][SpotMarkWidth] = {
    {0, 0, 0, 0, 6, 12, 14, 15, 11, 3, 0, 0, 0, 0, 0, 0},
    {0, 0, 1, 9, 15, 15, 15, 17, 22, 22, 10, 0, 0, 0, 0, 0},
    {0, 0, 8, 16, 11, 8, 8, 10, 13, 21, 25, 14, 0, 0, 0, 0},
    {0, 4, 13, 4, 0, 6, 6, 7, 8, 14, 24, 27, 8, 0, 0, 0},
    {0, 11, 13, 4, 6, 7, 6, 6, 7, 11, 21, 29, 22, 1, 0, 0},
    {3, 14, 10, 6, 6, 6, 7, 7, 7, 10, 20, 28, 32, 8, 0, 0},
    {8, 15, 8, 7, 6, 7, 7, 7, 7, 10, 18, 27, 35, 20, 0, 0},
    {11, 16, 9, 7, 7, 7, 7, 7, 8, 11, 20, 27, 34, 27, 3, 0},
    {13, 18, 11, 8, 7, 7, 7, 7, 9, 13, 21, 27, 34, 31, 8, 0},
    {14, 20, 14, 10, 8, 8, 8, 10, 11, 15, 24, 28, 37, 34, 14, 0},
    {11, 24, 18, 14, 11, 10, 11, 13, 15, 21, 27, 31, 40, 35, 20, 2},
    {6, 25, 24, 20, 17, 15, 16, 17, 21, 27, 29, 37, 39, 36, 22, 3},
    {1, 21, 31, 27, 25, 23, 23, 25, 28, 31, 36, 43, 36, 36, 22, 4},
    {0, 7, 29, 36, 34, 32, 31, 34, 36, 42, 45, 36, 35, 35, 18, 4},
    {0, 0, 14, 35, 42, 42, 43, 44, 45, 42, 36, 35, 37, 29, 13, 1},
    {0, 0, 4, 21, 34, 40, 41, 39, 36, 35, 36, 36, 32, 20, 6, 0},
    {0, 0, 0, 6, 18, 29, 34, 35, 36, 36, 34, 29, 19, 8, 1, 0},
    {0, 0, 0, 0, 3, 13, 20, 25, 27, 25, 20, 14, 6, 1, 0, 0},
    {0, 0, 0, 0, 0, 1, 5, 8, 10, 10, 6, 3, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

namespace {

// Offsets and lengths are stored in the package as unsigned 32-bit numbers, so a larger file could
// not be described by its own trailer.
constexpr qint64 MaxPackageSize = std::numeric_limits<std::uint32_t>::max();
constexpr int SpotJpegQuality = 90;
// A difference is visible enough when this many pixels changed by more than
// the threshold in some channel.
constexpr int VisiblePixels = 100;
// The step must be exceeded: a channel that moved by exactly 36 does not count.
constexpr int VisibleStep = 36;
constexpr double MaskBlurRadius = 10;
// Leaves black room round the ellipse for the blur to spread into, so that a difference fades out
// towards its rectangle's edge instead of ending in a hard line.
constexpr int MaskInset = 10;

// Round((1 - a) * own + a * other) with a = weight / 255. The divisor is odd,
// so a result never lies exactly half-way.
inline std::uint8_t Blend(int own, int other, int weight)
{
    // Whole-number rounding: own 200, other 0, weight 45 gives 210 x 200 = 42000, which is 164 x
    // 255 with 180 left over; twice 180 is more than 255, so the result is 165.
    const int num = (255 - weight) * own + weight * other;
    const int q = num / 255;
    return static_cast<std::uint8_t>(q + (2 * (num - 255 * q) > 255 ? 1 : 0));
}

// The soft mask of one difference: a white ellipse inset by the margin, with
// a black one-pixel outline, on black, blurred.
Bitmap DifferenceMask(int width, int height)
{
    Bitmap mask = Bitmap::Filled(width, height, PixelFormat::pf8bit, 0);
    // The outline takes the ellipse's outermost pixels, so the white part is
    // the ellipse one pixel smaller all round.
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    // For the least width of 40 this is (40 - 20) / 2 - 1 = 9. A side of 22 or less would leave no
    // ellipse, and the mask would stay black.
    const double rx = (width - 2 * MaskInset) / 2.0 - 1;
    const double ry = (height - 2 * MaskInset) / 2.0 - 1;
    if (rx > 0 && ry > 0) {
        for (int y = 0; y < height; ++y) {
            std::uint8_t* line = mask.ScanLine(y);
            // The half pixel measures from the pixel's centre, which keeps the ellipse symmetrical
            // for odd and even sizes alike.
            const double dy = (y + 0.5 - cy) / ry;
            for (int x = 0; x < width; ++x) {
                const double dx = (x + 0.5 - cx) / rx;
                if (dx * dx + dy * dy < 1)
                    line[x] = 255;
            }
        }
    }
    // Blurred in place: the two-valued ellipse becomes the graded weights that CreateChaBieBmp
    // passes to Blend.
    GaussianBlur8(mask, MaskBlurRadius);
    return mask;
}

// Returns false in every case, so that a failed check in ReadSpotPackage can set its reason and
// leave in one statement.
bool Damaged(QString& errorText, const char* why)
{
    errorText = QString::fromUtf8(why);
    return false;
}

// Checks only the frame of the file: room for the 14-byte file header and the 40-byte info header,
// the signature, and the length field at offset 2. That field must equal the byte count exactly,
// so a cut-off file and one with bytes appended are both refused. The copy takes the field in the
// machine's byte order, which has to be little-endian as BMP is.
bool IsWholeBmp(const QByteArray& b)
{
    if (b.size() < 54 || !b.startsWith("BM"))
        return false;
    std::uint32_t size = 0;
    std::memcpy(&size, b.constData() + 2, 4);
    return size == std::uint32_t(b.size());
}

} // namespace

// Later levels get harder by whole-number steps. The first value climbs from 3 to 6 at position 9,
// the second falls from 6 to 3 at position 15, the third from 200 to 60 at position 28. Position 7
// gives 5, 5 and 165; a negative position counts as 0.
TSpotLevelDefaults SpotLevelDefaults(int position)
{
    const int i = std::max(position, 0);
    return {std::min(i / 3 + 3, 6), std::max(6 - i / 5, 3), std::max(200 - 5 * i, 60)};
}

// 18 points give (1728 + 36) / 72 = 24, stored as -24. The minus sign follows the Windows font
// convention, where a negative height means the characters and a positive one the whole cell.
TSpotFontRcd MakeSpotFontRcd(const TSpotFont& font)
{
    TSpotFontRcd rec{};
    rec.Name.Set(font.Name);
    rec.Color = static_cast<std::int32_t>(font.Color);
    // Character height in pixels at 96 dots an inch, rounded half away from zero.
    rec.Height = -static_cast<std::int32_t>((font.PointSize * 96 + 36) / 72);
    // One bit a style, in the order of Delphi's font style set: bold and underlined gives 1 + 4 =
    // 5.
    rec.Style = static_cast<std::uint8_t>((font.Bold ? 1 : 0) | (font.Italic ? 2 : 0) | (font.Underline ? 4 : 0) |
                                          (font.StrikeOut ? 8 : 0));
    return rec;
}

std::array<TSpotFont, SpotFontCount> SpotDefaultFonts()
{
    // Colours hold red in the lowest byte and blue in the third, the reverse of the usual web
    // notation.
    const TColor black = 0x000000;
    const TColor red = 0x0000FF;
    const TColor blue = 0xFF0000;
    return {{{QStringLiteral("宋体"), 18, black},
             {QStringLiteral("隶书"), 16, red},
             {QStringLiteral("宋体"), 16, blue},
             {QStringLiteral("宋体"), 16, black},
             {QStringLiteral("宋体"), 18, red},
             {QStringLiteral("楷体_GB2312"), 22, black}}};
}

// FitLevels and MakeExe both take the box from here. They must agree, because the number of
// differences is limited by the size that the pictures are later made at. A window of 800 x 600
// gives a box of 400 x 600.
QSize TSpotGame::PictureBox() const
{
    return Maximized ? QSize(640, 480) : QSize(WindowWidth / 2, WindowHeight);
}

// Leaves the four picture sizes at zero; MakeExe fills them in once it has the pictures.
TSpotGameRcd MakeSpotRecord(const TSpotGame& game)
{
    TSpotGameRcd rec{};
    std::memcpy(rec.Magic, "GAME", 4);
    rec.Title.Set(game.Title);
    rec.WindowWidth = game.WindowWidth;
    rec.WindowHeight = game.WindowHeight;
    rec.Maximized = game.Maximized ? 1 : 0;
    rec.BackgroundColor = game.BackgroundColor;
    rec.UseBackground = game.UseBackground ? 1 : 0;
    rec.LineColor = game.LineColor;
    rec.MarkColor = game.MarkColor;
    // Only checked levels count, and MakeExe writes just those. ReadSpotPackage relies on this
    // number to know how many picture pairs come before the level table.
    int levels = 0;
    for (const TSpotLevel& level : game.Levels)
        levels += level.Checked ? 1 : 0;
    rec.LevelCount = levels;
    for (int i = 0; i < SpotFontCount; ++i)
        rec.Fonts[i] = MakeSpotFontRcd(game.Fonts[static_cast<size_t>(i)]);
    rec.LeftName.Set(game.LeftName);
    rec.RightName.Set(game.RightName);
    rec.TimeCaption.Set(game.TimeCaption);
    rec.ChancesCaption.Set(game.ChancesCaption);
    rec.FoundCaption.Set(game.FoundCaption);
    return rec;
}

// The generator of Delphi's Random: one multiply-and-add step, then the upper 32 bits of state
// times range, which gives 0 to range - 1. A state of 0x80000000 after the step and a range of 6
// give 3. The step comes before the range test, so a range below 1 returns 0 but still uses up a
// number.
int TSpotRandom::Next(int range)
{
    state = state * 134775813u + 1u;
    if (range < 1)
        return 0;
    return static_cast<int>((std::uint64_t(state) * std::uint64_t(range)) >> 32);
}

// Shrinks only; a picture that already fits keeps its size. The side that overshoots more sets the
// scale: 1600 x 1200 in a box of 400 x 600 has ratios 4 and 2, so it becomes 400 x 300. The other
// side is kept at 1 at least, or a very long thin photo would round to nothing.
QSize SpotFittedSize(int width, int height, QSize box)
{
    if (width <= box.width() && height <= box.height())
        return QSize(width, height);
    const double sx = double(width) / box.width();
    const double sy = double(height) / box.height();
    if (sx >= sy)
        return QSize(box.width(), std::max<int>(1, static_cast<int>(DelphiRound(height / sx))));
    return QSize(std::max<int>(1, static_cast<int>(DelphiRound(width / sy))), box.height());
}

// Compares one blended difference with its pixels from before and, if it hardly shows, draws the
// mark over its middle. The original is only the patch under the rectangle, its first pixel lying
// at Left, Top. This happens where a spot was blended with much the same colours, such as plain
// sky.
void CheckBmp(const Bitmap& original, Bitmap& altered, const TSpotRect& rect)
{
    const int width = altered.Width();
    const int height = altered.Height();
    const int left = std::max(rect.Left, 0);
    const int top = std::max(rect.Top, 0);
    const int right = std::min<int>({rect.Right, width, rect.Left + original.Width()});
    const int bottom = std::min<int>({rect.Bottom, height, rect.Top + original.Height()});
    int changed = 0;
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* a = altered.ScanLine(y);
        // Shifts the patch's row back by the rectangle's left edge, so that the same x indexes
        // both pictures.
        const std::uint8_t* o = original.ScanLine(y - rect.Top) - 3 * rect.Left;
        for (int x = left; x < right; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(a[3 * x + c]) - int(o[3 * x + c])) > VisibleStep) {
                    ++changed;
                    // A pixel counts once, however many of its channels moved.
                    break;
                }
    }
    if (changed >= VisiblePixels)
        return;
    const int cx = rect.Left + (rect.Right - rect.Left) / 2;
    const int cy = rect.Top + (rect.Bottom - rect.Top) / 2;
    // The mark takes its colour from the pixel in the middle, so without that pixel there is
    // nothing to draw with.
    if (cx < 0 || cy < 0 || cx >= width || cy >= height)
        return;
    std::uint8_t colour[3];
    for (int c = 0; c < 3; ++c) {
        const int v = altered.ScanLine(cy)[3 * cx + c];
        // Dark and bright channels are inverted, 30 to 225 and 200 to 55. A middling one goes to
        // 0, because its inverse would be almost the same value: 128 would become 127 and the mark
        // would not show.
        colour[c] = static_cast<std::uint8_t>(v < 80 || v > 176 ? 255 - v : 0);
    }
    const int markLeft = rect.Left + (rect.Right - rect.Left - SpotMarkWidth) / 2;
    const int markTop = rect.Top + (rect.Bottom - rect.Top - SpotMarkHeight) / 2;
    for (int my = 0; my < SpotMarkHeight; ++my) {
        const int y = markTop + my;
        // The mark is clipped pixel by pixel, since near an edge its middle can lie in the picture
        // while part of it does not.
        if (y < 0 || y >= height)
            continue;
        std::uint8_t* line = altered.ScanLine(y);
        for (int mx = 0; mx < SpotMarkWidth; ++mx) {
            const int x = markLeft + mx;
            const int a = SpotMark[my][mx];
            if (x < 0 || x >= width || a == 0)
                continue;
            for (int c = 0; c < 3; ++c)
                line[3 * x + c] = Blend(line[3 * x + c], colour[c], a);
        }
    }
}

// Works in three passes: choose all rectangles, save the pixels under them, then blend and check
// them one by one. Needs a 24-bit picture and room for count rectangles in rects; a refusal comes
// before anything is changed.
bool CreateChaBieBmp(Bitmap& altered, int count, TSpotRandom& random, TSpotRect* rects)
{
    const int width = altered.Width();
    const int height = altered.Height();
    if (altered.Format() != PixelFormat::pf24bit)
        return false;
    const int columns = width / SpotCellSize;
    const int rows = height / SpotCellSize;
    // The cell count is also what lets the search for a free cell end: with more differences than
    // cells it would loop for ever.
    if (count < 0 || count > SpotMaxDifferences || count > SpotCellCount(width, height))
        return false;
    std::vector<bool> taken(static_cast<size_t>(columns * rows), false);
    for (int d = 0; d < count; ++d) {
        int column = 0;
        int row = 0;
        // Draws again until a free cell turns up. Column, row, width and height are drawn in this
        // order, and changing it would give other games for the same seed.
        do {
            column = random.Next(columns);
            row = random.Next(rows);
        } while (taken[static_cast<size_t>(row * columns + column)]);
        taken[static_cast<size_t>(row * columns + column)] = true;
        // Draws below 40 are raised to 40, so the size runs from 40 to one less than the cell and
        // 40 comes up far more often than any other.
        const int w = std::max(random.Next(SpotCellSize), 40);
        const int h = std::max(random.Next(SpotCellSize), 40);
        TSpotRect& r = rects[d];
        // Centred in its cell, so rectangles of different cells cannot touch. With a cell of 80,
        // column 2 and a width of 50, Left is 160 + 15 = 175 and Right is 225, short of the next
        // cell at 240.
        r.Left = column * SpotCellSize + (SpotCellSize - w) / 2;
        r.Right = r.Left + w;
        r.Top = row * SpotCellSize + (SpotCellSize - h) / 2;
        r.Bottom = r.Top + h;
    }
    // The differences' own pixels before any change, for the visibility check:
    // the rectangles never overlap, so this is all of the unaltered picture
    // that the check reads, without a copy of the whole.
    std::vector<Bitmap> originals;
    for (int d = 0; d < count; ++d) {
        const TSpotRect& r = rects[d];
        Bitmap patch = Bitmap::Unfilled(r.Right - r.Left, r.Bottom - r.Top, PixelFormat::pf24bit);
        for (int y = r.Top; y < r.Bottom; ++y)
            std::memcpy(patch.ScanLine(y - r.Top), altered.ScanLine(y) + 3 * r.Left, size_t(3 * (r.Right - r.Left)));
        originals.push_back(std::move(patch));
    }
    for (int d = 0; d < count; ++d) {
        const TSpotRect& r = rects[d];
        const int w = r.Right - r.Left;
        const int h = r.Bottom - r.Top;
        const Bitmap mask = DifferenceMask(w, h);
        // The spot is covered with the area of the same width just beside it, on the right if that
        // fits, otherwise on the left. In a picture 640 wide, a rectangle from 575 to 625 would
        // need pixels up to 675, so it takes those from 525 on. The source may include a
        // difference blended earlier, so the order of the loop affects the result.
        const int dx = r.Right + w < width ? w : -w;
        for (int y = r.Top; y < r.Bottom && y < height; ++y) {
            std::uint8_t* line = altered.ScanLine(y);
            const std::uint8_t* m = mask.ScanLine(y - r.Top);
            for (int x = r.Left; x < r.Right && x < width; ++x) {
                const int a = m[x - r.Left];
                if (a == 0)
                    continue;
                // A narrow picture has no whole rectangle beside the
                // difference: its edge column stands in.
                const int sx = std::clamp(x + dx, 0, width - 1);
                for (int c = 0; c < 3; ++c)
                    line[3 * x + c] = Blend(line[3 * x + c], line[3 * sx + c], a);
            }
        }
        // Can follow at once, because later differences write only inside their own rectangles and
        // cannot alter this one again.
        CheckBmp(originals[size_t(d)], altered, r);
    }
    return true;
}

// Fills in the two pictures, the rectangles and the number of differences; the time limit and the
// chances in the entry are the caller's. On failure the outputs may be partly filled and errorText
// says why.
bool CreateChabiePic(const QByteArray& photo, QSize box, int differences, TSpotRandom& random,
                     TSpotLevelPictures& pictures, TSpotLevelRcd& level, QString& errorText)
{
    Bitmap decoded;
    // The level shows the photo as it is shown everywhere: turned as its EXIF
    // orientation asks, fitted into the box (only that much of it is
    // decoded). It keeps its own bytes only where a package stores them
    // (PhotoPackedAsIs): a turned photo's pixels stand otherwise than the
    // altered copy's, and the player takes only a JPEG it can walk.
    QSize stored;
    if (!DecodeJpegForDrawing(
            photo, [box](QSize s) { return SpotFittedSize(s.width(), s.height(), box); }, decoded,
            JpegImage::Turn::Upright, &stored, &errorText))
        return false;
    // CreateChaBieBmp refuses any other format, and the row arithmetic counts on three bytes a
    // pixel.
    decoded.SetPixelFormat(PixelFormat::pf24bit);
    const QSize size = SpotFittedSize(stored.width(), stored.height(), box);
    Bitmap altered;
    // At full size the photo's own bytes are kept, which spares it a second JPEG compression.
    // Otherwise the decoded pixels are brought to the fitted size and encoded anew.
    if (size == stored && PhotoPackedAsIs(photo)) {
        pictures.Picture = photo;
        altered = std::move(decoded);
    } else {
        Bitmap original;
        if (!ShrinkBicubic24(decoded, original, size.width(), size.height())) {
            errorText = QStringLiteral("Not enough memory to shrink the photo.");
            return false;
        }
        JpegImage shrunk;
        if (!shrunk.Encode(original, SpotJpegQuality)) {
            errorText = shrunk.ErrorText;
            return false;
        }
        // Starting the altered copy from the pixels before encoding would leave the compression's
        // losses as extra small differences between the two pictures.
        pictures.Picture = shrunk.Bytes();
        // The altered copy starts from the picture as the player decodes it.
        if (!shrunk.Decode(altered)) {
            errorText = shrunk.ErrorText;
            return false;
        }
    }
    // Unused entries must be zero: ReadSpotPackage refuses a package whose rectangles beyond the
    // number of differences are not.
    std::memset(level.Rects, 0, sizeof(level.Rects));
    if (!CreateChaBieBmp(altered, differences, random, level.Rects)) {
        errorText = QStringLiteral("The picture has too few cells for its differences.");
        return false;
    }
    level.Differences = differences;
    JpegImage out;
    if (!out.Encode(altered, SpotJpegQuality)) {
        errorText = out.ErrorText;
        return false;
    }
    pictures.Altered = out.Bytes();
    return true;
}

// Reads forward after one seek to the record, keeping pos in step with the device by hand, so each
// read needs its matching advance. A length is compared with what is left before the trailer
// before that many bytes are read. On failure contents holds whatever was read up to then.
bool ReadSpotPackage(QIODevice& device, TSpotContents& contents, QString& errorText)
{
    contents = TSpotContents{};
    qint64 pos = 0;
    qint64 end = 0;
    if (!ReadGameTrailer(device, pos, end, errorText))
        return false;
    contents.RecordOffset = static_cast<std::uint32_t>(pos);
    TSpotGameRcd& rec = contents.Record;
    if (pos + qint64(sizeof(TSpotGameRcd)) > end || !device.seek(pos) ||
        device.read(reinterpret_cast<char*>(&rec), sizeof(rec)) != sizeof(rec))
        return Damaged(errorText, "the game record lies past the file");
    if (std::memcmp(rec.Magic, "GAME", 4) != 0)
        return Damaged(errorText, "no game record at the record offset");
    pos += sizeof(rec);
    // The length is taken from the file and has to be checked before the name is used.
    for (const TSpotFontRcd& font : rec.Fonts)
        if (font.Name.Len > 50)
            return Damaged(errorText, "a font name runs past its field");
    // MakeExe stores length 0 for a background that is not used, and the pictures after it are
    // read on that basis.
    if (!rec.UseBackground && rec.BackgroundSize != 0)
        return Damaged(errorText, "an unused background picture has a length");
    auto picture = [&](std::uint32_t size, QByteArray& bytes) {
        if (size > end - pos)
            return false;
        bytes = device.read(size);
        pos += size;
        return IsWholeBmp(bytes);
    };
    if (!picture(rec.TitleSize, contents.Pictures.Title) || !picture(rec.StartSize, contents.Pictures.Start) ||
        (rec.UseBackground && !picture(rec.BackgroundSize, contents.Pictures.Background)) ||
        !picture(rec.EndSize, contents.Pictures.End))
        return Damaged(errorText, "a picture is not a whole BMP file");
    const std::int32_t count = rec.LevelCount;
    // A level takes at least its table entry and two 4-byte lengths. This bounds the count before
    // the loop and before the table is allocated, so a wild number cannot ask for a huge amount of
    // memory.
    if (count < 0 || count > (end - pos) / qint64(sizeof(TSpotLevelRcd) + 8))
        return Damaged(errorText, "the level count does not fit the file");
    for (std::int32_t i = 0; i < count; ++i) {
        TSpotLevelPictures level;
        for (QByteArray* bytes : {&level.Picture, &level.Altered}) {
            std::uint32_t size = 0;
            if (pos + 4 > end || device.read(reinterpret_cast<char*>(&size), 4) != 4)
                return Damaged(errorText, "a picture's length is cut off");
            pos += 4;
            if (size > end - pos)
                return Damaged(errorText, "a level picture runs past the trailer");
            *bytes = device.read(size);
            pos += size;
            // Whole JPEGs, as the player walks them.
            if (!PlayersTakeJpeg(*bytes))
                return Damaged(errorText, "a level picture is not a whole JPEG");
        }
        contents.LevelPictures.push_back(level);
    }
    const qint64 tableSize = qint64(count) * qint64(sizeof(TSpotLevelRcd));
    // The table has to fill the space up to the trailer exactly; a gap or an overlap means that
    // the lengths before it do not add up.
    if (pos + tableSize != end)
        return Damaged(errorText, "the level table does not end at the trailer");
    contents.Levels.resize(static_cast<size_t>(count));
    if (count > 0 && device.read(reinterpret_cast<char*>(contents.Levels.data()), tableSize) != tableSize)
        return Damaged(errorText, "the level table is cut off");
    for (std::int32_t i = 0; i < count; ++i) {
        const TSpotLevelRcd& level = contents.Levels[static_cast<size_t>(i)];
        JpegImage picture;
        JpegImage altered;
        // The rectangles apply to both pictures, which therefore must decode and have the same
        // size.
        if (!picture.LoadFromBytes(contents.LevelPictures[size_t(i)].Picture) ||
            !altered.LoadFromBytes(contents.LevelPictures[size_t(i)].Altered) ||
            picture.Width() != altered.Width() || picture.Height() != altered.Height())
            return Damaged(errorText, "a level's two pictures differ in size");
        if (level.Differences < 1 || level.Differences > SpotMaxDifferences)
            return Damaged(errorText, "a level's number of differences is out of range");
        for (int d = 0; d < SpotMaxDifferences; ++d) {
            const TSpotRect& r = level.Rects[d];
            if (d >= level.Differences) {
                if (r.Left != 0 || r.Top != 0 || r.Right != 0 || r.Bottom != 0)
                    return Damaged(errorText, "an unused rectangle is not zero");
                continue;
            }
            const int w = r.Right - r.Left;
            const int h = r.Bottom - r.Top;
            // Right and Bottom lie one past the last pixel, hence the - 1. The first and last
            // pixel must fall into the same cell: with cells of 80, 175 to 225 gives 175 / 80 = 2
            // and 224 / 80 = 2.
            if (r.Left < 0 || r.Top < 0 || r.Right > picture.Width() || r.Bottom > picture.Height() || w < 40 ||
                w >= SpotCellSize || h < 40 || h >= SpotCellSize || r.Left / SpotCellSize != (r.Right - 1) / SpotCellSize ||
                r.Top / SpotCellSize != (r.Bottom - 1) / SpotCellSize)
                return Damaged(errorText, "a difference's rectangle is out of place");
            // As each rectangle lies within one cell, different cells are enough to show that no
            // two overlap.
            for (int e = 0; e < d; ++e)
                if (level.Rects[e].Left / SpotCellSize == r.Left / SpotCellSize &&
                    level.Rects[e].Top / SpotCellSize == r.Top / SpotCellSize)
                    return Damaged(errorText, "two differences share a cell");
        }
    }
    return true;
}

// The folder is also the base that ResolveIconFile gets for the game's icon.
TSpotPackage::TSpotPackage() : StubFolder(ProgramFolder()) {}

bool TSpotPackage::Fail(PackageError error, const QString& text)
{
    Error = error;
    ErrorText = text;
    return false;
}

// Changes the game it is given: a level with more differences than its picture has cells is
// lowered, which sets Warning but still returns true. A photo that cannot be read or has no whole
// cell fails the game. Unchecked levels are passed over untouched.
bool TSpotPackage::FitLevels(TSpotGame& game)
{
    Warning.clear();
    ErrorText.clear();
    const QSize box = game.PictureBox();
    QStringList lowered;
    int number = 0;
    for (TSpotLevel& level : game.Levels) {
        if (!level.Checked)
            continue;
        // Counts checked levels only, so the messages give the level's number in the finished
        // game, not its place in the list.
        ++number;
        JpegImage jpeg;
        if (level.PhotoIndex < 0 || level.PhotoIndex >= PhotoCount ||
            !jpeg.LoadFromBytes(Photos[static_cast<size_t>(level.PhotoIndex)].Photo))
            return Fail(PackageError::WriteFailed, QStringLiteral("第%1关的相片无法读取。").arg(number));
        // Uses the upright size, as CreateChabiePic does; with the sides swapped, a turned photo
        // could be given more differences than it has cells for.
        const QSize size = SpotFittedSize(jpeg.UprightWidth(), jpeg.UprightHeight(), box);
        const int cells = std::min(SpotCellCount(size.width(), size.height()), SpotMaxDifferences);
        if (cells == 0)
            return Fail(PackageError::WriteFailed,
                        QStringLiteral("第%1关的相片不足80×80像素，无法生成差别，请取消这一关或换一张相片。").arg(number));
        level.Differences = std::clamp(level.Differences, 1, SpotMaxDifferences);
        // A picture of 200 x 150 has two cells of 80 across and one down, so 5 differences become
        // 2. The clamp to the general limits just before is made without a warning.
        if (level.Differences > cells) {
            level.Differences = cells;
            lowered << QStringLiteral("第%1关：%2处").arg(number).arg(cells);
        }
    }
    if (!lowered.isEmpty())
        Warning = QStringLiteral("以下关卡的相片容纳不下所设的差别总数，已减为相片所能容纳的数目：\r\n") +
                  lowered.join(QStringLiteral("\r\n"));
    return true;
}

// Takes the game by value, so the lowering in FitLevels stays out of the caller's copy; the caller
// learns of it from Warning. Progress gets the number of levels finished so far.
bool TSpotPackage::MakeExe(const QString& fileName, TSpotGame game, const TSpotPictures& pictures,
                           const std::function<void(int)>& progress)
{
    Error = PackageError::None;
    ErrorText.clear();
    const QString iconFile = ResolveIconFile(game.IconFile, StubFolder);
    if (iconFile.isEmpty())
        return Fail(PackageError::IconMissing, QString::fromUtf8(SpotIconMissingText));
    QByteArray head;
    PackageError error = PackageError::None;
    if (!MakePlayerHead(SpotStubLayout, StubFolder, iconFile, head, error))
        return Fail(error, error == PackageError::IconUnusable ? SpotIconUnusableText(iconFile)
                                                                : QString::fromUtf8(SpotStubMissingText));
    // Has to come before the writing: the body uses PhotoIndex without testing it, and
    // CreateChaBieBmp fails if there are too few cells.
    if (!FitLevels(game))
        return false;
    const QByteArray noPicture;
    // An unused background becomes an empty array, so its length is 0 and writing it adds no
    // bytes, whatever the caller passed.
    const QByteArray& background = game.UseBackground ? pictures.Background : noPicture;
    for (const QByteArray* p : {&pictures.Title, &pictures.Start, &pictures.End})
        if (!IsWholeBmp(*p))
            return Fail(PackageError::WriteFailed, QStringLiteral("A picture of the game is missing."));
    if (game.UseBackground && !IsWholeBmp(background))
        return Fail(PackageError::WriteFailed, QStringLiteral("A picture of the game is missing."));

    TSpotGameRcd rec = MakeSpotRecord(game);
    rec.TitleSize = static_cast<std::uint32_t>(pictures.Title.size());
    rec.StartSize = static_cast<std::uint32_t>(pictures.Start.size());
    rec.BackgroundSize = static_cast<std::uint32_t>(background.size());
    rec.EndSize = static_cast<std::uint32_t>(pictures.End.size());
    const QSize box = game.PictureBox();
    // Lives outside the body's level loop so that the levels share one sequence; a generator
    // started anew for each level would repeat the same places.
    TSpotRandom random(Seed);
    QString levelError;
    const auto body = [&](QIODevice& out) {
        auto write = [&](const QByteArray& bytes) { return out.write(bytes) == bytes.size(); };
        // The record follows the head directly, so the head's length is its offset.
        const std::uint32_t recordOffset = static_cast<std::uint32_t>(head.size());
        if (!write(head) || !write(RecordBytes(rec)) || !write(pictures.Title) || !write(pictures.Start) ||
            !write(background) || !write(pictures.End))
            return false;
        std::vector<TSpotLevelRcd> table;
        for (const TSpotLevel& level : game.Levels) {
            if (!level.Checked)
                continue;
            TSpotLevelRcd entry{};
            entry.TimeLimit = level.TimeLimit;
            entry.ErrorChances = level.ErrorChances;
            TSpotLevelPictures made;
            if (!CreateChabiePic(Photos[static_cast<size_t>(level.PhotoIndex)].Photo, box, level.Differences, random,
                                 made, entry, levelError))
                return false;
            // The limit leaves 8 bytes for the trailer. Testing after each level stops an
            // oversized game early instead of after all photos have been processed.
            if (!write(U32Bytes(static_cast<std::uint32_t>(made.Picture.size()))) || !write(made.Picture) ||
                !write(U32Bytes(static_cast<std::uint32_t>(made.Altered.size()))) || !write(made.Altered) ||
                out.pos() > MaxPackageSize - 8)
                return false;
            table.push_back(entry);
            if (progress)
                progress(static_cast<int>(table.size()));
        }
        // The entries come after all pictures because their rectangles are known only once the
        // pictures have been made.
        for (const TSpotLevelRcd& entry : table)
            if (!write(RecordBytes(entry)))
                return false;
        if (out.pos() > MaxPackageSize - 8)
            return false;
        // The stored length includes the trailer itself: 1000 bytes before it give 1008.
        const std::uint32_t length = static_cast<std::uint32_t>(out.pos() + 8);
        return write(U32Bytes(recordOffset)) && write(U32Bytes(length));
    };
    QString reason;
    // A level's own error is more exact than the general text, so it is preferred when there is
    // one.
    if (!WritePlayerPackage(fileName, body, error, reason))
        return Fail(error, levelError.isEmpty() ? WriteFailureText(QString::fromUtf8(SpotCheckFailedText), fileName, reason)
                                                : levelError);
    return true;
}

// Runs ReadSpotPackage over the finished file. The detailed reason is dropped: the user sees the
// general text, whatever check failed.
bool TSpotPackage::CheckExe(const QString& fileName)
{
    Error = PackageError::None;
    ErrorText.clear();
    const auto walk = [](QIODevice& file) {
        TSpotContents contents;
        QString detail;
        return ReadSpotPackage(file, contents, detail);
    };
    return ReportPackageCheck(CheckPlayerPackage(fileName, SpotStubLayout, StubFolder, walk),
                              QString::fromUtf8(SpotCheckFailedText), Error, ErrorText);
}
