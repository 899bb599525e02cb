/*
 * Builds the album header from wizard settings, document data and measured media facts.
 * AlbumInfoInputsFromDocument and AlbumInfoMediaFromSettings collect the inputs first;
 * FillAlbumInfo then clears the record and has the helpers of the unnamed namespace write one
 * group of fields each. The helpers return early when a feature is off and rely on that clearing
 * to leave its fields zero. Changes wanted outside the record are only noted in TAlbumInfoEffects
 * during the fill. ApplyAlbumInfoPageChanges and StoreStereoDepths carry them out later, so they
 * need the effects of a finished fill.
 */
#include "enhanced/AlbumInfoHeader.h"

#include "album/ChosenPicture.h"
#include "album/Settings.h"
#include "enhanced/KaraokeAppearance.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using S = TWizardSettings;

std::uint8_t Flag(bool value)
{
    return value ? 1 : 0;
}

// Round(a × b / c) with halves away from zero, as the system's integer scaling does.
int MulDiv(int a, int b, int c)
{
    // A zero divisor gives -1, the same answer the Windows function of this name returns.
    if (c == 0)
        return -1;
    // The product is formed in double, so two large int factors do not overflow before the
    // division: 10 × 96 / 72 is 13.33 and gives 13.
    return static_cast<int>(std::llround(static_cast<double>(a) * b / c));
}

int Round(double value)
{
    // The result is narrowed to int, so callers must pass values whose rounded form fits one.
    return static_cast<int>(DelphiRound(value));
}

std::uint8_t StyleBits(bool bold, bool italic, bool underline, bool strikeOut)
{
    // One bit per style, so they combine by addition: bold with underline is 1 + 4 = 5.
    return static_cast<std::uint8_t>((bold ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0) | (strikeOut ? 8 : 0));
}

void FillDepths(const TStereoDepths& d, TAlbumInfoRcd& rcd, TAlbumInfoEffects& effects)
{
    // The order here must match DepthRegistryNames, because StoreStereoDepths pairs names and
    // percentages by index.
    const float values[5] = {d.Back, d.Photo, d.Sprinkle, d.Lrc, d.Scene};
    const float bases[5] = {StereoDepthBase.Back, StereoDepthBase.Photo, StereoDepthBase.Sprinkle,
                            StereoDepthBase.Lrc, StereoDepthBase.Scene};
    bool custom = false;
    for (int i = 0; i < 5; ++i) {
        // An exact float comparison is enough: an untouched depth starts from the same literal as
        // its base, and any other value counts as custom.
        custom = custom || values[i] != bases[i];
        // The percentage is relative to a signed, non-zero base, so a photo depth of -2.6 against
        // -1.3 gives 200, not a negative number. It is computed even when no depth is custom,
        // since the registry values are written from it.
        effects.DepthPercent[i] = Round(static_cast<double>(values[i]) / static_cast<double>(bases[i]) * 100.0);
    }
    rcd.CustomDepths = custom ? 1 : 0;
    // With every depth at its base the five depth fields keep the zeros of the cleared record.
    if (!custom)
        return;
    // Depths are stored as whole ten-thousandths: -0.5 becomes -5000 and 0.13 becomes 1300.
    rcd.BackDepth = Round(static_cast<double>(d.Back) * 10000.0);
    rcd.PhotoDepth = Round(static_cast<double>(d.Photo) * 10000.0);
    rcd.SprinkleDepth = Round(static_cast<double>(d.Sprinkle) * 10000.0);
    rcd.LyricDepth = Round(static_cast<double>(d.Lrc) * 10000.0);
    rcd.SceneDepth = Round(static_cast<double>(d.Scene) * 10000.0);
}

