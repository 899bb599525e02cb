/*
 * Works out what the wizard's previews show, apart from its widgets: settings, records and files
 * go in, and plans, rectangles, file names or changed layers come out. Photo texts run from
 * PhotoTextSettings through PhotoTextRecord into BuildPhotoTextLayers, whose layer numbers
 * RedrawPhotoTextLayers and PhotoTextPicture then rely on. A caption goes from CaptionTextRecord
 * through RestyleTextLayer, which renders first and refreshes the effects after. Scene texts and
 * pictures pass through SyncAddScene, which moves values from record to scene or back, slot by
 * slot. No state is kept here between calls.
 */
#include "enhanced/WizardPreviewRules.h"

#include "album/ChosenPicture.h"

#include "enhanced/AlbumInfoHeader.h"
#include "enhanced/EnhancedRecords.h"
#include "enhanced/MediaPreparation.h"
#include "enhanced/WizardSettings.h"
#include "gl/SceneFile.h"
#include "gl/SceneGL.h"
#include "gl/qzSlideClass.h"
#include "imaging/kdImageText.h"
#include "imaging/kdImageVcl.h"
#include "platform/Bitmap.h"
#include "platform/FontSizeText.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- Background page ---------------------------------------------------------

std::array<TColor, 4> GradientCorners(int kind, TColor c1, TColor c2, TColor c3, TColor c4)
{
    // Index 1 has no case of its own: it shares the default with every other value, -1 included.
    // Only kind 2 uses c3 and c4.
    switch (kind) {
    case 0: return {c1, c2, c2, c1};
    case 2: return {c4, c3, c2, c1};
    default: return {c2, c2, c1, c1};
    }
}

TPreviewBackground PlanPreviewBackground(const TWizardSettings& s, bool pictureExists)
{
    TPreviewBackground plan;
    plan.Color = s.CorBox4;
    // A picture wins over a gradient, but only if its file exists; otherwise the gradient settings
    // still get their turn. The list index 0 to 2 becomes type 3 to 5, and -1 counts as 0, so it
    // gives 3. With neither chosen, only the plain colour is set.
    if (pictureExists && s.Ck12) {
        plan.LoadPicture = true;
        plan.Type = std::clamp(s.ComboBox1.ItemIndex, 0, 2) + 3;
    } else if (s.Ck11) {
        plan.Corners = GradientCorners(s.Cb4.ItemIndex, s.CorBox5, s.CorBox6, s.CorBox7, s.CorBox8);
        plan.Type = s.Ck10 ? 2 : 1;
    }
    return plan;
}

// ---- Loading and background pictures -----------------------------------------

TPreviewMediaKind PreviewMediaKindOf(const QString& fileName)
{
    static const char* const videos[] = {".avi", ".mpg", ".mpeg", ".flv", ".vob", ".mov", ".wmv",
                                         ".asf", ".dat", ".3gp", ".mp4", ".qzv", ".f4v"};
    // A picture by what its bytes are, whatever its name says.
    const QString ext = FileKindExtension(fileName);
    // These two kinds are tested before PictureKindTaken, so a file it would also accept still
    // gets its own kind. The comparisons are exact and count on an extension in lower case with
    // its dot.
    if (ext == QLatin1String(".gif"))
        return TPreviewMediaKind::Gif;
    if (ext == QLatin1String(".bmpex"))
        return TPreviewMediaKind::BmpEx;
    if (PictureKindTaken(fileName))
        return TPreviewMediaKind::Picture;
    for (const char* v : videos)
        if (ext == QLatin1String(v))
            return TPreviewMediaKind::Video;
    return TPreviewMediaKind::None;
}

TSheetLayout SheetLayoutOf(const QString& fileName)
{
    int kind = -1, width = 0, height = 0, delay = 0;
    GetActImageInfo(fileName, kind, width, height, delay);
    TSheetLayout layout;
    // Positive sizes are the only sign of a sheet; without them the layout keeps its defaults. A
    // delay of 0 or less becomes 200.
    if (width > 0 && height > 0) {
        layout.Sheet = true;
        layout.FrameWidth = width;
        layout.FrameHeight = height;
        layout.Delay = delay > 0 ? delay : 200;
    }
    return layout;
}

