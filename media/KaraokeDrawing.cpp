#include "media/KaraokeDrawing.h"

#include "imaging/TextOutline.h"
#include "platform/Canvas.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

int PassedWordsMs = 0;
int CurrentWordIndex = 0;

TKLOKWordWalk WalkKLOKWords(const TqzKLOKLineRcd& line, int timeMs, int& passedWordsMs, int& currentWordIndex)
{
    TKLOKWordWalk walk;
    walk.WordBegin = line.BeginTime;
    const int words = std::clamp(line.WordCount, 0, static_cast<int>(line.Words.size()));
    for (walk.Index = 0; walk.Index < words; ++walk.Index) {
        const std::uint16_t duration = line.Words[static_cast<size_t>(walk.Index)].Duration;
        // A word of duration 0 is never the current one, so no division by 0.
        if (timeMs < walk.WordBegin + duration) {
            currentWordIndex = walk.Index;
            break;
        }
        walk.WordBegin += duration;
        passedWordsMs = static_cast<int>(walk.WordBegin - line.BeginTime);
    }
    return walk;
}

namespace {

// Text is drawn this many times larger than asked, then box-filtered down.
constexpr int Supersample = 4;

// The words of a line that are in use.
int UsedWords(const TqzKLOKLineRcd& line)
{
    return std::clamp(line.WordCount, 0, static_cast<int>(line.Words.size()));
}

bool ValidLineIndex(const TqzKLOKRcd& rcd, int lineIndex)
{
    const int lines = std::clamp(rcd.LineCount, 0, static_cast<int>(rcd.Lines.size()));
    return lineIndex >= 0 && lineIndex < lines;
}

// The picture of a failed or blank drawing: one transparent pixel.
void MakeEmptyPicture(Bitmap& bitmap)
{
    bitmap = Bitmap(1, 1, PixelFormat::pf32bit);
    if (std::uint8_t* row = bitmap.ScanLine(0))
        std::memset(row, 0, 4);
}

bool Fail(Bitmap& bitmap)
{
    MakeEmptyPicture(bitmap);
    return false;
}

// The font at four times the height. A negative height is the character
// height in pixels, a positive one the cell height (ascent plus descent).
// False for a height of 0 or beyond KLOKMaxFontHeight.
bool MakeMaskFont(const QString& name, std::int32_t height, std::uint8_t style, QFont& font)
{
    if (height == 0 || height > KLOKMaxFontHeight || height < -KLOKMaxFontHeight)
        return false;
    font = QFont();
    if (!name.isEmpty())
        font.setFamily(name);
    font.setBold((style & KLOKFontBold) != 0);
    font.setItalic((style & KLOKFontItalic) != 0);
    font.setUnderline((style & KLOKFontUnderline) != 0);
    font.setStrikeOut((style & KLOKFontStrikeOut) != 0);
    // Characters advance by their own widths, as the canvas draws them.
    font.setKerning(false);
    // Plain on/off pixels: the 4x4 box filter makes the smooth edges, so the
    // picture does not depend on the font engine's own smoothing.
    font.setStyleStrategy(QFont::NoAntialias);
    const int size = Supersample * std::abs(height);
    font.setPixelSize(size);
    if (height > 0) {
        const int cell = QFontMetrics(font).height();
        if (cell > 0 && cell != size) {
            const std::int64_t scaled = DelphiRound(static_cast<long double>(size) * size / cell);
            font.setPixelSize(static_cast<int>(std::clamp<std::int64_t>(scaled, 1, 4 * size)));
        }
    }
    return true;
}

bool MakeMaskFont(const TKLOKDrawStyle& style, QFont& font)
{
    return MakeMaskFont(style.FontName.Get(), style.FontHeight, style.FontStyle, font);
}

TKLOKFont UnsungFont(const TKLOKDrawStyle& style)
{
    return TKLOKFont{style.FontName.Get(), style.FontHeight, style.TextColor, style.FontStyle};
}

TKLOKFont SungFont(const TKLOKDrawStyle& style)
{
    return TKLOKFont{style.FontName.Get(), style.FontHeight, style.SungColor, style.FontStyle};
}

bool DrawUnsungText(const QString& text, const TKLOKDrawStyle& style, Bitmap& bitmap)
{
    return DrawKLOKText(text, UnsungFont(style), bitmap, style.TextBorder.Enabled, style.TextBorder.Width,
                        style.TextBorder.Color);
}

bool DrawSungText(const QString& text, const TKLOKDrawStyle& style, Bitmap& bitmap)
{
    return DrawKLOKText(text, SungFont(style), bitmap, style.SungBorder.Enabled, style.SungBorder.Width,
                        style.SungBorder.Color);
}

// Widths at the drawn size: measured with the four-times font, divided by 4.
class LineMeasure {
public:
    explicit LineMeasure(const QFont& font) : metrics_(font) {}
    int Width(const QString& text) const { return metrics_.horizontalAdvance(text) / Supersample; }

private:
    QFontMetrics metrics_;
};

// The last column taken from the sung picture. The text (and the label, when
// there is one, in front of it) is centred in a picture imageWidth wide; the
// boundary lies after the words already passed and moves through the word
// being sung in proportion to the time spent in it. A line without words, or
// whose words have all passed, is sung to its end. With track the walk
// leaves PassedWordsMs and CurrentWordIndex.
int SplitColumn(const TqzKLOKLineRcd& line, int timeMs, const LineMeasure& measure, int imageWidth,
                int labelWidth, bool track)
{
    const int margin = (imageWidth - (measure.Width(line.Text) + labelWidth)) / 2;
    int passed = PassedWordsMs;
    int current = CurrentWordIndex;
    const TKLOKWordWalk walk = WalkKLOKWords(line, timeMs, passed, current);
    if (track) {
        PassedWordsMs = passed;
        CurrentWordIndex = current;
    }
    QString before;
    for (int k = 0; k < walk.Index; ++k)
        before += line.Words[static_cast<size_t>(k)].Text;
    if (walk.Index >= UsedWords(line))
        return margin + labelWidth + measure.Width(walk.Index == 0 ? line.Text : before);
    const TqzKLOKWordRcd& word = line.Words[static_cast<size_t>(walk.Index)];
    const long double part =
        static_cast<long double>(timeMs - walk.WordBegin) / word.Duration * measure.Width(word.Text);
    return margin + labelWidth + measure.Width(before) + static_cast<int>(DelphiRound(part));
}

// Columns 0..split of sung and the rest of unsung; both 32-bit, same size.
void ComposeSplit(const Bitmap& unsung, const Bitmap& sung, int split, Bitmap& bitmap)
{
    Bitmap result = unsung;
    const int columns = std::clamp(split + 1, 0, result.Width());
    if (columns > 0) {
        const size_t bytes = static_cast<size_t>(columns) * 4;
        for (int y = 0; y < result.Height(); ++y)
            std::memcpy(result.ScanLine(y), sung.ScanLine(y), bytes);
    }
    bitmap = result;
}

// A copy of picture, 32-bit, centred in a transparent picture of w x h.
bool CenterInto(Bitmap& picture, int w, int h)
{
    Bitmap source = picture;
    if (source.Format() != PixelFormat::pf32bit)
        source.SetPixelFormat(PixelFormat::pf32bit);
    Bitmap fresh(w, h, PixelFormat::pf32bit);
    if (fresh.IsEmpty())
        return false;
    for (int y = 0; y < h; ++y)
        std::memset(fresh.ScanLine(y), 0, static_cast<size_t>(w) * 4);
    const int dx = (w - source.Width()) / 2;
    const int dy = (h - source.Height()) / 2;
    for (int y = 0; y < source.Height(); ++y)
        std::memcpy(fresh.ScanLine(dy + y) + static_cast<size_t>(dx) * 4, source.ScanLine(y),
                    static_cast<size_t>(source.Width()) * 4);
    picture = fresh;
    return true;
}

// The line drawn as DrawKLOKLine draws it; track tells whether the word walk
// leaves its values for the karaoke wizard.
bool DrawLine(const TqzKLOKLineRcd& line, int timeMs, const TKLOKDrawStyle& style, Bitmap& bitmap, bool track)
{
    if (timeMs < line.BeginTime)
        return DrawUnsungText(line.Text, style, bitmap);
    if (timeMs >= line.EndTime)
        return DrawSungText(line.Text, style, bitmap);

    Bitmap unsung, sung;
    if (!DrawUnsungText(line.Text, style, unsung) || !DrawSungText(line.Text, style, sung)
        || !MatchBitmapSizes(unsung, sung))
        return Fail(bitmap);
    QFont font;
    if (!MakeMaskFont(style, font))
        return Fail(bitmap);
    const int split = SplitColumn(line, timeMs, LineMeasure(font), unsung.Width(), 0, track);
    ComposeSplit(unsung, sung, split, bitmap);
    return true;
}

// The singer label of a line, empty when the line carries none.
QString LineLabel(const TqzKLOKRcd& rcd, int lineIndex)
{
    if (rcd.Mode != 2)
        return {};
    const TqzKLOKLineRcd& line = rcd.Lines[static_cast<size_t>(lineIndex)];
    if (lineIndex > 0 && rcd.Lines[static_cast<size_t>(lineIndex - 1)].Singer == line.Singer)
        return {};
    switch (line.Singer) {
    case 0:
        return QStringLiteral("Male:");
    case 1:
        return QStringLiteral("Female:");
    case 2:
        return QStringLiteral("Chorus:");
    default:
        return {};
    }
}

// A line of a document before its begin. A label is sung from the start:
// the label becomes a first word of no duration and the line is drawn at
// the moment its first real word begins.
bool DrawDocumentLineUnsung(const TqzKLOKLineRcd& line, const QString& label, const TKLOKDrawStyle& style,
                            Bitmap& bitmap)
{
    if (label.isEmpty())
        return DrawUnsungText(line.Text, style, bitmap);
    TqzKLOKLineRcd labelled = line;
    labelled.Words.resize(static_cast<size_t>(UsedWords(line)));
    labelled.Words.insert(labelled.Words.begin(), TqzKLOKWordRcd{label, 0});
    if (labelled.Words.size() > 1)
        labelled.Words[1].Duration = 1000;
    labelled.WordCount = static_cast<int>(labelled.Words.size());
    labelled.Text = label + line.Text;
    labelled.BeginTime = 0;
    return DrawLine(labelled, 0, style, bitmap, false);
}

// A line of a document after its end, with its label.
bool DrawDocumentLineSung(const TqzKLOKLineRcd& line, const QString& label, const TKLOKDrawStyle& style,
                          Bitmap& bitmap)
{
    return DrawSungText(label + line.Text, style, bitmap);
}

// The split column of a document line in pictures width wide.
bool DocumentSplitColumn(const TqzKLOKLineRcd& line, const QString& label, int timeMs,
                         const TKLOKDrawStyle& style, int width, int& split)
{
    QFont font;
    if (!MakeMaskFont(style, font))
        return false;
    const LineMeasure measure(font);
    const int labelWidth = label.isEmpty() ? 0 : measure.Width(label);
    split = SplitColumn(line, timeMs, measure, width, labelWidth, false);
    return true;
}

// The reduced coverage of a text: drawn once at four times the size with Pad
// (a multiple of 8) blank pixels on every side, then box-filtered. Every
// picture of the text, with or without an outline of any width up to Pad / 8,
// is a part of it: the padding keeps the 4x4 blocks aligned with the text,
// so a part is exactly the mask that picture would have drawn on its own.
struct TextCoverage {
    QString Text;
    QString FontName;
    std::int32_t FontHeight = 0;
    std::uint8_t FontStyle = 0;
    int Pad = 0;
    int Advance = 0;     // width of the text at four times the size
    int CellHeight = 0;  // height of a line at four times the size
    Bitmap Mask;         // 8-bit, grey palette
};

// A player draws the same line every frame, so the last few texts' coverage
// is kept. Guarded, as pictures may be drawn off the main thread.
constexpr size_t CoverageMemo = 8;
std::mutex CoverageMutex;
std::deque<TextCoverage> RecentCoverage;

bool DrawCoverage(TextCoverage& entry, const QFont& maskFont)
{
    const QFontMetrics metrics(maskFont);
    const std::int64_t advance = metrics.horizontalAdvance(entry.Text);
    const std::int64_t height = metrics.height();
    const std::int64_t width = advance + 2 * static_cast<std::int64_t>(entry.Pad);
    const std::int64_t tall = height + 2 * static_cast<std::int64_t>(entry.Pad);
    if (width <= 0 || tall <= 0 || width > INT_MAX || tall > INT_MAX)
        return false;
    Bitmap mask(static_cast<int>(width), static_cast<int>(tall), PixelFormat::pf8bit);
    if (mask.IsEmpty())
        return false;
    mask.SetPalette(CreateGrayPalette());
    for (int y = 0; y < mask.Height(); ++y)
        std::memset(mask.ScanLine(y), 0, static_cast<size_t>(mask.Width()));
    {
        Canvas canvas(mask);
        canvas.Font = maskFont;
        canvas.FontColor = RgbColor(255, 255, 255);
        canvas.Brush.Style = BrushStyle::Clear;
        canvas.TextOut(entry.Pad, entry.Pad, entry.Text);
    }
    if (!Downsample4x4(mask) || mask.IsEmpty())
        return false;
    entry.Advance = static_cast<int>(advance);
    entry.CellHeight = static_cast<int>(height);
    entry.Mask = mask;
    return true;
}

// The coverage of the text with at least room pixels of padding, from the
// memo or drawn now. Called with CoverageMutex held; the pointer stays
// valid while it is held.
bool FindCoverage(const QString& text, const TKLOKFont& font, const QFont& maskFont, int room,
                  const TextCoverage*& found)
{
    auto same = [&](const TextCoverage& e) {
        return e.Text == text && e.FontName == font.Name && e.FontHeight == font.Height && e.FontStyle == font.Style;
    };
    const auto it = std::find_if(RecentCoverage.begin(), RecentCoverage.end(), same);
    int pad = room;
    if (it != RecentCoverage.end()) {
        if (it->Pad >= room) {
            std::rotate(RecentCoverage.begin(), it, it + 1);
            found = &RecentCoverage.front();
            return true;
        }
        // Room for the wider of the two outlines, so that they do not take turns.
        pad = std::max(pad, it->Pad);
        RecentCoverage.erase(it);
    }
    TextCoverage entry;
    entry.Text = text;
    entry.FontName = font.Name;
    entry.FontHeight = font.Height;
    entry.FontStyle = font.Style;
    entry.Pad = pad;
    if (!DrawCoverage(entry, maskFont))
        return false;
    RecentCoverage.push_front(std::move(entry));
    if (RecentCoverage.size() > CoverageMemo)
        RecentCoverage.pop_back();
    found = &RecentCoverage.front();
    return true;
}

} // namespace