void FillScenes(const TAlbumInfoInputs& in, TAlbumInfoRcd& rcd)
{
    // The document holds fewer scene files than the header has room for, but a
    // count from anywhere is bounded by the table it indexes.
    const size_t files = std::min<size_t>(in.SceneFileSizes.size(), AlbumInfoSceneFileSlots);
    // The count is taken after clamping, so it agrees with the entries copied below; files beyond
    // the last slot are dropped.
    rcd.SceneFileCount = static_cast<std::int32_t>(files);
    std::copy_n(in.SceneFileSizes.begin(), files, rcd.SceneFileSizes);
    const size_t events = std::min<size_t>(in.SceneEvents.size(), AlbumInfoSceneEventSlots);
    rcd.SceneEventCount = static_cast<std::int32_t>(events);
    std::copy_n(in.SceneEvents.begin(), events, rcd.SceneEvents);
    // Copied whether or not the start animation ends up with a scene; StartAnimHasScene tells a
    // reader if it applies.
    rcd.StartScene = in.StartAddScene;
}

// Shared by both branches of FillLyrics, so the karaoke fields are filled in video mode and
// otherwise alike. In the two colour pairs, index 0 is the sung text and index 1 its outline.
void FillKaraoke(const TKaraokeAppearance& k, TAlbumInfoRcd& rcd)
{
    rcd.KaraokeFontName = k.Style.FontName;
    rcd.KaraokeFontHeight = k.Style.FontHeight;
    rcd.KaraokeColor = k.Style.TextColor;
    rcd.KaraokeStyle = k.Style.FontStyle;
    rcd.KaraokeOutline = Flag(k.Style.TextBorder.Enabled);
    rcd.KaraokeOutlineWidth = k.Style.TextBorder.Width;
    rcd.KaraokeOutlineColor = k.Style.TextBorder.Color;
    rcd.SungColor = k.Style.SungColor;
    rcd.SungOutlineColor = k.Style.SungBorder.Color;
    rcd.FemaleSungColor = k.GirlsColors[0];
    rcd.FemaleSungOutlineColor = k.GirlsColors[1];
    rcd.ChorusSungColor = k.ChorusColors[0];
    rcd.ChorusSungOutlineColor = k.ChorusColors[1];
    rcd.KaraokeRows = k.Rows;
    rcd.KaraokeMargin = k.Bottom;
    rcd.KaraokeLineSpacing = k.Spacing;
    rcd.KaraokeIndent1 = k.Line1Indent;
    rcd.KaraokeAlign1 = static_cast<std::uint8_t>(k.Line1Align);
    rcd.KaraokeIndent2 = k.Line2Indent;
    rcd.KaraokeAlign2 = static_cast<std::uint8_t>(k.Line2Align);
}

// Takes the lyric look from the video page's font or from the music page's controls, then derives
// the karaoke look from the same source so that the two groups of fields agree.
void FillLyrics(const S& s, const TAlbumInfoInputs& in, bool video, TAlbumInfoRcd& rcd)
{
    if (video) {
        const TDocumentFont& f = in.VideoLyricFont;
        const TKaraokeAppearance k = VideoKaraokeAppearance(s, f, in.ScreenPixelsPerInch);
        rcd.LyricFontName.Set(DocumentFontName(f));
        // This branch stores the height of the karaoke style, while the other one stores the font
        // size as it came in.
        rcd.LyricFontSize = k.Style.FontHeight;
        rcd.LyricColor = f.Color;
        rcd.LyricStyle = k.Style.FontStyle;
        // The outline comes from the page's controls because it is not taken from the document
        // font.
        rcd.LyricOutline = Flag(s.CheckBox25);
        rcd.LyricOutlineColor = s.ColorBox5;
        rcd.LyricOutlineWidth = static_cast<std::uint8_t>(s.SpinEdit12);
        FillKaraoke(k, rcd);
    } else {
        rcd.LyricFontName.Set(s.Cb10.Text);
        rcd.LyricFontSize = in.MusicFontSize;
        rcd.LyricColor = s.ColorBox2;
        // Must be set before the karaoke font is built below, which reuses these bits.
        rcd.LyricStyle = StyleBits(s.CheckBox2, s.CheckBox3, s.CheckBox4, s.CheckBox5);
        rcd.LyricOutline = Flag(s.CheckBox7);
        rcd.LyricOutlineColor = s.ColorBox3;
        rcd.LyricOutlineWidth = static_cast<std::uint8_t>(s.SpinEdit5);

        // The karaoke font takes a height rather than a size: 12 points at 96 pixels per inch
        // become -16.
        const TKLOKFont font{s.Cb10.Text, FontHeightOfSize(in.MusicFontSize, in.ScreenPixelsPerInch), s.ColorBox2,
                             rcd.LyricStyle};
        TKLOKBorder outline{};
        outline.Enabled = s.CheckBox7;
        outline.Width = static_cast<std::uint8_t>(s.SpinEdit5);
        outline.Color = s.ColorBox3;
        FillKaraoke(KaraokeAppearance(s, font, outline), rcd);
    }
}