// The file holds three 32-bit numbers (frame width, frame height, frame count), then one 16-bit
// delay per frame, then a whole BMP with the frames in a grid. Each part is checked before the
// next one is read.
bool ReadBmpExFile(const QString& fileName, Bitmap& sheet, int& frameWidth, int& frameHeight,
                   std::vector<std::uint16_t>& delays)
{
    constexpr qint64 headerSize = 12;
    constexpr int maxFrames = 1001;
    constexpr int maxSide = 16384;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() < headerSize)
        return false;
    const QByteArray bytes = file.readAll();
    std::int32_t head[3];
    std::memcpy(head, bytes.constData(), sizeof head);
    const std::int32_t w = head[0], h = head[1], n = head[2];
    // The count sizes the delay table and the sides are divisors further down, so both are limited
    // before they are used.
    if (w < 1 || h < 1 || w > maxSide || h > maxSide || n < 1 || n > maxFrames)
        return false;
    // With 10 frames the delays take 20 bytes and the BMP starts at byte 32. A file that ends at
    // or before that point has no picture.
    const qint64 picturesAt = headerSize + 2 * qint64(n);
    if (bytes.size() <= picturesAt)
        return false;
    std::vector<std::uint16_t> stored(static_cast<size_t>(n));
    std::memcpy(stored.data(), bytes.constData() + headerSize, stored.size() * 2);
    const QImage image = QImage::fromData(bytes.mid(picturesAt), "BMP");
    if (image.isNull() || image.width() < w || image.height() < h)
        return false;
    // Only whole cells count: a 350 x 200 sheet with 100 x 100 frames has 3 x 2 = 6 cells, and the
    // strip of 50 at the right is ignored. A count of 7 would be refused. Spare cells are allowed.
    const qint64 cells = qint64(image.width() / w) * (image.height() / h);
    if (cells < n)
        return false;
    Bitmap picture = Bitmap::FromQImage(image, image.hasAlphaChannel() ? PixelFormat::pf32bit : PixelFormat::pf24bit);
    if (picture.IsEmpty())
        return false;
    // The caller's variables are written only from here on, so a refused file leaves the former
    // animation untouched.
    sheet = std::move(picture);
    frameWidth = w;
    frameHeight = h;
    delays = std::move(stored);
    return true;
}

QString MalformedAnimationText(const QString& fileName)
{
    return QStringLiteral("File: ") + fileName + QStringLiteral(" Malformed! Loading animation failed!");
}

QString OpenBackgroundFailedText(const QString& fileName)
{
    return QStringLiteral("Open the file ") + fileName + QStringLiteral("  failed! Reset the background image.");
}

bool IsSoftwareRenderer(const QString& rendererName)
{
    // Matched as parts of the name, since OpenGL drivers often add version details after it.
    static const char* const names[] = {"llvmpipe", "softpipe", "swrast", "GDI Generic", "Mesa Windows GDI Driver"};
    for (const char* n : names)
        if (rendererName.contains(QLatin1String(n), Qt::CaseInsensitive))
            return true;
    return false;
}

// ---- Window size page ----------------------------------------------------------

QRect DisplayAreaRect(int width, int height, int percent)
{
    // An 800 x 600 screen at 90 percent gives 720 x 540 at (40, 30). Above 100 percent the corner
    // turns negative and the area stays centred: 110 percent gives 880 x 660 at (-40, -30).
    const int w = static_cast<int>(DelphiRound(percent * double(width) / 100));
    const int h = static_cast<int>(DelphiRound(percent * double(height) / 100));
    return {(width - w) / 2, (height - h) / 2, w, h};
}

// ---- Photo text page ---------------------------------------------------------

QPoint PhotoTextPlacement(int position, int W, int H, int w, int h)
{
    // Positions 1 to 8 go round the edge from the top left corner, down the left side, along the
    // bottom, up the right side and back to the top centre. 0 and any other value mean the middle.
    // A text wider than the picture gets a negative place: 700 in 640 gives a centreX of -30.
    const int m = PhotoTextMargin;
    const int centreX = (W - w) / 2, centreY = (H - h) / 2;
    const int right = W - w - m, bottom = H - h - m;
    switch (position) {
    case 1: return {m, m};
    case 2: return {m, centreY};
    case 3: return {m, bottom};
    case 4: return {centreX, bottom};
    case 5: return {right, bottom};
    case 6: return {right, centreY};
    case 7: return {right, m};
    case 8: return {centreX, m};
    default: return {centreX, centreY};
    }
}

QSize PreviewFitSize(int W, int H, int clientWidth, int clientHeight)
{
    // Keeps the divisions below from meeting a zero. The empty return is a default QSize, which is
    // -1 x -1 and so not valid.
    if (W < 1 || H < 1 || clientWidth < 1 || clientHeight < 1)
        return {};
    // The side with the larger ratio fills the client area and the other follows: 800 x 600 in 400
    // x 400 has ratios 2 and 1.5, giving 400 x 300. A small picture is enlarged the same way, 100
    // x 50 to 400 x 200.
    const double byWidth = double(W) / clientWidth;
    const double byHeight = double(H) / clientHeight;
    if (byWidth >= byHeight)
        return {clientWidth, static_cast<int>(DelphiRound(H / byWidth))};
    return {static_cast<int>(DelphiRound(W / byHeight)), clientHeight};
}