bool DrawKLOKText(const QString& text, const TKLOKFont& font, Bitmap& bitmap, bool border, std::uint8_t borderWidth,
                  TColor borderColor)
{
    if (text.trimmed().isEmpty()) {
        MakeEmptyPicture(bitmap);
        return true;
    }
    QFont maskFont;
    if (!MakeMaskFont(font.Name, font.Height, font.Style, maskFont))
        return Fail(bitmap);

    // The picture's mask is the text at four times the size with room of
    // 8 x borderWidth on every side for the outline, reduced: the part of
    // the padded coverage that begins that much before the text.
    const int room = border ? 8 * borderWidth : 0;
    const TextCoverage* coverage = nullptr;
    std::unique_lock<std::mutex> lock(CoverageMutex);
    if (!FindCoverage(text, font, maskFont, room, coverage))
        return Fail(bitmap);
    const std::int64_t maskWidth = (coverage->Advance + 2 * static_cast<std::int64_t>(room)) / Supersample;
    const std::int64_t maskHeight = (coverage->CellHeight + 2 * static_cast<std::int64_t>(room)) / Supersample;
    const int offset = (coverage->Pad - room) / Supersample;
    if (maskWidth < 1 || maskHeight < 1)
        return Fail(bitmap);
    Bitmap mask(static_cast<int>(maskWidth), static_cast<int>(maskHeight), PixelFormat::pf8bit);
    if (mask.IsEmpty())
        return Fail(bitmap);
    const Bitmap& reduced = coverage->Mask;
    for (int y = 0; y < mask.Height(); ++y)
        std::memcpy(mask.ScanLine(y), reduced.ScanLine(offset + y) + offset, static_cast<size_t>(mask.Width()));
    lock.unlock();

    // Without an outline every pixel has the font colour; with one the
    // letters are in the font colour and their edges shade into the border.
    Bitmap result;
    if (!ColourTextMask(mask, font.Color, border, borderColor, borderWidth, result))
        return Fail(bitmap);
    bitmap = result;
    return true;
}

