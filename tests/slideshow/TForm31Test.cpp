// The Flash plug-in host, driven through a plug-in the tests build: the start
// order, the album view, the refusals, and the ten callbacks.
#include "slideshow/TForm31.h"

#include "album/AlbumFile.h"
#include "media/GifFrames.h"
#include "media/TForm16.h"
#include "platform/MessageBox.h"
#include "tests/TestSupport.h"
#include "tests/slideshow/SlideshowTestAlbum.h"

#include <QFileInfo>
#include <QTimer>

#include <dlfcn.h>
#include <gif_lib.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Tests TForm31 as host of a Flash plug-in by running real test builds of that plug-in against it.
// The fixture makes a two-photo album and shows a form on the "good" build. From then on the tests
// look inside the plug-in through its own exports, and call back into the host through the
// callback table the plug-in was handed. A host must therefore have loaded a variant before its
// exports are asked for.
QString PluginPath(const char* variant)
{
    return QString(QZ_FLASH_TEST_PLUGINS) + "/" + variant + "/libMakeFlash.so";
}

// The test exports of a plug-in the host has loaded.
template <typename F>
F PluginExport(const char* variant, const char* name)
{
    // RTLD_NOLOAD gives a handle only for a module already in the process, so the exports share
    // the statics of the copy the host runs. A variant that was never loaded gives null instead of
    // being loaded here. The handle is not closed, which keeps the module mapped and the pointer
    // cached by Table valid.
    void* module = dlopen(QFile::encodeName(PluginPath(variant)).constData(), RTLD_NOW | RTLD_NOLOAD);
    return module ? reinterpret_cast<F>(dlsym(module, name)) : nullptr;
}

// The placeholder keeps a plug-in that is not loaded apart from one that is loaded but was never
// called, whose log is empty.
std::string PluginLog(const char* variant)
{
    const auto log = PluginExport<const char* (*)()>(variant, "FlashTestLog");
    return log ? std::string(log()) : std::string("<not loaded>");
}

const QzFlashCallbacks& Table()
{
    // Looked up once, on the first call, and kept for later tests. The "good" plug-in has to be
    // loaded by then, as the export is called at once.
    static const QzFlashCallbacks* table = PluginExport<const QzFlashCallbacks* (*)()>("good", "FlashTestTable")();
    return *table;
}

TFlashTextStyleRcd Style(int size, TColor color)
{
    TFlashTextStyleRcd style{};
    const QByteArray name("DejaVu Sans");
    // The font name is a length-prefixed string: byte 0 holds 11 for "DejaVu Sans" and the
    // characters fill bytes 1 to 11.
    style.FontName[0] = static_cast<uint8_t>(name.size());
    std::memcpy(style.FontName + 1, name.constData(), static_cast<size_t>(name.size()));
    style.Color = static_cast<int32_t>(color);
    style.Size = size;
    style.Bold = 1;
    return style;
}

QString LayerText(const TFlashTextPanel* panel)
{
    // Layer 0 is the background and layer 1 the text, so a panel with fewer than two layers has no
    // text to read.
    return panel->Image.LayersCount > 1 ? QString::fromUtf8(panel->Image.Layers[1].TextInfo.Text) : QString();
}

// Owns what a callback fills in. The pixels go back through the picture's own Release pointer, and
// a picture that was never filled has a null one.
struct Picture {
    QzFlashPicture P{};
    ~Picture()
    {
        if (P.Release)
            P.Release(&P);
    }
    // Stride is in bytes, and a pixel is four bytes: blue, green, red, alpha.
    const std::uint8_t* At(int x, int y) const { return P.Pixels + y * P.Stride + x * 4; }
};

struct GifFrameSpec {
    int Disposal;     // -1: no control block
    int Delay;
    int Transparent;  // palette index, or -1
};