void FillBackground(const S& s, const TAlbumInfoInputs& in, TAlbumInfoRcd& rcd)
{
    rcd.BackColor = s.CorBox4;
    const TColor colors[4] = {s.CorBox5, s.CorBox6, s.CorBox7, s.CorBox8};
    // The page's colours are rearranged into corner order here, so the record does not keep the
    // order of the colour boxes.
    GradientCorners(s.Cb4.ItemIndex, colors, rcd.GradientColor);

    const TMediaFacts& b = in.Background;
    rcd.BackPictureFile.Set(b.Path);
    // A picture that is not there cannot be shown: the album then falls back to
    // the gradient or the plain colour, as the page's preview does.
    const bool picture = s.Ck12 && b.Exists;
    // No selection (-1) counts as layout 0, which keeps BackgroundTypeOf within 3 to 5 for a
    // picture.
    const int layout = std::clamp(s.ComboBox1.ItemIndex, 0, 2);
    rcd.ShowBackPicture = Flag(picture);
    rcd.BackPictureLayout = static_cast<std::uint8_t>(layout);
    rcd.BackgroundType = static_cast<std::uint8_t>(BackgroundTypeOf(s.Ck11, s.Ck10, picture, layout));
    // Depends on the switch alone, not on the file: a missing picture still leaves the chosen
    // stage style in the header.
    rcd.StageStyle = s.Ck12 ? std::max(s.ComboBox26.ItemIndex, 0) : 0;
    if (!picture)
        return;
    int kind = b.Kind;
    if (in.VideoWrite && kind == MediaKindQzv)
        kind = MediaKindVideo;  // the renderer plays the converted video itself
    rcd.BackPictureKind = static_cast<std::uint8_t>(kind);
    // Tested against the adjusted kind, so for a video write a Qzv background also gets size 0.
    rcd.BackPictureSize = kind == MediaKindVideo ? 0 : b.Size;
    rcd.BackPictureDelay = b.Delay;
    rcd.BackPictureFrameH = b.FrameH;
    rcd.BackPictureFrameW = b.FrameW;
}

void FillStartAnimation(const S& s, const TAlbumInfoInputs& in, TAlbumInfoRcd& rcd)
{
    const TMediaFacts& a = in.StartAnim;
    // The switch alone is not enough; without the file the header says there is no animation, and
    // size, delay and frame fields stay zero.
    const bool shown = s.CK8 && a.Exists;
    rcd.ShowStartAnim = Flag(shown);
    rcd.StartAnimBackColor = s.CorBox3;
    rcd.StartAnimStretch = Flag(s.Ck9);
    rcd.StartAnimStretch2 = Flag(s.CheckBox36);
    // A picture under the kind its bytes are, whatever its name says.
    rcd.StartAnimExt.Set(FileKindExtension(a.Path));
    rcd.StartAnimFile.Set(a.Path);
    if (shown) {
        // A video is not stored: the player opens the file itself; for video
        // output the same holds for the system's own video format.
        const bool notStored = a.Kind == MediaKindVideo || (in.VideoWrite && a.Kind == MediaKindQzv);
        rcd.StartAnimSize = notStored ? 0 : a.Size;
        rcd.StartAnimDelay = a.Delay;
        rcd.StartAnimFrameH = a.FrameH;
        rcd.StartAnimFrameW = a.FrameW;
    }
    const TMediaFacts& scene = in.StartScene;
    // A scene needs a shown animation, a list entry after the first one and an existing file.
    // Index 0 and no selection (-1) both mean no scene.
    if (shown && s.ListBox1ItemIndex > 0 && scene.Exists) {
        rcd.StartAnimHasScene = 1;
        // Unlike StartAnimExt, this one follows the file name only.
        rcd.StartSceneExt.Set(LowerExtension(scene.Path));
        rcd.StartSceneSize = scene.Size;
    }
}

}  // namespace