bool MatchBitmapSizes(Bitmap& a, Bitmap& b)
{
    if (a.Width() == b.Width() && a.Height() == b.Height())
        return true;
    const int w = std::max(a.Width(), b.Width());
    const int h = std::max(a.Height(), b.Height());
    Bitmap newA = a, newB = b;
    if ((newA.Width() < w || newA.Height() < h) && !CenterInto(newA, w, h))
        return false;
    if ((newB.Width() < w || newB.Height() < h) && !CenterInto(newB, w, h))
        return false;
    a = newA;
    b = newB;
    return true;
}

bool DrawKLOKLine(const TqzKLOKLineRcd& line, int timeMs, const TKLOKDrawStyle& style, Bitmap& bitmap)
{
    return DrawLine(line, timeMs, style, bitmap, true);
}

bool DrawKLOKLineEx(const TqzKLOKRcd& rcd, int lineIndex, int timeMs, const TKLOKDrawStyle& style, Bitmap& bitmap)
{
    if (!ValidLineIndex(rcd, lineIndex))
        return Fail(bitmap);
    const TqzKLOKLineRcd& line = rcd.Lines[static_cast<size_t>(lineIndex)];
    const QString label = LineLabel(rcd, lineIndex);
    if (timeMs < line.BeginTime)
        return DrawDocumentLineUnsung(line, label, style, bitmap);
    if (timeMs >= line.EndTime)
        return DrawDocumentLineSung(line, label, style, bitmap);

    // The two whole pictures are drawn directly (not by calling this routine
    // at far-off times), so that a line whose times reach beyond those
    // moments cannot recurse.
    Bitmap unsung, sung;
    if (!DrawDocumentLineUnsung(line, label, style, unsung) || !DrawDocumentLineSung(line, label, style, sung)
        || !MatchBitmapSizes(unsung, sung))
        return Fail(bitmap);
    int split = 0;
    if (!DocumentSplitColumn(line, label, timeMs, style, unsung.Width(), split))
        return Fail(bitmap);
    ComposeSplit(unsung, sung, split, bitmap);
    return true;
}