std::array<TPhotoTextSetting, PhotoTextLayerCount> PhotoTextSettings(const TWizardSettings& s,
                                                                     const TEnhancedDocument& doc)
{
    const auto one = [](bool on, const TDocumentFont& font, const TComboState& position, bool stroke, int width,
                        TColor strokeColor) {
        TPhotoTextSetting t;
        t.Visible = on;
        t.Font = font;
        // A list with nothing chosen has index -1; as 0 it means the middle in PhotoTextPlacement.
        t.Position = std::max(0, position.ItemIndex);
        t.Stroke = stroke;
        t.StrokeWidth = width;
        t.StrokeColor = strokeColor;
        return t;
    };
    // The order fixes the layer numbers: entry k - 1 belongs to layer k, and PhotoTextPlaceholder
    // names the layers in the same order.
    std::array<TPhotoTextSetting, PhotoTextLayerCount> texts = {
        one(s.Ck13, doc.PhotoTitFont, s.ComboBox12, s.CheckBox32, s.SpinEdit15, s.Label105Tag),
        one(s.Ck14, doc.PhotoPszFont, s.ComboBox13, s.CheckBox31, s.SpinEdit14, s.Label106Tag),
        one(s.Ck15, doc.PhotoTimeFont, s.ComboBox15, s.CheckBox33, s.SpinEdit16, s.Label112Tag),
        one(s.Ck16, doc.PhotoMemoFont, s.ComboBox17, s.CheckBox34, s.SpinEdit17, s.Label118Tag)};
    // Only the name layer can take this font. Its presence makes PhotoTextRecord pass over the
    // document font.
    if (s.PhotoNameSingleText)
        texts[0].SingleTextFont = SingleTextFont(s);
    return texts;
}

TDocumentFont SingleTextFont(const TWizardSettings& s)
{
    // The values are matched by position, so the four switches must stay in the order bold,
    // italic, underline, strike-out.
    return TDocumentFont{s.Cb7.Text, GetFontSizeEx(s.Cb8.Text), s.CorBox9, s.Ck18, s.Ck19, s.Ck20, s.CK21};
}

QString PhotoTextPlaceholder(int layer)
{
    static const char* const texts[] = {"Name", "Photographer", "Shooting time", "Description"};
    // Layers count from 1 because layer 0 is the background; a number outside the range gives a
    // null string.
    return layer >= 1 && layer <= PhotoTextLayerCount ? QString::fromLatin1(texts[layer - 1]) : QString();
}

TTextLayerRcd PhotoTextRecord(const QString& text, const TPhotoTextSetting& setting)
{
    // This branch keeps the Layout 0 and Smooth 3 of CaptionTextRecord, whatever the position and
    // size. An empty font name falls back to WizardFontName in both branches.
    if (const std::optional<TDocumentFont>& single = setting.SingleTextFont)
        return CaptionTextRecord(text, single->Name.isEmpty() ? QString::fromLatin1(WizardFontName) : single->Name,
                                 single->Color, single->Size, single->Bold, single->Italic, single->Underline,
                                 single->StrikeOut);
    const TDocumentFont& font = setting.Font;
    TTextLayerRcd info =
        CaptionTextRecord(text, font.Name.isEmpty() ? QString::fromLatin1(WizardFontName) : font.Name, font.Color,
                          font.Size, font.Bold, font.Italic, font.Underline, font.StrikeOut);
    // Positions 2 and 6 are the middles of the left and right sides. A text of size 10 at position
    // 2 gets Layout 6 and Smooth 0; the same text of size 11 at position 1 gets 0 and 3.
    info.Layout = setting.Position == 2 || setting.Position == 6 ? 6 : 0;
    info.Smooth = font.Size < 11 ? 0 : 3;
    return info;
}

QSize PhotoTextDocumentSize(const TWizardSettings& s, QSize screen)
{
    return s.Rb6 ? screen : QSize(s.SpinEdit1, s.SpinEdit2);
}