TVideoWindowSize VideoWindowSize(int width, int height, bool antiAlias, bool renderInWindow, QSize screen)
{
    TVideoWindowSize r{width, height, false, false};
    // Only the width decides: 320 × 240 is doubled to 640 × 480, while 640 and wider stay as they
    // are.
    if (!antiAlias || width >= 640)
        return r;
    r.Supersampled = true;
    r.Width = width * 2;
    r.Height = height * 2;
    const int sw = screen.width(), sh = screen.height();
    // An empty screen size skips the fitting, which also keeps the ratios below from dividing by
    // zero.
    if (renderInWindow && sw > 0 && sh > 0 && (r.Width > sw || r.Height > sh)) {
        r.Reduced = true;
        const double wRatio = static_cast<double>(r.Width) / sw;
        const double hRatio = static_cast<double>(r.Height) / sh;
        // The larger ratio belongs to the tighter side. That side takes the screen's exact value
        // and the other is scaled by the same ratio: 1200 × 1000 on a 1024 × 768 screen has ratios
        // 1.17 and 1.30, so it becomes 922 × 768.
        if (wRatio >= hRatio) {
            r.Height = Round(r.Height / wRatio);
            r.Width = sw;
        } else {
            r.Width = Round(r.Width / hRatio);
            r.Height = sh;
        }
    }
    return r;
}

void GradientCorners(int kind, const TColor c[4], TColor corners[4])
{
    // Corners: bottom-left, bottom-right, top-right, top-left.
    const TColor c1 = c[0], c2 = c[1], c3 = c[2], c4 = c[3];
    // Results are collected in a local array and copied at the end, so the input and output arrays
    // may be the same.
    TColor r[4];
    switch (kind) {
    case 0:  // horizontal: colour 1 on the left, colour 2 on the right
        r[0] = c1, r[1] = c2, r[2] = c2, r[3] = c1;
        break;
    case 1:  // vertical: colour 1 at the top, colour 2 at the bottom
        r[0] = c2, r[1] = c2, r[2] = c1, r[3] = c1;
        break;
    case 2:  // one colour per corner
        // Colour 1 sits at the top left and the others follow clockwise.
        r[0] = c4, r[1] = c3, r[2] = c2, r[3] = c1;
        break;
    // Other kinds, including -1 for no selection, take the colours in the order given.
    default:
        r[0] = c1, r[1] = c2, r[2] = c3, r[3] = c4;
        break;
    }
    std::copy_n(r, 4, corners);
}

// A picture wins over the gradient, and drifting has no effect without a gradient. Layout 2 with a
// picture gives 5.
int BackgroundTypeOf(bool gradient, bool drifting, bool picture, int layout)
{
    if (picture)
        return 3 + layout;
    if (gradient)
        return drifting ? 2 : 1;
    return 0;
}

// The order of the tests settles which box counts when several are ticked.
std::int32_t StereoModeOf(const TWizardSettings& s)
{
    if (s.ChkBlue3D)
        return 0xFF0000;
    if (s.ChkGreen3D)
        return 0x00FF00;
    if (s.ChkYellow3D)
        return 0x0000FF;
    if (s.ChkLR3D)
        return 0xFF00FF;
    if (s.ChkTB3D)
        return 0xF0000F;
    return 0;
}

QString DocumentFontName(const TDocumentFont& font)
{
    return font.Name.isEmpty() ? QString::fromLatin1(WizardFontName) : font.Name;
}