// A 4 x 2 GIF, one frame a spec, every pixel of frame i palette index i + 1
// but for pixel (0, 0), which is index 0.
bool WriteGif(const QString& file, const std::vector<GifFrameSpec>& frames)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(QFile::encodeName(file).constData(), false, &error);
    if (!gif)
        return false;
    GifColorType colors[8] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    ColorMapObject* map = GifMakeMapObject(8, colors);
    // True selects GIF89a, the version that has graphics control blocks.
    EGifSetGifVersion(gif, true);
    // From here on ok stops further writing after the first failure, while the clean-up below
    // still runs.
    bool ok = EGifPutScreenDesc(gif, 4, 2, 8, 0, map) == GIF_OK;
    for (size_t i = 0; ok && i < frames.size(); ++i) {
        if (frames[i].Disposal >= 0) {
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = frames[i].Disposal;
            gcb.DelayTime = frames[i].Delay;
            gcb.TransparentColor = frames[i].Transparent;
            GifByteType ext[4];
            EGifGCBToExtension(&gcb, ext);
            // A control block applies to the image that follows it, so it has to be written before
            // the image descriptor.
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
        }
        // With no local map the frame uses the global eight colours. Index i + 1 must stay below
        // 8, so seven frames are the limit.
        ok = ok && EGifPutImageDesc(gif, 0, 0, 4, 2, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < 2; ++y) {
            GifPixelType row[4];
            for (int x = 0; x < 4; ++x)
                row[x] = static_cast<GifPixelType>(x == 0 && y == 0 ? 0 : i + 1);
            ok = EGifPutLine(gif, row, 4) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    // The close comes first in the condition, so the file is closed even when a write has failed.
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

class FlashHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FormShow loads PluginFile and passes the album on, so both have to be in place before it
        // is called.
        MakeTestAlbum("Flash", {"one", "two"});
        form = std::make_unique<TForm31>();
        form->PluginFile = PluginPath("good");
        ASSERT_TRUE(form->FormShow());
    }
    std::unique_ptr<TForm31> form;
};

} // namespace

TEST_F(FlashHost, StartsThePluginInOrderWithTheAlbum)
{
    EXPECT_EQ(Form31, form.get());
    EXPECT_NE(PluginLog("good").find("Load;Init;Info;"), std::string::npos);
    void* parent = nullptr;
    int32_t mode = 0, highIndex = 0, count = 0;
    const uint8_t* header = nullptr;
    const QzFlashPhoto* photos = nullptr;
    PluginExport<void (*)(void**, int32_t*, const uint8_t**, const QzFlashPhoto**, int32_t*, int32_t*)>(
        "good", "FlashTestAlbum")(&parent, &mode, &header, &photos, &highIndex, &count);
    EXPECT_EQ(parent, form->PluginParent);
    EXPECT_EQ(mode, 1);
    // The high index is the bound of the whole photo array; count tells how many entries are
    // filled.
    EXPECT_EQ(highIndex, 19999);
    ASSERT_EQ(count, 2);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(std::memcmp(header, &AlbumHeader, 1592), 0);
    for (int i = 0; i < 2; ++i) {
        TPhotoFileRecord rec{};
        // Copied out rather than cast, so nothing is assumed about the alignment of the record
        // bytes.
        std::memcpy(&rec, photos[i].Record, sizeof(rec));
        EXPECT_EQ(rec.Name.Get(), Photos[i].Name.Get());
        EXPECT_EQ(rec.PhotoSize, Photos[i].Photo.size());
        EXPECT_EQ(rec.Width, Photos[i].Width);
        // Must stop the test on a mismatch, because the next check reads JpegSize bytes.
        ASSERT_EQ(photos[i].JpegSize, Photos[i].Photo.size());
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(photos[i].Jpeg), static_cast<int>(photos[i].JpegSize)),
                  Photos[i].Photo);
    }
    // The plug-in's info sizes the form.
    EXPECT_EQ(form->width(), 600);
    EXPECT_EQ(form->height(), 400);
}

TEST(FlashHostRefusals, BadPluginsAreNeverCalled)
{
    MakeTestAlbum("Flash", {"one", "two"});
    const QString dir = MakeTestDir("flash-bad");
    ASSERT_TRUE(WriteTestFile(dir + "/libMakeFlash.so", "not a library"));
    struct BadCase { QString file; const char* variant; };
    // The first two files are no loadable library, so they have no log to ask for. The other two
    // can be loaded, and must be turned down before any of their logging entry points runs.
    for (const BadCase& c : {BadCase{dir + "/missing.so", nullptr}, {dir + "/libMakeFlash.so", nullptr},
                             {PluginPath("other_abi"), "other_abi"}, {PluginPath("no_init"), "no_init"}}) {
        ScriptedMessages messages;
        TForm31 form;
        form.PluginFile = c.file;
        EXPECT_FALSE(form.FormShow()) << c.file.toStdString();
        ASSERT_EQ(messages.Shown.size(), 1);
        EXPECT_EQ(messages.Shown[0].Icon, MsgIcon::Error);
        EXPECT_EQ(form.result(), QDialog::Rejected);
        if (c.variant) {
            // An empty log also proves the module is still loaded, as PluginLog would otherwise
            // return its placeholder. The check has to come while form is alive.
            EXPECT_EQ(PluginLog(c.variant), "") << c.variant;
        }
    }
}