namespace {

// Places layer k by its setting, gives or takes its outline and shows or
// hides it.
void FinishPhotoTextLayer(TkdImageVcl& image, int k, const TPhotoTextSetting& setting)
{
    TkdLayer& layer = image.Layers[static_cast<size_t>(k)];
    // The place depends on the size of the rendered text, so the layer has to be rendered before
    // this is called. A layer without a bitmap stays where it is.
    if (layer.Bitmap) {
        const QPoint at = PhotoTextPlacement(setting.Position, image.ImageWidth, image.ImageHeight,
                                             layer.Bitmap->Width(), layer.Bitmap->Height());
        layer.Left = at.x();
        layer.Top = at.y();
    }
    if (setting.Stroke) {
        image.MakeStroke(k, 0, 100, 0, setting.StrokeWidth, setting.StrokeColor);
    } else {
        // Both the switch and the outline picture made earlier have to go.
        layer.StyleOn[StyleStroke] = false;
        layer.StrokeBmp.reset();
    }
    layer.Visible = setting.Visible;
}

} // namespace

// Starts the image afresh: layer 0 is an empty 32-bit picture of the document's size and layers 1
// to PhotoTextLayerCount carry the placeholders. On false after the Clear the image may be partly
// built, so its former content is gone.
bool BuildPhotoTextLayers(TkdImageVcl& image, int W, int H,
                          const std::array<TPhotoTextSetting, PhotoTextLayerCount>& settings)
{
    if (W < 1 || H < 1)
        return false;
    image.Clear();
    const Bitmap blank = Bitmap::Filled(W, H, PixelFormat::pf32bit, 0);
    if (blank.IsEmpty() || !image.LoadFromBitmap(blank))
        return false;
    for (int k = 1; k <= PhotoTextLayerCount; ++k) {
        const TPhotoTextSetting& setting = settings[static_cast<size_t>(k - 1)];
        if (!image.AddTextLayer(PhotoTextMargin, PhotoTextMargin, PhotoTextRecord(PhotoTextPlaceholder(k), setting)))
            return false;
        // Needed once only, so it is done in the first pass, when the first text layer exists.
        // Layer 0 is hidden but stays in the list and keeps the text layers' numbers starting at
        // 1.
        if (k == 1) {
            image.DrawTransparentGrid();
            image.Layers[0].Visible = false;
        }
        FinishPhotoTextLayer(image, k, setting);
    }
    return image.ReDraw();
}

bool RedrawPhotoTextLayers(TkdImageVcl& image, const std::array<TPhotoTextSetting, PhotoTextLayerCount>& settings)
{
    // The background and all text layers must be there, as BuildPhotoTextLayers leaves them; the
    // loops below index them without another check.
    if (image.LayersCount <= PhotoTextLayerCount)
        return false;
    // This corner lasts only for a layer that has no bitmap after rendering; FinishPhotoTextLayer
    // moves the others to their set places.
    for (int k = 1; k <= PhotoTextLayerCount; ++k) {
        image.Layers[static_cast<size_t>(k)].Left = PhotoTextMargin;
        image.Layers[static_cast<size_t>(k)].Top = PhotoTextMargin;
    }
    for (int k = 1; k <= PhotoTextLayerCount; ++k) {
        const TPhotoTextSetting& setting = settings[static_cast<size_t>(k - 1)];
        TkdLayer& layer = image.Layers[static_cast<size_t>(k)];
        // PhotoTextRecord builds a whole new record, so the present text is taken out first and
        // put into it. Otherwise a changed text would be lost with each change of font.
        const QString text = TextOfRecord(layer.TextInfo);
        layer.TextInfo = PhotoTextRecord(text, setting);
        image.RenderTextLayer(k);
        FinishPhotoTextLayer(image, k, setting);
    }
    return image.ReDraw();
}

bool PhotoTextPicture(TkdImageVcl& image, int k, const QString& text, const TPhotoTextSetting& setting,
                      Bitmap& picture)
{
    if (k < 1 || k >= image.LayersCount || k > PhotoTextLayerCount)
        return false;
    TkdLayer& layer = image.Layers[static_cast<size_t>(k)];
    // Only the text of the layer's record is replaced. Its font, size and layout stay those of the
    // last build or redraw, so the layers must be up to date with the settings before pictures are
    // made. The new text remains in the layer afterwards.
    SetRecordText(layer.TextInfo, text);
    if (!image.RenderTextLayer(k))
        return false;
    Bitmap out;
    // An outlined text is drawn from the layer's alpha picture with the text and stroke colours.
    // The width is held to 1 to 6, so 0 gives 1 and 9 gives 6, which also keeps it in range for
    // the byte. Without an outline or an alpha picture the layer's own 32-bit picture is taken.
    if (setting.Stroke && layer.Alpha && !layer.Alpha->IsEmpty()) {
        out = *layer.Alpha;
        CreateFrameText(out, setting.Font.Color, static_cast<std::uint8_t>(std::clamp(setting.StrokeWidth, 1, 6)),
                        setting.StrokeColor);
        if (out.Format() != PixelFormat::pf32bit)
            return false;
    } else if (!image.GetLayerBitmap32(k, 0, out) || out.IsEmpty()) {
        return false;
    }
    // Reached only on success, so a failed call leaves the caller's picture as it was.
    picture = std::move(out);
    return true;
}