int FontHeightOfSize(int size, int pixelsPerInch)
{
    // 10 points at 96 pixels per inch give -13. Zero and negative sizes pass through unchanged, so
    // a height of -16 is not converted twice.
    return size > 0 ? -MulDiv(size, pixelsPerInch, 72) : size;
}

QString LowerExtension(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot in a folder name does not count: in "C:\a.b\file" the dot is at 4 and the last
    // separator at 6, so the result is empty. With neither dot nor separator both are -1, which is
    // empty too.
    if (dot <= slash)
        return QString();
    return path.mid(dot).toLower();
}

void FillAlbumInfo(const TWizardSettings& s, const TAlbumInfoInputs& in, TAlbumInfoRcd& rcd,
                   TAlbumInfoEffects& effects)
{
    // Clears the padding along with the fields; those bytes go into the file as well, and the
    // helpers depend on the zeros.
    std::memset(&rcd, 0, sizeof rcd);
    // Drops whatever a previous fill reported, so a reused object cannot turn off switches by
    // mistake.
    effects = TAlbumInfoEffects{};
    // Video mode is read from the page's Tag here, while the media helpers look at in.VideoWrite;
    // the two are separate inputs.
    const bool video = s.Tag == 100;

    // Switches whose content is missing.
    const bool captionBlank = s.Edit1.trimmed().isEmpty();
    effects.UncheckCk1 = s.Ck1 && captionBlank;
    // Video mode turns the loading animation off even when its file exists.
    effects.UncheckCk7 = s.Ck7 && (!in.Loading.Exists || video);
    effects.UncheckCK8 = s.CK8 && !in.StartAnim.Exists;

    std::memcpy(rcd.Magic, AlbumInfoMagic, sizeof rcd.Magic);
    rcd.Version = AlbumInfoVersion;
    rcd.Caption.Set(s.Edit1);

    // Window and display area.
    int width = s.SpinEdit1, height = s.SpinEdit2;
    if (video) {
        // Video mode replaces the normal window size with the video page's size, which may come
        // back doubled or fitted to the screen.
        const TVideoWindowSize v = VideoWindowSize(s.SpinEdit9, s.SpinEdit10, s.CheckBox23, s.CheckBox24, in.Screen);
        width = v.Width;
        height = v.Height;
        if (v.Supersampled) {
            effects.Supersampled = true;
            effects.ResampleFrames = v.Reduced;
            effects.AlbumWidth = width;
            effects.AlbumHeight = height;
            // Replaces the blank-caption result above: here a ticked caption is turned off even
            // when it has text.
            effects.UncheckCk1 = s.Ck1;  // the frame sink draws the caption
            // The font grows with the frame: size 12 at a width of 320 rendered at 640 becomes 24.
            // After fitting to the screen the factor is smaller. The test for a positive width
            // avoids a division by zero.
            effects.OverlayFontSize =
                s.SpinEdit9 > 0 ? Round(static_cast<double>(in.OverlayFont.Size) * width / s.SpinEdit9)
                                : in.OverlayFont.Size;
        }
        effects.ClearMusicList = true;
    }
    rcd.WindowWidth = width;
    rcd.WindowHeight = height;
    // The display area is a percentage of the final window, so it must follow the video size
    // calculation: 800 at 90 percent is 720.
    rcd.ViewWidth = Round(static_cast<double>(width) * s.SpinEdit3 / 100.0);
    rcd.ViewHeight = Round(static_cast<double>(height) * s.SpinEdit3 / 100.0);
    rcd.RandomOrder = Flag(s.RadioButton2);
    rcd.FullScreen = Flag(s.Rb6 && !video);
    rcd.AllowFullScreen = Flag(s.Ck6);
    rcd.PhotoCount = in.PhotoCount;
    rcd.HideShowTogether = Flag(s.CheckBox30);
    rcd.NoThreadBuffer = Flag(s.CheckBox35);
    rcd.NoSplitEffects = Flag(s.CheckBox40);
    rcd.WindowMargin = s.SpinEdit24;

    // Loading animation.
    const bool loading = s.Ck7 && !effects.UncheckCk7;
    rcd.ShowLoading = Flag(loading);
    rcd.LoadingBackColor = s.CorBox2;
    if (loading) {
        rcd.LoadingSize = in.Loading.Size;
        rcd.LoadingKind = static_cast<std::uint8_t>(in.Loading.Kind);
        rcd.LoadingDelay = in.Loading.Delay;
        rcd.LoadingFrameH = in.Loading.FrameH;
        rcd.LoadingFrameW = in.Loading.FrameW;
    }

    rcd.StereoMode = StereoModeOf(s);
    FillDepths(in.Depths, rcd, effects);
    FillScenes(in, rcd);
    FillLyrics(s, in, video, rcd);
    // The password is left out when BitBtn55Tag is 1, the same value that marks the album as a
    // screen saver further down.
    rcd.HasPassword = (s.CheckBox28 && s.BitBtn55Tag != 1) ? 1 : 0;
    if (rcd.HasPassword)
        rcd.PasswordCode = in.PasswordCode;

    FillStartAnimation(s, in, rcd);
    FillBackground(s, in, rcd);

    // Caption: the custom position's fractions are never set by the wizard.
    rcd.CaptionPosition = static_cast<std::uint8_t>(s.CaptionPosition());
    // Has to come after the video block, which may still ask for the caption to be turned off.
    rcd.ShowCaption = Flag(s.Ck1 && !effects.UncheckCk1);

    // Zero in video mode, in keeping with the ClearMusicList request above.
    rcd.MusicCount = video ? 0 : in.MusicCount;
    rcd.RandomMusic = Flag(s.CheckBox6);

    // Photo texts.
    rcd.ShowPhotoName = Flag(s.Ck13);
    rcd.ShowPhotographer = Flag(s.Ck14);
    rcd.ShowShootingTime = Flag(s.Ck15);
    rcd.ShowDescription = Flag(s.Ck16);
    rcd.PlaySoundDescription = Flag(s.Ck17);
    rcd.TextBackground = Flag(s.CheckBox1);
    rcd.TextBackColor = s.ColorBox1;
    rcd.TextPosition = static_cast<std::uint8_t>(s.TextPosition());

    // Floating 3D objects.
    rcd.Show3DObjects = Flag(s.CheckBox8);
    rcd.Use3DFlat = Flag(s.CheckBox9);
    rcd.Use3DCube = Flag(s.CheckBox10);
    rcd.Use3DSphere = Flag(s.CheckBox11);
    rcd.Use3DCone = Flag(s.CheckBox12);
    rcd.Object3DCount = s.SpinEdit6;

    rcd.ExitAfterMusic = Flag(s.CheckBox14);
    rcd.CloseAfterPhotos = Flag(s.CheckBox13);
    rcd.IsScreenSaver = Flag(s.BitBtn55Tag == 1);
    rcd.AllowPhotoExport = Flag(s.CheckBox15);
    rcd.LayerCount = in.LayerCount;
    rcd.MaskCount = in.MaskCount;
    rcd.OverlayPosition = std::max(s.ComboBox2.ItemIndex, 0);
    rcd.HasPhotoTexts = 0;  // photo texts travel as layers
    rcd.PlayPhotoSounds = Flag(s.CheckBox18 && !video);

    // The text drawn into every photo.
    const TDocumentFont& o = in.OverlayFont;
    rcd.OverlayFontName.Set(DocumentFontName(o));
    // A supersampled frame needs the enlarged size, otherwise the text would shrink relative to
    // the photo: 24 points at 96 pixels per inch give -32.
    rcd.OverlayFontHeight =
        FontHeightOfSize(effects.Supersampled ? effects.OverlayFontSize : o.Size, in.ScreenPixelsPerInch);
    rcd.OverlayColor = o.Color;
    rcd.OverlayBold = Flag(o.Bold);
    rcd.OverlayItalic = Flag(o.Italic);
    rcd.OverlayUnderline = Flag(o.Underline);
    rcd.OverlayStrikeOut = Flag(o.StrikeOut);
    rcd.OverlayOutline = Flag(s.CheckBox17);
    rcd.OverlayOutlineColor = s.ColorBox4;
    rcd.OverlayOutlineWidth = s.SpinEdit7;
    rcd.EnlargeSmall = Flag(s.CheckBox19);
}