TEST_F(FlashHost, TextDisplaysAndTheirPictures)
{
    const TFlashTextStyleRcd white = Style(20, RgbColor(255, 255, 255));
    // Blank texts do nothing.
    Table().ShowTextPanel1(form->PluginParent, "  ", &white);
    EXPECT_EQ(form->Panel1->Image.LayersCount, 0);

    // Resized before the panels are shown, since a panel is expected to take its parent's size:
    // 300 x 120 here.
    form->PluginParent->resize(300, 120);
    Table().ShowTextPanel1(form->PluginParent, "Ab", &white);
    Table().ShowTextPanel2(form->PluginParent, "Cd", &white);
    EXPECT_EQ(form->Panel1->parentWidget(), form->PluginParent);
    EXPECT_EQ(form->Panel1->size(), QSize(300, 120));
    EXPECT_EQ(LayerText(form->Panel1), "Ab");
    // Which = 5 is the second display.
    Table().SetTextLayer("Xyz", "", &white, 5);
    EXPECT_EQ(LayerText(form->Panel2), "Xyz");
    EXPECT_EQ(LayerText(form->Panel1), "Ab");
    Table().SetTextLayer("Q", "", &white, 0);
    EXPECT_EQ(LayerText(form->Panel1), "Q");

    // Without effects: the layer itself, uncut, white multiplied by alpha.
    Picture picture;
    Table().RenderText2(&picture.P);
    const TkdLayer& layer = form->Panel2->Image.Layers[1];
    ASSERT_NE(picture.P.Pixels, nullptr);
    EXPECT_EQ(picture.P.Width, layer.Bitmap->Width());
    EXPECT_EQ(picture.P.Height, layer.Bitmap->Height());
    // Counts the half-covered edge pixels. Fully opaque white has colour equal to alpha even
    // without multiplication, so only pixels such as alpha 128 with colour 128 show that it was
    // done.
    int partial = 0;
    for (int y = 0; y < picture.P.Height; ++y)
        for (int x = 0; x < picture.P.Width; ++x) {
            const std::uint8_t* p = picture.At(x, y);
            ASSERT_EQ(p[0], p[3]);
            ASSERT_EQ(p[2], p[3]);
            partial += p[3] > 0 && p[3] < 255 ? 1 : 0;
        }
    EXPECT_GT(partial, 0);
}

TEST(FlashHostPictures, EffectsCutToTheVisiblePixels)
{
    TkdImageVcl image;
    image.LoadFromBitmap(Bitmap(40, 30));
    Bitmap layer = Bitmap::Filled(20, 10, PixelFormat::pf32bit, 0);
    // The only visible pixel, at x = 7, y = 3, so the cut picture must be 1 x 1.
    std::uint8_t* p = layer.ScanLine(3) + 7 * 4;
    p[0] = 200, p[1] = 100, p[2] = 50, p[3] = 128;
    ASSERT_TRUE(image.AddLayer(layer));
    // An invisible inner shadow: an effect that adds no pixel.
    ASSERT_TRUE(image.MakeInnerShadow(1, 0, 0, 0, 0, 0, 2, 0, 0, 0, {}, {}));
    // The style has to be on, because a layer without effects is returned uncut and would come out
    // as 20 x 10.
    ASSERT_TRUE(image.Layers[1].StyleOn[StyleInnerShadow]);
    Bitmap picture;
    ASSERT_TRUE(TForm31::RenderTextPicture(image, picture));
    ASSERT_EQ(picture.Width(), 1);
    ASSERT_EQ(picture.Height(), 1);
    const std::uint8_t* q = picture.ScanLine(0);
    EXPECT_EQ(q[3], 128);
    EXPECT_EQ(q[0], 100);  // 200 x 128 / 255, rounded
    EXPECT_EQ(q[2], 25);
    // The background stays hidden afterwards.
    EXPECT_FALSE(image.Layers[0].Visible);

    // Nothing visible: one transparent pixel.
    TkdImageVcl empty;
    empty.LoadFromBitmap(Bitmap(40, 30));
    ASSERT_TRUE(empty.AddLayer(Bitmap::Filled(20, 10, PixelFormat::pf32bit, 0)));
    ASSERT_TRUE(empty.MakeInnerShadow(1, 0, 0, 0, 0, 0, 2, 0, 0, 0, {}, {}));
    // The bitmap still holds the pixel of alpha 128 from above, so the call has to replace it.
    ASSERT_TRUE(TForm31::RenderTextPicture(empty, picture));
    EXPECT_EQ(picture.Width(), 1);
    EXPECT_EQ(picture.ScanLine(0)[3], 0);
}