// ---- Caption page --------------------------------------------------------------

QString ImageEditorFolder()
{
    Registry registry(RegRoot::HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(QStringLiteral("\\Software\\Quorvel图像处理系统\\Path")))
        return QString();
    const QString program = registry.ReadString(QStringLiteral("AppEXE"));
    if (program.isEmpty())
        return QString();
    // The registry value names the program itself; callers add folder names directly, so the
    // result must end in a slash. An empty result makes TextEffectItems skip the editor's styles.
    return QFileInfo(QDir::fromNativeSeparators(program)).absolutePath() + QLatin1Char('/');
}

QStringList TextEffectItems(const QString& programFolder, const QString& editorFolder)
{
    // The four texts are matched by position: first entry, last entry, effects folder and the
    // pattern for the editor's folder.
    return TextEffectItems(programFolder, editorFolder,
                           {QStringLiteral("Do not add any text effects"),
                            QStringLiteral("Loading effects from other \"Quorvel layer style\" file ..."),
                            QStringLiteral("Text effects/"), QStringLiteral("*Text*.style")});
}

QStringList TextEffectItems(const QString& programFolder, const QString& editorFolder, const TTextEffectList& list)
{
    // The entry for no effect must stay first and the one for another file last, because
    // TextEffectStyleFile tells them by index 0 and count - 1. The names between are in the order
    // the folder gives them.
    QStringList items{list.NoneItem};
    const auto add = [&items](const QString& folder, const QString& pattern) {
        QDir dir(folder);
        // Only the last ending is cut off: "Gold.v2.style" is listed as "Gold.v2", and
        // TextEffectStyleFile gets back to the file by adding ".style".
        for (const QFileInfo& f : dir.entryInfoList({pattern}, QDir::Files, QDir::Unsorted))
            items << f.completeBaseName();
    };
    add(programFolder + list.EffectsFolder, QStringLiteral("*.style"));
    if (!editorFolder.isEmpty())
        add(editorFolder + QStringLiteral("LayerStyle"), list.EditorPattern);
    items << list.OtherItem;
    return items;
}

QString TextEffectStyleFile(int index, int count, const QString& text, const QString& hint,
                            const QString& programFolder, const QString& editorFolder, const QString& effectsFolder)
{
    const auto existing = [](const QString& file) { return !file.isEmpty() && QFileInfo(file).isFile() ? file : QString(); };
    // Covers the first entry and an index of -1. Each way out returns an empty string when its
    // file does not exist, and RestyleTextLayer then loads no style.
    if (index <= 0)
        return existing(programFolder + QStringLiteral("null.style"));
    // The last entry stands for a file of the user's choice, whose full path comes in hint, not in
    // text.
    if (index == count - 1)
        return existing(hint);
    // The program's own folder is asked first, so a name found in both folders means the program's
    // style.
    const QString own = existing(programFolder + effectsFolder + text + QStringLiteral(".style"));
    if (!own.isEmpty())
        return own;
    return existing(editorFolder + QStringLiteral("LayerStyle/") + text + QStringLiteral(".style"));
}

TTextLayerRcd CaptionTextRecord(const QString& text, const QString& fontName, TColor color, int size, bool bold,
                                bool italic, bool underline, bool strikeOut)
{
    // Starting from zeros gives the fields not set below a fixed value. PhotoTextRecord changes
    // Layout and Smooth afterwards.
    TTextLayerRcd info{};
    SetRecordText(info, text);
    info.FontName.Set(fontName.left(100));
    info.Color = color;
    info.Size = size;
    info.Bold = bold;
    info.Italic = italic;
    info.Underline = underline;
    info.StrikeOut = strikeOut;
    info.Spacing = 0;
    info.Layout = 0;
    info.Smooth = 3;
    info.ArcReverse = 0;
    return info;
}

bool RenderCaptionLayer(TkdImageVcl& image, const TTextLayerRcd& info, const QString& styleFile, int viewWidth,
                        int viewHeight)
{
    constexpr int layer = 1;
    // The centring has to follow the restyling, since only then is the new bitmap's size known: a
    // text 200 wide in a view of 600 stands at 200. RestyleTextLayer does not call ReDraw, so the
    // closing call is needed to put the layers together.
    if (!RestyleTextLayer(image, layer, info, styleFile))
        return false;
    TkdLayer& text = image.Layers[layer];
    if (text.Bitmap) {
        text.Left = (viewWidth - text.Bitmap->Width()) / 2;
        text.Top = (viewHeight - text.Bitmap->Height()) / 2;
    }
    return image.ReDraw();
}

