/*
 * Gathers karaoke drawing settings from the wizard's controls. VideoKaraokeAppearance first turns
 * the lyric font and the stroke controls into an unsung font and outline, then hands them to
 * KaraokeAppearance, which adds the sung colours and the row layout. A caller that has a font and
 * outline ready uses the latter directly.
 */
#include "enhanced/KaraokeAppearance.h"

#include "enhanced/AlbumInfoHeader.h"

#include <algorithm>

TKaraokeAppearance KaraokeAppearance(const TWizardSettings& s, const TKLOKFont& unsung, const TKLOKBorder& outline)
{
    TKaraokeAppearance k;
    k.Style.FontName.Set(unsung.Name.left(60));
    k.Style.FontHeight = unsung.Height;
    k.Style.TextColor = unsung.Color;
    k.Style.FontStyle = unsung.Style;
    k.Style.TextBorder = outline;
    k.Style.SungColor = s.ColorBox6;
    // The unsung outline is copied whole and only its colour replaced, so Enabled carries over
    // too.
    k.Style.SungBorder = outline;
    k.Style.SungBorder.Color = s.ColorBox7;
    k.GirlsColors[0] = s.ColorBox8;
    k.GirlsColors[1] = s.ColorBox9;
    k.ChorusColors[0] = s.ColorBox10;
    k.ChorusColors[1] = s.ColorBox11;
    k.Rows = s.SpinEdit20;
    k.Bottom = s.SpinEdit19;
    k.Spacing = s.SpinEdit21;
    k.Line1Indent = s.SpinEdit22;
    // A combo box with nothing selected has ItemIndex -1, which becomes 0, left.
    k.Line1Align = std::max(s.ComboBox19.ItemIndex, 0);
    k.Line2Indent = s.SpinEdit23;
    k.Line2Align = std::max(s.ComboBox20.ItemIndex, 0);
    return k;
}

std::uint8_t KaraokeStyleBits(const TDocumentFont& font)
{
    return static_cast<std::uint8_t>((font.Bold ? KLOKFontBold : 0) | (font.Italic ? KLOKFontItalic : 0) |
                                     (font.Underline ? KLOKFontUnderline : 0) |
                                     (font.StrikeOut ? KLOKFontStrikeOut : 0));
}

TKaraokeAppearance VideoKaraokeAppearance(const TWizardSettings& s, const TDocumentFont& lyricFont,
                                          int pixelsPerInch)
{
    const TKLOKFont font{DocumentFontName(lyricFont), FontHeightOfSize(lyricFont.Size, pixelsPerInch), lyricFont.Color,
                         KaraokeStyleBits(lyricFont)};
    TKLOKBorder outline{};
    outline.Enabled = s.CheckBox25;
    // The width is one byte: 300 is limited to 255, where the cast alone would give 44.
    outline.Width = static_cast<std::uint8_t>(std::clamp(s.SpinEdit12, 0, 255));
    outline.Color = s.ColorBox5;
    return KaraokeAppearance(s, font, outline);
}
