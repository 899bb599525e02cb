/*
 * Measures the text block of a photo, finds its place in the frame and draws it. DrawTextAt by
 * index looks the photo up and hands it to the other DrawTextAt, which measures, resolves and
 * places the position, blends the box and then writes the lines. Measuring and drawing both take
 * their lines from PhotoTextLines and their font from PhotoTextFont, so the box fits the text only
 * while AcTextRect and DrawTextAt step through the lines alike. No position is kept between calls,
 * so a random one is chosen anew at each drawing.
 */
#include "slideshow/PhotoTextOverlay.h"

#include "platform/Canvas.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

QFont PhotoTextFont(const TPhotoTextSettings& settings)
{
    QFont font(settings.FontName);
    // Qt accepts only point sizes above zero, so a size of 0 or less becomes 1.
    font.setPointSize(std::max(1, settings.FontSize));
    font.setBold(settings.Bold);
    font.setItalic(settings.Italic);
    font.setUnderline(settings.Underline);
    font.setStrikeOut(settings.StrikeOut);
    return font;
}

// The lines of a text as a text box shows them: broken at CR LF, LF or CR;
// a break at the very end starts no further line.
QStringList SplitTextLines(QString text)
{
    if (text.isEmpty())
        return {};
    // CR LF must go first: if lone CRs were replaced before it, "a", CR LF, "b" would turn into
    // two breaks and show an empty line between a and b.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// Any non-zero switch counts as on. Position and font size are copied unchecked; PhotoTextPlace
// and PhotoTextFont deal with values out of range.
void TPhotoTextSettings::FromHeader(const TAlbumHeader& header)
{
    ShowName = header.ShowPhotoNames != 0;
    ShowPhotographer = header.ShowPhotographers != 0;
    ShowShootTime = header.ShowShootTimes != 0;
    ShowDescription = header.ShowDescriptions != 0;
    Position = header.TextPosition;
    Background = header.TextBackground != 0;
    BackgroundColor = header.TextBackgroundColor;
    FontName = header.TextFontName.Get();
    FontSize = header.TextFontSize;
    FontColor = header.TextFontColor;
    Bold = header.TextFontBold != 0;
    Italic = header.TextFontItalic != 0;
    Underline = header.TextFontUnderline != 0;
    StrikeOut = header.TextFontStrikeOut != 0;
}

QStringList PhotoTextLines(const TPhotoHeader1& photo, const TPhotoTextSettings& settings,
                           QStringList& descriptionLines)
{
    QStringList lines;
    if (settings.ShowName)
        lines << photo.Name.Get();
    // The cut counts the label too: "Photographer: " takes 14 of the 34 characters, which leaves
    // 20 for the name.
    if (settings.ShowPhotographer)
        lines << (QStringLiteral("Photographer: ") + photo.Photographer.Get()).left(34);
    if (settings.ShowShootTime)
        lines << QStringLiteral("Shooting time: ")
                     + DateTimeToQt(photo.ShootTime).toString(QStringLiteral("yyyy/M/d hh:mm:ss"));
    descriptionLines.clear();
    if (settings.ShowDescription) {
        // The size test keeps the index valid. A description that is nothing but the extension
        // becomes empty here and so gives no lines at all.
        QString description = photo.Description.Get();
        // The display-time extension ("$" and eight hex digits) is not shown.
        if (description.size() >= 9 && description.at(description.size() - 9) == QLatin1Char('$'))
            description.chop(9);
        descriptionLines = SplitTextLines(description);
    }
    return lines;
}

void AcTextRect(const TPhotoHeader1& photo, const TPhotoTextSettings& settings, int& width, int& height,
                QRect& descriptionRect)
{
    width = 0;
    height = 0;
    descriptionRect = QRect();
    // The bitmap only gives the canvas something to measure on; nothing is drawn, so one pixel is
    // enough.
    Bitmap scratch(1, 1);
    Canvas canvas(scratch);
    canvas.Font = PhotoTextFont(settings);
    QStringList descriptionLines;
    for (const QString& line : PhotoTextLines(photo, settings, descriptionLines)) {
        width = std::max(width, canvas.TextWidth(line));
        height += canvas.TextHeight(line);
    }
    if (!descriptionLines.isEmpty()) {
        int descriptionWidth = 0;
        for (const QString& line : descriptionLines)
            descriptionWidth = std::max(descriptionWidth, canvas.TextWidth(line));
        // Each description line counts with the height of an empty text, blank lines included, and
        // DrawTextAt moves down by the same amount. Three lines at a height of 15 add 45.
        const int descriptionHeight = canvas.TextHeight(QString()) * static_cast<int>(descriptionLines.size());
        descriptionRect = QRect(0, 0, descriptionWidth, descriptionHeight);
        width = std::max(width, descriptionWidth);
        height += descriptionHeight;
    }
}

QPoint PhotoTextPlace(int position, int frameWidth, int frameHeight, int w, int h)
{
    // A block larger than the frame gets a negative corner: 700 wide in 640 gives -30, which cuts
    // both sides alike, while at the bottom positions it is the top that runs out of the frame.
    const int centreX = (frameWidth - w) / 2, centreY = (frameHeight - h) / 2;
    switch (position) {
    case TextPosMiddle:
        return {centreX, centreY};
    case TextPosTop:
        return {centreX, 0};
    case TextPosTopLeft:
        return {0, 0};
    case TextPosLeft:
        return {0, centreY};
    case TextPosBottomLeft:
        return {0, frameHeight - h};
    case TextPosBottomRight:
        return {frameWidth - w, frameHeight - h};
    case TextPosRight:
        return {frameWidth - w, centreY};
    case TextPosTopRight:
        return {frameWidth - w, 0};
    case TextPosBottom:
    default:
        return {centreX, frameHeight - h};
    }
}

int ResolveTextPosition(int position)
{
    // Drawn straight from the allowed places, so no retry loop is needed.
    static const int ExceptCenter[] = {TextPosTop,    TextPosTopLeft,     TextPosBottomLeft,
                                       TextPosBottom, TextPosBottomRight, TextPosTopRight};
    QRandomGenerator* random = QRandomGenerator::global();
    if (position == TextPosRandomExceptCenter)
        return ExceptCenter[random->bounded(static_cast<int>(std::size(ExceptCenter)))];
    // bounded(9) gives 0 to 8, so the result is 2 to 10. This relies on the nine fixed places
    // staying consecutive from TextPosMiddle.
    if (position == TextPosRandomAll)
        return TextPosMiddle + random->bounded(9);
    return position;
}

void DrawTextBackColor(Bitmap& frame, int left, int top, int right, int bottom, TColor colour)
{
    // The loop below writes three channels per pixel, which an 8-bit pixel does not have.
    if (frame.IsEmpty() || frame.Format() == PixelFormat::pf8bit)
        return;
    // A rectangle wholly outside the frame ends up with left not below right, or top not below
    // bottom, and the loops then do nothing.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, frame.Width());
    bottom = std::min(bottom, frame.Height());
    const int bytes = frame.BytesPerPixel();
    // Listed in the order of the bytes in a pixel. In a 32-bit frame the fourth byte is stepped
    // over and keeps its value.
    const int channel[3] = {ColorBlue(colour), ColorGreen(colour), ColorRed(colour)};
    for (int y = top; y < bottom; ++y) {
        std::uint8_t* p = frame.ScanLine(y) + std::size_t(std::max(left, 0)) * bytes;
        for (int x = left; x < right; ++x, p += bytes) {
            for (int c = 0; c < 3; ++c) {
                // The mean of the two, a half going to the even neighbour.
                const int sum = p[c] + channel[c];
                // For example 100 and 255 sum to 355: the half is 177, odd, so it becomes 178. 100
                // and 1 sum to 101, and 50 is already even and stays.
                int value = sum >> 1;
                if ((sum & 1) && (value & 1))
                    ++value;
                p[c] = static_cast<std::uint8_t>(std::min(value, 255));
            }
        }
    }
}

void DrawTextAt(const TPhotoHeader1& photo, const TPhotoTextSettings& settings, Bitmap& frame)
{
    if (frame.IsEmpty() || frame.Format() == PixelFormat::pf8bit)
        return;
    int w = 0, h = 0;
    QRect descriptionRect;
    AcTextRect(photo, settings, w, h, descriptionRect);
    // The position is resolved once, so that the box and the text share the same place when it is
    // random.
    const QPoint place = PhotoTextPlace(ResolveTextPosition(settings.Position), frame.Width(), frame.Height(), w, h);
    const int x = place.x();
    int y = place.y();
    // The box comes before the text; blended afterwards it would tint the letters as well.
    if (settings.Background)
        DrawTextBackColor(frame, x, y, x + w, y + h, settings.BackgroundColor);

    Canvas canvas(frame);
    canvas.Font = PhotoTextFont(settings);
    canvas.FontColor = settings.FontColor;
    canvas.Brush.Style = BrushStyle::Clear;
    QStringList descriptionLines;
    // Only y moves, so the lines are left-aligned within the block even at the centred places.
    for (const QString& line : PhotoTextLines(photo, settings, descriptionLines)) {
        canvas.TextOut(x, y, line);
        y += canvas.TextHeight(line);
    }
    const int lineHeight = canvas.TextHeight(QString());
    for (const QString& line : descriptionLines) {
        canvas.TextOut(x, y, line);
        y += lineHeight;
    }
}

bool DrawTextAt(int photoIndex, const TPhotoTextSettings& settings, Bitmap& frame)
{
    // The header's count and the size of Photos are separate values, so the index has to lie
    // within both.
    if (photoIndex < 0 || photoIndex >= AlbumHeader.PhotoCount || photoIndex >= static_cast<int>(Photos.size()))
        return false;
    DrawTextAt(Photos[static_cast<std::size_t>(photoIndex)], settings, frame);
    return true;
}