bool CaptionFitsView(const TkdImageVcl& image, int viewWidth, int viewHeight)
{
    constexpr int layer = 1;
    // Without a rendered text there is nothing that could stick out, so this counts as fitting.
    if (image.LayersCount <= layer || !image.Layers[layer].Bitmap)
        return true;
    const Bitmap& text = *image.Layers[layer].Bitmap;
    return text.Width() <= viewWidth && text.Height() <= viewHeight;
}

bool RestyleTextLayer(TkdImageVcl& image, int layer, const TTextLayerRcd& info, const QString& styleFile)
{
    // Refuses blank text, the background layer 0 and numbers past the last layer before anything
    // is changed.
    if (TextOfRecord(info).trimmed().isEmpty() || layer < 1 || layer >= image.LayersCount)
        return false;
    TkdLayer& text = image.Layers[static_cast<std::size_t>(layer)];
    // Kept so that a failed rendering can put the former record back; the record then still
    // describes the text the layer had.
    const TTextLayerRcd before = text.TextInfo;
    text.TextInfo = info;
    if (!image.RenderTextLayer(layer)) {
        text.TextInfo = before;
        return false;
    }
    // The style comes before the switches are read, because the file may change which effects are
    // on. With no style file the layer keeps its present effects.
    if (!styleFile.isEmpty())
        image.LoadLayerStyle(layer, styleFile);
    const int current = layer;
    // Each effect that is switched on is worked out again for the newly rendered text, whether it
    // came from the style file or was there before.
    const auto& on = image.Layers[current].StyleOn;
    if (on[StyleDropShadow])
        image.RefreshDropShadow(current);
    if (on[StyleInnerShadow])
        image.RefreshInnerShadow(current);
    if (on[StyleInnerGlow])
        image.RefreshInnerGlow(current);
    if (on[StyleOuterGlow])
        image.RefreshOuterGlow(current);
    if (on[StyleBevel])
        image.RefreshBevel(current);
    if (on[StyleStroke])
        image.RefreshStroke(current);
    if (on[StyleGradientOverlay])
        image.RefreshGradientOverlay(current);
    if (on[StyleStrokeGradient])
        image.RefreshStrokeGradient(current);
    return true;
}

// ---- Start and end animation pages ---------------------------------------------

QStringList AdditionalSceneNames(const QString& folder)
{
    QStringList names;
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.addscene")}, QDir::Files, QDir::Unsorted))
        names << f.completeBaseName();
    return names;
}

QString AdditionalSceneFile(const QString& addSceneFile)
{
    const QFileInfo info(addSceneFile);
    if (!info.isFile())
        return QString();
    const IniFile ini(addSceneFile);
    const QString value = ini.ReadString(QStringLiteral("Info"), QStringLiteral("File"), QString());
    // A value of three characters or fewer counts as no entry.
    if (value.size() <= 3)
        return QString();
    // Paths stored in files may use either separator.
    const QString path = QString(value).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The drive letter has its own test because Qt takes "C:/x" as absolute only on Windows.
    // Whether the file exists is left to the caller.
    if ((path.size() > 1 && path[1] == QLatin1Char(':')) || QDir::isAbsolutePath(path))
        return path;
    // A relative path starts from the folder of the .addscene file: "Scenes\one.dat" in
    // D:/Add/a.addscene becomes D:/Add/Scenes/one.dat.
    return info.absolutePath() + QLatin1Char('/') + path;
}

QString BuiltInSceneVideo(const QString& sceneName, const QString& programFolder)
{
    if (sceneName == QLatin1String("3D Text 1") || sceneName == QLatin1String("Cubes and text") ||
        sceneName == QLatin1String("Photos and text"))
        return programFolder + QStringLiteral("Background/Dynamic/Video004.avi");
    if (sceneName == QLatin1String("3D Text 2"))
        return programFolder + QStringLiteral("Background/Dynamic/Video005.avi");
    return QString();
}