// Only turns switches off; one whose flag is unset keeps its state. The fill itself takes the
// settings as const, so a caller can wait for a successful write.
void ApplyAlbumInfoPageChanges(TWizardSettings& settings, const TAlbumInfoEffects& effects)
{
    if (effects.UncheckCk1)
        settings.SetChecked(&TWizardSettings::Ck1, false);
    if (effects.UncheckCk7)
        settings.SetChecked(&TWizardSettings::Ck7, false);
    if (effects.UncheckCK8)
        settings.SetChecked(&TWizardSettings::CK8, false);
}

// Needs the effects of a completed fill, because a fresh object holds zeros and would store 0
// percent for each depth.
void StoreStereoDepths(const TAlbumInfoEffects& effects)
{
    for (int i = 0; i < 5; ++i)
        WriteRegInt(QStringLiteral("Application"), QString::fromLatin1(DepthRegistryNames[i]),
                    effects.DepthPercent[i]);
}

TMediaFacts MeasureMediaFile(const QString& path)
{
    TMediaFacts facts;
    facts.Path = path;
    const QFileInfo info(path);
    // A folder does not count as existing, and an empty path is rejected outright.
    facts.Exists = !path.isEmpty() && info.isFile();
    if (facts.Exists) {
        facts.FullSize = info.size();
        // Keeps the low 32 bits, so 5,000,000,000 bytes would read as 705,032,704. FullSize
        // retains the true value, from which TooLarge detects this.
        facts.Size = static_cast<std::uint32_t>(facts.FullSize & 0xFFFFFFFF);
    }
    return facts;
}

