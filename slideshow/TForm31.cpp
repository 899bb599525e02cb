/*
 * Runs a plug-in library inside a dialog. The first show queues a start that loads the library,
 * checks its entry points and interface version, then hands it a parent widget, a table of
 * callbacks and a copy of the album's header and photos. The callbacks are free functions, so
 * those that need the dialog reach it through the global Form31. Text shown by the plug-in is
 * drawn into a panel's image, with the background as layer 0 and the text as layer 1. It can then
 * be restyled there and read back as a premultiplied 32-bit picture, which the plug-in must give
 * back through the picture's Release pointer.
 */
#include "slideshow/TForm31.h"

#include "album/AlbumFile.h"
#include "album/AlbumModel.h"
#include "album/PackagedPhoto.h"
#include "imaging/CutBitmap.h"
#include "media/GifFrames.h"
#include "media/TForm16.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"

#include <QFileInfo>
#include <QPainter>
#include <QPalette>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

TForm31* Form31 = nullptr;
const char* const FlashPluginFileName = "libMakeFlash.so";

namespace {

// The system button face, the text displays' background.
TColor ButtonFace()
{
    return QColorToColor(QPalette().color(QPalette::Button));
}

// FontName is length-prefixed: byte 0 holds the count and the characters start at byte 1. A count
// above 51 is read as 51.
QString StyleFontName(const TFlashTextStyleRcd& style)
{
    const int length = std::min<int>(style.FontName[0], 51);
    return DecodeLocal(reinterpret_cast<const char*>(style.FontName + 1), length);
}

// The text layer record of a display's text.
TTextLayerRcd TextRecord(const QString& text, const TFlashTextStyleRcd& style)
{
    TTextLayerRcd rec{};
    // Characters and encoded bytes are limited separately, because one character can take several
    // bytes in the local encoding. The record starts zeroed, so whatever the copy does not reach
    // stays zero.
    const QByteArray bytes = EncodeLocalCut(text.left(2000), 2000);
    std::memcpy(rec.Text, bytes.constData(), static_cast<size_t>(bytes.size()));
    rec.FontName.Set(StyleFontName(style).left(100));
    rec.Color = static_cast<TColor>(style.Color);
    rec.Size = style.Size;
    rec.Bold = style.Bold ? 1 : 0;
    rec.Italic = style.Italic ? 1 : 0;
    rec.Underline = style.Underline ? 1 : 0;
    rec.StrikeOut = style.StrikeOut ? 1 : 0;
    rec.Spacing = 0;
    rec.Layout = 0;
    rec.Smooth = 3;
    rec.ArcReverse = 0;
    return rec;
}

// Does nothing for a missing layer or one without a bitmap. A layer larger than the image gets a
// negative offset: 120 pixels in an image 100 wide gives Left = -10, so it overhangs equally on
// both sides.
void CentreLayer(TkdImageVcl& image, int index)
{
    if (index >= image.LayersCount || !image.Layers[index].Bitmap)
        return;
    TkdLayer& layer = image.Layers[index];
    layer.Left = (image.ImageWidth - layer.Bitmap->Width()) / 2;
    layer.Top = (image.ImageHeight - layer.Bitmap->Height()) / 2;
}

// The effects that decide how RenderTextPicture works: with one of these on, the layer's own
// bitmap is not enough and the image is flattened instead.
constexpr TkdStyle RebuiltEffects[] = {StyleDropShadow, StyleInnerShadow, StyleInnerGlow, StyleOuterGlow,
                                       StyleBevel,      StyleStroke,      StyleGradientOverlay, StyleStrokeGradient};

bool AnyEffect(const TkdLayer& layer)
{
    return std::any_of(std::begin(RebuiltEffects), std::end(RebuiltEffects),
                       [&](TkdStyle s) { return layer.StyleOn[s]; });
}

// Needs four bytes a pixel with alpha in the fourth. A colour value of 200 under alpha 128 becomes
// 200 * 128 / 255 = 100. Run it once per picture, since a second pass would darken translucent
// pixels again.
void Premultiply(Bitmap& picture)
{
    for (int y = 0; y < picture.Height(); ++y) {
        std::uint8_t* p = picture.ScanLine(y);
        for (int x = 0; x < picture.Width(); ++x, p += 4)
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(DelphiRound(p[c] * p[3] / 255.0));
    }
}

// Hands a 32-bit picture to the plug-in, which releases it.
struct PictureOwner {
    // Keeps the bitmap alive on the heap for as long as the plug-in holds a pointer to its pixels.
    Bitmap Pixels;
};

void ReleasePicture(QzFlashPicture* picture)
{
    if (!picture)
        return;
    // The picture was allocated in this program, so it is freed here and not by the plug-in.
    // Clearing the record afterwards drops the stale pointers.
    delete static_cast<PictureOwner*>(picture->Owner);
    *picture = QzFlashPicture{};
}

// The record is reset first, so an empty bitmap or one that is not 32-bit leaves the plug-in an
// empty picture. Earlier contents are overwritten, not released.
void HandOver(Bitmap&& bitmap, QzFlashPicture* picture)
{
    if (!picture)
        return;
    *picture = QzFlashPicture{};
    if (bitmap.IsEmpty() || bitmap.Format() != PixelFormat::pf32bit)
        return;
    // The bitmap moves to its final place before its size, stride and pixel address are read, so
    // that they describe the copy that stays alive.
    auto* owner = new PictureOwner{std::move(bitmap)};
    picture->Width = owner->Pixels.Width();
    picture->Height = owner->Pixels.Height();
    picture->Stride = owner->Pixels.BytesPerLine();
    picture->Pixels = owner->Pixels.ScanLine(0);
    picture->Release = ReleasePicture;
    picture->Owner = owner;
}

QString Utf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// ---- The ten services ------------------------------------------------------

void FlashCloseHost()
{
    if (Form31)
        Form31->done(QDialog::Rejected);
}

// Blank text returns early and leaves the panel with whatever it showed before.
void ShowTextPanel(TFlashTextPanel* panel, void* parentWidget, const char* text, const TFlashTextStyleRcd* style)
{
    const QString value = Utf8(text);
    if (!Form31 || !panel || !style || value.trimmed().isEmpty())
        return;
    // The order matters: setParent hides a widget, so show must come after it, and the geometry
    // must be set before rendering because the background is made at the panel's size.
    if (auto* parent = static_cast<QWidget*>(parentWidget)) {
        panel->setParent(parent);
        panel->setGeometry(parent->contentsRect());
    }
    panel->show();
    Form31->FlashRenderTextToLayer(value, *style, *panel);
}

void FlashShowTextPanel1(void* parentWidget, const char* text, const TFlashTextStyleRcd* style)
{
    ShowTextPanel(Form31 ? Form31->Panel1 : nullptr, parentWidget, text, style);
}

void FlashShowTextPanel2(void* parentWidget, const char* text, const TFlashTextStyleRcd* style)
{
    ShowTextPanel(Form31 ? Form31->Panel2 : nullptr, parentWidget, text, style);
}

void FlashSetTextLayer(const char* text, const char* styleFile, const TFlashTextStyleRcd* style, int32_t which)
{
    if (Form31 && style)
        Form31->SetTextLayer(Utf8(text), Utf8(styleFile), *style, which);
}

// The buffer is emptied first, so a cancelled dialog gives an empty string. On acceptance the file
// name is taken from the dialog's Hint.
void FlashMergeMusic(char* fileName, int32_t capacity)
{
    if (!fileName || capacity <= 0)
        return;
    fileName[0] = 0;
    TForm16 tool(Form31);
    tool.Tag = 10;
    if (tool.exec() != QDialog::Accepted)
        return;
    const QByteArray name = tool.Hint.toUtf8();
    // Cut on a character boundary so that the plug-in gets valid UTF-8.
    int length = std::min<int>(static_cast<int>(name.size()), capacity - 1);
    // With capacity 8 and a name of three 3-byte characters, length starts at 7, inside the third
    // character, and steps back to 6, keeping two whole ones. A name that fits skips the loop.
    while (length > 0 && length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(fileName, name.constData(), static_cast<size_t>(length));
    fileName[length] = 0;
}

// A null panel or a failed rendering still reaches HandOver, so the plug-in gets an empty picture
// and not an unset record.
void RenderText(TFlashTextPanel* panel, QzFlashPicture* picture)
{
    Bitmap bitmap;
    if (panel && !TForm31::RenderTextPicture(panel->Image, bitmap))
        bitmap = Bitmap();
    HandOver(std::move(bitmap), picture);
}

void FlashRenderText1(QzFlashPicture* picture)
{
    RenderText(Form31 ? Form31->Panel1 : nullptr, picture);
}

void FlashRenderText2(QzFlashPicture* picture)
{
    RenderText(Form31 ? Form31->Panel2 : nullptr, picture);
}

int32_t FlashGifFrameCount(const char* fileName)
{
    return GifRawFrameCount(Utf8(fileName));
}

// Each output may be null. A frame that cannot be read gives delay 0, disposal 0 and an empty
// picture.
void FlashGetGifFrame(const char* fileName, int32_t index, int32_t* delay, uint8_t* disposal,
                      QzFlashPicture* picture)
{
    TGifRawFrame frame;
    const bool read = ReadGifRawFrame(Utf8(fileName), index, frame);
    if (delay)
        *delay = read ? frame.Delay : 0;
    if (disposal)
        *disposal = read && frame.Disposal ? 1 : 0;
    Bitmap bitmap;
    if (read) {
        bitmap = frame.Picture;
        // HandOver takes only 32-bit pictures, so other formats are converted. Only a frame that
        // arrived as 32-bit is premultiplied.
        if (bitmap.Format() != PixelFormat::pf32bit)
            bitmap.SetPixelFormat(PixelFormat::pf32bit);
        else
            Premultiply(bitmap);
    }
    HandOver(std::move(bitmap), picture);
}

// Fills the last slot of the callback table, so the plug-in finds a callable function there.
void FlashNoOp() {}

} // namespace

TForm31::TForm31(QWidget* owner) : QDialog(owner), PluginFile(IncludeTrailingSlash(ProgramFolder()) + QString::fromLatin1(FlashPluginFileName))
{
    setObjectName(QStringLiteral("Form31"));
    setWindowTitle(QString::fromUtf8("生成 Flash 影片"));
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(true);
    PluginParent = new QWidget;
    PluginParent->setObjectName(QStringLiteral("PluginParent"));
    ScrollBox1->setWidget(PluginParent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ScrollBox1);
    Panel1 = new TFlashTextPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel2 = new TFlashTextPanel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // Visible children would appear together with the dialog; the panels stay hidden until a
    // callback shows them.
    Panel1->hide();
    Panel2->hide();
    resize(720, 446);
    // Comes last because it publishes Form31, through which the callbacks use the panels created
    // above.
    FormCreate();
}

TForm31::~TForm31()
{
    // If another form has registered itself since, its registration is kept.
    if (Form31 == this)
        Form31 = nullptr;
}

void TForm31::FormCreate()
{
    Form31 = this;
}

void TForm31::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show event comes again whenever the dialog is reopened; the flag keeps the plug-in from
    // being started twice.
    if (Started)
        return;
    Started = true;
    // Started from the event loop, so that a failed start can close the form.
    QTimer::singleShot(0, this, [this] { FormShow(); });
}