namespace {

std::uint8_t FontStyleBits(const TSceneFont& font)
{
    // Bold and underline together give 1 + 4 = 5. SyncAddScene takes the bits apart again with the
    // same values, so both places must change together.
    return static_cast<std::uint8_t>((font.Bold ? 1 : 0) | (font.Italic ? 2 : 0) | (font.Underline ? 4 : 0) |
                                     (font.StrikeOut ? 8 : 0));
}

TColor GlToColor(const TGLColor& c)
{
    // Clamped first, as scene colours may lie outside 0 to 1: 1.2 gives 255 and 0.5 gives 128. The
    // fourth component is dropped.
    const auto channel = [](float v) { return static_cast<int>(DelphiRound(std::clamp(v, 0.0f, 1.0f) * 255.0)); };
    return RgbColor(channel(c[0]), channel(c[1]), channel(c[2]));
}

} // namespace

// Slots are numbered in the order the scene's objects are met, not by object index. For each text
// slot the record's TextSet gives the direction: set, the record's values go into the object; not
// set, the object's values fill the record.
TAddSceneOffer SyncAddScene(Tqz3DObjectList& scene, TAddSceneRcd& record)
{
    TAddSceneOffer offer;
    for (int i = 0; i < scene.Count(); ++i) {
        Tqz3DObject* object = scene.GetObject(i);
        if (!object)
            continue;
        // A slot's texture number is the kind of its picture, as the scene
        // player reads it; the player puts the GL texture it makes in the
        // texture id.
        const int texture = object->Texture.SourceKind;
        // With SourcePhotoFirst + 3 as texture number an unset slot gets PhotoID 3, while a set
        // one keeps the user's choice. The name is renewed in either case. An object can take a
        // picture slot and a text slot at once.
        if (object->Textured && texture >= SourcePhotoFirst && texture <= SourcePhotoLast && offer.Pictures < AddScenePictureSlots) {
            const size_t p = static_cast<size_t>(offer.Pictures);
            if (!record._3DPhotoSet[p])
                record.PhotoID[p] = texture - SourcePhotoFirst;
            record.PhotoName[p].Set(object->Name.left(16));
            ++offer.Pictures;
        }
        if (!object->IsText)
            continue;
        const size_t t = static_cast<size_t>(offer.Texts);
        TMaterial& m = object->Material;
        if (record.TextSet[t]) {
            object->SetText(record.Text[t].Get());
            object->Font.Name = record.FontName[t].Get();
            const std::uint8_t style = record.FontStyle[t];
            object->Font.Bold = style & 1;
            object->Font.Italic = style & 2;
            object->Font.Underline = style & 4;
            object->Font.StrikeOut = style & 8;
            object->Font.Charset = record.FontCharSet[t];
            const TColor c = record.FontColor[t];
            // A copy, so the comparisons below still see the old colour. Parts equal to the old
            // ambient colour follow the new one and the others stay: with ambient and diffuse red
            // and specular white, a change to blue leaves specular white. Each part keeps its own
            // fourth component.
            const TGLColor first = m.Ambient;
            const auto recolour = [&](TGLColor& colour) {
                colour = {ColorRed(c) / 255.0f, ColorGreen(c) / 255.0f, ColorBlue(c) / 255.0f, colour[3]};
            };
            for (TGLColor* other : {&m.Emission, &m.Specular, &m.Diffuse})
                if (*other == first)
                    recolour(*other);
            recolour(m.Ambient);
            object->SetTextExtrusion(record.TextDepth[t]);
        } else {
            record.Text[t].Set(object->Text.left(64));
            record.FontName[t].Set(object->Font.Name.left(64));
            record.FontStyle[t] = FontStyleBits(object->Font);
            record.FontCharSet[t] = object->Font.Charset;
            record.FontColor[t] = GlToColor(m.Ambient);
            record.TextDepth[t] = object->Extrusion;
        }
        record.TextName[t].Set(object->Name.left(16));
        // Ends the walk when the last text slot is filled, which keeps t within the record's
        // arrays. Picture objects after that one get no slot.
        if (++offer.Texts == AddSceneTextLines)
            break;
    }
    record._3DSetCnt = offer.Texts;
    record._3DPhotoSetCnt = offer.Pictures;
    return offer;
}

