#pragma once
// How karaoke lyrics look: the font, colour and outline of the words not yet
// sung, the sung colours of each voice and the layout of the rows. The album
// data file header and the video export's lyric overlay both take them from
// here, so a package and a video of the same pages show the same karaoke.
#include "enhanced/EnhancedDocument.h"
#include "enhanced/WizardSettings.h"
#include "media/KaraokeDrawing.h"

struct TKaraokeAppearance {
    // Font, unsung colour and outline; sung colour and outline of a single voice.
    TKLOKDrawStyle Style{};
    // Sung colour and sung outline colour of female and chorus lines.
    TColor GirlsColors[2] = {0, 0};
    TColor ChorusColors[2] = {0, 0};
    int Rows = 2;          // "Display rows:" 1 or 2
    int Bottom = 40;       // "Lyrics margins:" in pixels
    int Spacing = 6;       // "Line spacing:" in pixels
    int Line1Indent = -36;
    int Line1Align = 1;    // 0 left, 1 centre, 2 right
    int Line2Indent = 36;
    int Line2Align = 1;
};

// The karaoke page's sung colours and layout around the given unsung font and
// outline; the sung outline of every voice has the unsung one's width.
TKaraokeAppearance KaraokeAppearance(const TWizardSettings& s, const TKLOKFont& unsung, const TKLOKBorder& outline);

// The karaoke of a video: the lyrics font of the video page (a font without a
// name is the wizard's own) as a pixel height at pixelsPerInch, outlined as
// the video page's "Stroke lyrics, color:" says.
TKaraokeAppearance VideoKaraokeAppearance(const TWizardSettings& s, const TDocumentFont& lyricFont,
                                          int pixelsPerInch);

// The KLOKFont* style bits of a document font.
std::uint8_t KaraokeStyleBits(const TDocumentFont& font);