// Sets only the inputs listed here. Screen data, VideoWrite, the music font size, the mask count
// and the password code keep what the caller put there.
void AlbumInfoInputsFromDocument(const TEnhancedDocument& document, int photoCount, TAlbumInfoInputs& in)
{
    in.PhotoCount = photoCount;
    in.Depths = TStereoDepths{document.Back3DValue, document.Photo3DValue, document.Sprinkle3DValue,
                              document.Lrc3DValue, document.Scene3DValue};
    in.OverlayFont = document.OverlayTextFont;
    in.VideoLyricFont = document.LyricFont;
    in.SceneEvents = document.SceneEvents;
    // Emptied first so that a second call does not append to the earlier sizes.
    in.SceneFileSizes.clear();
    // A missing scene file still adds an entry, of size 0, so positions stay in step with the
    // document's list.
    for (const QString& file : document.SceneFiles)
        in.SceneFileSizes.push_back(MeasureMediaFile(file).Size);
    in.StartAddScene = document.PTAddScene;
    in.LayerCount = document.SprinkleCount();
    // Rows whose file is gone are not counted.
    in.MusicCount = static_cast<int>(std::count_if(document.Lv2.begin(), document.Lv2.end(), [](const TMusicRow& row) {
        return QFileInfo(row.MusicFile()).isFile();
    }));
}

void AlbumInfoMediaFromSettings(const TWizardSettings& settings, const TActImageInfo& actImageInfo,
                                TAlbumInfoInputs& in)
{
    const auto measure = [&actImageInfo](const QString& path) {
        TMediaFacts facts = MeasureMediaFile(path);
        // The callback is optional, and calling an empty std::function would throw. Without it the
        // kind and frame layout keep their defaults.
        if (actImageInfo)
            actImageInfo(path, facts.Kind, facts.FrameW, facts.FrameH, facts.Delay);
        return facts;
    };
    in.Loading = measure(settings.Edit2);
    in.StartAnim = measure(settings.Edit3);
    in.Background = measure(settings.Edit4);
    // Measured without the callback, since the header uses only the presence, size and path of a
    // scene file.
    in.StartScene = MeasureMediaFile(settings.ListBox1Hint);
}