TAddSceneOffer SyncSceneLines(Tqz3DObjectList& scene, std::array<TSceneTextLine, 8>& texts,
                              std::array<std::int32_t, 16>& photoIDs, const std::array<std::uint8_t, 16>& photoSet,
                              std::array<QString, 16>* photoNames)
{
    // The lines and picture choices are packed into a record so that SyncAddScene can do the work,
    // then unpacked again.
    TAddSceneRcd rcd{};
    for (std::size_t t = 0; t < texts.size(); ++t) {
        const TSceneTextLine& line = texts[t];
        rcd.FontName[t].Set(line.FontName);
        rcd.FontStyle[t] = line.Style;
        rcd.FontCharSet[t] = line.Charset;
        rcd.FontColor[t] = line.Color;
        rcd.Text[t].Set(line.Text);
        rcd.TextSet[t] = line.ReSet;
        rcd.TextDepth[t] = line.Depth;
    }
    for (std::size_t p = 0; p < photoIDs.size(); ++p) {
        rcd.PhotoID[p] = photoIDs[p];
        rcd._3DPhotoSet[p] = photoSet[p];
    }
    const TAddSceneOffer offer = SyncAddScene(scene, rcd);
    for (std::size_t t = 0; t < texts.size(); ++t) {
        TSceneTextLine& line = texts[t];
        // Lines past the scene's number of texts lose their name, which shows they have no object.
        line.Name = t < static_cast<std::size_t>(offer.Texts) ? rcd.TextName[t].Get() : QString();
        // A line set by the user keeps its own values. The others take the scene's, or get their
        // own back when the scene has fewer texts.
        if (line.ReSet)
            continue;
        line.FontName = rcd.FontName[t].Get();
        line.Style = rcd.FontStyle[t];
        line.Charset = rcd.FontCharSet[t];
        line.Color = rcd.FontColor[t];
        line.Text = rcd.Text[t].Get();
        line.Depth = rcd.TextDepth[t];
    }
    for (std::size_t p = 0; p < photoIDs.size(); ++p) {
        photoIDs[p] = rcd.PhotoID[p];
        if (photoNames)
            (*photoNames)[p] = p < static_cast<std::size_t>(offer.Pictures) ? rcd.PhotoName[p].Get() : QString();
    }
    return offer;
}

void ApplySceneLayerTexts(Tqz3DObjectList& scene, const TSprinkleRcd& layer)
{
    // Works on local copies, so the layer stays as it is and what is read back from the scene is
    // dropped. The lasting effect is on the scene: lines marked as set write their text, font,
    // colour and depth into it.
    std::array<TSceneTextLine, 8> texts = SceneTextLinesOf(layer);
    std::array<std::int32_t, 16> photoIDs{};
    std::array<std::uint8_t, 16> photoSet{};
    std::copy(std::begin(layer._3DPhotoID), std::end(layer._3DPhotoID), photoIDs.begin());
    std::copy(std::begin(layer._3DPhotoSet), std::end(layer._3DPhotoSet), photoSet.begin());
    SyncSceneLines(scene, texts, photoIDs, photoSet);
}

namespace {

// A scene layer's place: x and y in thousandths of a scene unit, as the
// engine takes them, and the depth.
struct TScenePlace {
    int X = 0;
    int Y = 0;
    float Z = 0;
};

// Thousandths of a scene unit. A damaged file may hold anything: a value
// that is not a number stands at 0, one too large at the end of the range.
int SceneThousandths(float value)
{
    // Infinity is also turned into 0 here; only finite values reach the clamp.
    if (!std::isfinite(value))
        return 0;
    constexpr long double limit = 2000000000.0L;
    // The product is formed in long double and clamped before the cast, so it cannot leave the
    // range of int: 1.25 gives 1250 and 1e30 gives 2000000000.
    return static_cast<int>(DelphiRound(std::clamp(static_cast<long double>(value) * 1000, -limit, limit)));
}

TScenePlace ScenePlaceOf(const Tqz3DObjectList& scene, const TSprinkleRcd& layer)
{
    // From PosCustom on the layer's own coordinates count. Below it PosX picks one of the scene's
    // nine placement points, with negative values taken as 0, and the depth is 0.
    const bool custom = layer.PosX >= PosCustom;
    const TScenePoint& own = scene.PlacementPoints[static_cast<std::size_t>(std::clamp(layer.PosX, 0, 8))];
    return {SceneThousandths(custom ? layer.ScenePosX : own[0]), SceneThousandths(custom ? layer.ScenePosY : own[1]),
            custom && std::isfinite(layer.PosZ) ? layer.PosZ : 0.0f};
}

}  // namespace

void ShowSceneLayer(TqzSlideClass& engine, int key, const TSprinkleRcd& layer, int subLayer)
{
    TqzGL3DObjectList* scene = engine.FindSceneSprinkle(key);
    if (!scene)
        return;
    const TScenePlace at = ScenePlaceOf(*scene, layer);
    engine.ShowSceneSprinkles(key, at.X, at.Y, layer.XRc, layer.YRc, layer.ZRc, subLayer,
                              std::max(0, layer.ShowEffTM));
    // The call above carries only x and y, in thousandths; the depth is stored in the scene
    // directly, in scene units.
    scene->ScenePosition[2] = at.Z;
}