TEST_F(FlashHost, GifFramesAsStored)
{
    const QString dir = MakeTestDir("flash-gif");
    const QString gif = dir + "/anim.gif";
    // Stored disposals 1 and 3 are reported as 0; disposal 2 and a frame without a control block
    // are reported as 1. Delays come back in the file's own unit, so 30 stays 30.
    ASSERT_TRUE(WriteGif(gif, {{1, 10, -1}, {3, 20, 0}, {2, 30, -1}, {-1, 0, -1}}));
    const QByteArray name = QFile::encodeName(gif);
    EXPECT_EQ(Table().GifFrameCount(name.constData()), 4);

    struct FrameCase { int index, delay, disposal, width; };
    for (const auto c : {FrameCase{0, 10, 0, 4}, {1, 20, 0, 4}, {2, 30, 1, 4}, {3, 0, 1, 4}, {4, 0, 0, 0},
                         {-1, 0, 0, 0}}) {
        // Start values that no case expects, so the out-of-range indexes 4 and -1 pass only if the
        // callback writes zeros itself.
        int32_t delay = -5;
        uint8_t disposal = 9;
        Picture picture;
        Table().GetGifFrame(name.constData(), c.index, &delay, &disposal, &picture.P);
        EXPECT_EQ(delay, c.delay) << c.index;
        EXPECT_EQ(disposal, c.disposal) << c.index;
        EXPECT_EQ(picture.P.Width, c.width) << c.index;
        if (c.width == 0)
            continue;
        // Frame 1 is transparent at its index-0 pixel; the others are opaque.
        EXPECT_EQ(picture.At(0, 0)[3], c.index == 1 ? 0 : 255) << c.index;
        // This pixel has index i + 1, never the transparent index 0, so it is opaque in each
        // frame.
        EXPECT_EQ(picture.At(1, 0)[3], 255) << c.index;
    }
    // Frame 1's colour is index 2 (green); frame 2's index 3 (blue).
    Picture second;
    int32_t delay = 0;
    uint8_t disposal = 0;
    Table().GetGifFrame(name.constData(), 2, &delay, &disposal, &second.P);
    EXPECT_EQ(second.At(2, 1)[0], 255);
    EXPECT_EQ(second.At(2, 1)[2], 0);

    ASSERT_TRUE(WriteTestFile(dir + "/bad.gif", "GIF89a broken"));
    EXPECT_EQ(Table().GifFrameCount(QFile::encodeName(dir + "/bad.gif").constData()), 0);
    EXPECT_EQ(Table().GifFrameCount("/no/such.gif"), 0);
}

TEST_F(FlashHost, MergeMusicCloseAndNoOp)
{
    char name[64];
    // Filled with no terminator, so an untouched buffer cannot pass for the empty name expected
    // when no music is chosen.
    std::memset(name, 'x', sizeof(name));
    bool opened = false;
    OnNextDialog<TForm16>([](TForm16&) {}, false, &opened);
    Table().MergeMusic(name, sizeof(name));
    // Without this check an empty name could also come from a callback that never opened the
    // dialog.
    EXPECT_TRUE(opened);
    EXPECT_EQ(name[0], 0);
    Table().NoOp();

    // The plug-in closes the host from inside its modal loop.
    TForm31 shown;
    shown.PluginFile = PluginPath("good");
    // Queued before exec, which blocks, so that it fires inside the modal loop. CloseHost takes no
    // form: it has to reach the newest host, though the fixture's form still exists.
    QTimer::singleShot(200, &shown, [] { Table().CloseHost(); });
    EXPECT_EQ(shown.exec(), QDialog::Rejected);
    EXPECT_EQ(Form31, &shown);
}