bool ComposeKLOKLine(const TqzKLOKRcd& rcd, int lineIndex, int timeMs, const TKLOKDrawStyle& style,
                     const Bitmap& unsung, const Bitmap& sung, Bitmap& bitmap)
{
    if (!ValidLineIndex(rcd, lineIndex))
        return Fail(bitmap);
    const TqzKLOKLineRcd& line = rcd.Lines[static_cast<size_t>(lineIndex)];
    if (timeMs < line.BeginTime) {
        bitmap = unsung;
        return false;
    }
    if (timeMs >= line.EndTime) {
        bitmap = sung;
        return false;
    }
    // Copies (cheap: the pixels are shared until written), so that bitmap
    // may be one of the two pictures.
    Bitmap unsungCopy = unsung, sungCopy = sung;
    if (unsungCopy.Format() != PixelFormat::pf32bit || sungCopy.Format() != PixelFormat::pf32bit
        || unsungCopy.IsEmpty() || sungCopy.IsEmpty() || !MatchBitmapSizes(unsungCopy, sungCopy))
        return Fail(bitmap);
    int split = 0;
    if (!DocumentSplitColumn(line, LineLabel(rcd, lineIndex), timeMs, style, sungCopy.Width(), split))
        return Fail(bitmap);
    ComposeSplit(unsungCopy, sungCopy, split, bitmap);
    return true;
}