bool TForm31::FormShow()
{
    // Set here too, so that calling FormShow directly stops a later show from starting the plug-in
    // again.
    Started = true;
    auto fail = [this](const QString& reason) {
        ShowMessage(this, QString::fromUtf8("无法启动Flash插件：") + reason, MsgIcon::Error);
        done(QDialog::Rejected);
        return false;
    };
    // The module stays loaded until the program ends: the plug-in's pages
    // and copies of the callback table live in it.
    void* module = dlopen(QFile::encodeName(PluginFile).constData(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW binds the library's functions while loading, so an unresolved one is reported here
    // through dlerror and not at its first call.
    if (!module)
        return fail(QString::fromLocal8Bit(dlerror()));
    const auto version = reinterpret_cast<TFlashPluginAbiVersion>(dlsym(module, "FlashPluginAbiVersion"));
    const auto getInfo = reinterpret_cast<TGetTempletInfo>(dlsym(module, "GetTempletInfo"));
    const auto load = reinterpret_cast<TLoadTemplet>(dlsym(module, "LoadTemplet"));
    const auto init = reinterpret_cast<TInitTemplet>(dlsym(module, "InitTemplet"));
    if (!version || !getInfo || !load || !init)
        return fail(QString::fromUtf8("插件缺少入口 ") + QFileInfo(PluginFile).fileName());
    // Checked before the other entry points are called, since they exchange structures whose
    // layout both sides must agree on.
    if (version() != QZ_FLASH_PLUGIN_ABI)
        return fail(QString::fromUtf8("插件版本不符 (%1)").arg(version()));

    // The header and photo buffers are members, so the pointers given to init stay valid after
    // this method returns. The header is a snapshot: later changes to AlbumHeader do not reach it.
    HeaderBytes = QByteArray(reinterpret_cast<const char*>(&AlbumHeader), sizeof(AlbumHeader));
    // A negative count becomes 0; converted to size_t directly it would turn into a huge size.
    PhotoView.assign(static_cast<size_t>(std::max(PhotoCount, 0)), QzFlashPhoto{});
    PhotoBytes.assign(PhotoView.size(), QByteArray());
    for (size_t i = 0; i < PhotoView.size(); ++i) {
        const TPhotoHeader1& photo = Photos[i];
        TPhotoFileRecord rec = PhotoFileRecordOf(photo, 0);
        // The plug-in gets each photo as a package stores it, its record
        // naming the stored size; one nothing decodes goes as it is.
        QSize stored;
        PhotoBytes[i] = PackagedPhoto(photo.Photo, &stored);
        if (PhotoBytes[i].isEmpty()) {
            PhotoBytes[i] = photo.Photo;
        } else {
            rec.PhotoSize = static_cast<std::int32_t>(PhotoBytes[i].size());
            rec.Width = stored.width();
            rec.Height = stored.height();
        }
        std::memcpy(PhotoView[i].Record, &rec, sizeof(rec));
        // Taken only once PhotoBytes[i] has its final contents; changing that array later could
        // move the data and leave this pointer dangling.
        PhotoView[i].Jpeg = reinterpret_cast<const uint8_t*>(PhotoBytes[i].constData());
        PhotoView[i].JpegSize = PhotoBytes[i].size();
    }

    load(PluginParent, 1);
    // The entries are matched by position, so their order must follow the members of
    // QzFlashCallbacks. The table itself is local and ends with this method.
    const QzFlashCallbacks table{FlashCloseHost,    FlashShowTextPanel1, FlashShowTextPanel2, FlashSetTextLayer,
                                 FlashMergeMusic,   FlashRenderText1,    FlashRenderText2,    FlashGifFrameCount,
                                 FlashGetGifFrame,  FlashNoOp};
    init(&table, reinterpret_cast<const uint8_t*>(HeaderBytes.constData()), PhotoView.data(), MaxPhotos - 1,
         static_cast<int32_t>(PhotoView.size()));
    // Zeroed first: if the plug-in fills in no size, the dialog keeps the one it has.
    Info = TFlashTempletInfo{};
    getInfo(&Info);
    if (Info.ClientWidth > 0 && Info.ClientHeight > 0)
        resize(Info.ClientWidth, Info.ClientHeight);
    return true;
}

// Rebuilds the panel's image from scratch. The background becomes layer 0, so the added text is
// layer 1, the index the other text methods rely on.
void TForm31::FlashRenderTextToLayer(const QString& text, const TFlashTextStyleRcd& style, TFlashTextPanel& panel)
{
    if (text.trimmed().isEmpty())
        return;
    TkdImageVcl& image = panel.Image;
    // A panel with no width or height still gets a bitmap of at least one pixel each way.
    Bitmap background(std::max(1, panel.width()), std::max(1, panel.height()), PixelFormat::pf24bit);
    const TColor face = ButtonFace();
    background.Fill(face);
    image.LoadFromBitmap(background);
    image.AddTextLayer(0, 0, TextRecord(text, style));
    CentreLayer(image, 1);
    image.BackColor = face;
    image.ReDraw();
    panel.update();
}

void TForm31::SetTextLayer(const QString& text, const QString& styleFile, const TFlashTextStyleRcd& style, int which)
{
    if (text.trimmed().isEmpty())
        return;
    // Zero selects Panel1 and any other value Panel2.
    TFlashTextPanel& panel = which == 0 ? *Panel1 : *Panel2;
    TkdImageVcl& image = panel.Image;
    // Without a text layer, nothing has been rendered into this panel yet and there is nothing to
    // restyle.
    if (image.LayersCount < 2)
        return;
    image.Layers[1].TextInfo = TextRecord(text, style);
    image.RenderTextLayer(1);
    // New text usually has another size, so the old position would leave it off centre.
    CentreLayer(image, 1);
    if (!styleFile.isEmpty() && QFileInfo::exists(styleFile) && image.LoadLayerStyle(1, styleFile))
        image.RefreshLayerEffects(1);
    image.ReDraw();
    panel.update();
}

// Returns false when there is no rendered text. With effects on, it also alters the image it is
// given: the canvas may be resized and layer 0 is hidden.
bool TForm31::RenderTextPicture(TkdImageVcl& image, Bitmap& picture)
{
    if (image.LayersCount < 2 || !image.Layers[1].Bitmap)
        return false;
    const TkdLayer& layer = image.Layers[1];
    if (!AnyEffect(layer)) {
        if (!image.GetLayerBitmap32(1, 0, picture))
            return false;
        Premultiply(picture);
        return true;
    }
    const int width = layer.Bitmap->Width();
    const int height = layer.Bitmap->Height();
    // Leaves five pixels for effects on each side. Text of 200 by 40 in an image of 205 by 100
    // fails the width test, and the canvas becomes 210 by 50: both dimensions are set, so the
    // height shrinks.
    if (image.ImageWidth < width + 10 || image.ImageHeight < height + 10)
        image.ResizeCanvas(width + 10, height + 10);
    // With the background hidden, only the text and its effects end up in the flattened picture.
    image.Layers[0].Visible = false;
    CentreLayer(image, 1);
    Bitmap flat;
    if (!image.FlattenToBitmap(flat, false) || flat.Format() != PixelFormat::pf32bit)
        return false;
    Premultiply(flat);
    // Cut to the visible pixels; none visible gives one transparent pixel.
    CutBitmap(flat, -1);
    picture = flat;
    return true;
}
