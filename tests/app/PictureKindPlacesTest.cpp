// Every place that takes a picture asks one list of picture kinds
// (PictureKinds): the Add command's dialog and the choosers, the wizards'
// previews, the sizes of scrolling, layer and scene pictures, and what the
// packages store and under which kind. Each place is given a picture of
// every kind of the list and takes it: a kind it leaves out fails here. It
// takes it as what its bytes are, whatever its name says: under its own
// name, another picture kind's, none, or one no picture carries. The sources
// are checked for a kind decided by a name in PictureKindSourceTest.cpp.
#include "album/ChosenPicture.h"
#include "album/PhotoImport.h"
#include "album/PhotoPreview.h"
#include "album/PlayerPackage.h"
#include "dialogmodels/SprinklePreview.h"
#include "dialogs/TForm37.h"
#include "enhanced/AlbumDataWriter.h"
#include "enhanced/AlbumInfoRecord.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedTables.h"
#include "enhanced/GeneratedSprinkles.h"
#include "enhanced/PictureLoader.h"
#include "enhanced/ScrollingLayers.h"
#include "enhanced/VideoLength.h"
#include "enhanced/WizardPreviewRules.h"
#include "enhanced/WizardSettings.h"
#include "flash/BmpEx.h"
#include "flash/FlashWizardModel.h"
#include "media/GeneratedPictures.h"
#include "media/GifFrames.h"
#include "media/VideoReader.h"
#include "platform/Bitmap.h"
#include "platform/BmpStream.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "platform/PictureFile.h"
#include "player/LayerTexture.h"
#include "sceneforms/TForm75.h"
#include "scenes/SceneBuilders.h"
#include "scenes/SceneDataFiles.h"
#include "slideshow/BookPackage.h"
#include "slideshow/SlideshowClips.h"
#include "slideshow/SlideshowPackage.h"
#include "slideshow/SlideshowVideo.h"
#include "slideshow/TForm34.h"
#include "slideshow/TForm8.h"
#include "tests/TestSupport.h"
#include "tests/enhanced/AlbumDataWalk.h"
#include "tests/slideshow/SlideshowTestAlbum.h"
#include "wizard/TForm21.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QTreeWidget>
#include <QRegularExpression>
#include <QSet>

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

namespace {

// Every picture of the test is this large, so that a place that measures
// it shows whether it read it.
const QSize KindSize(96, 64);

// A picture of the kind named by suffix ("png"): a red left half and a blue
// right half, written by ImageMagick from a PNG of ours. "" when it cannot
// be made.
QString KindFile(const QString& dir, const QString& suffix)
{
    const QString png = dir + QStringLiteral("/source.png");
    if (!QFileInfo::exists(png)) {
        QImage picture(KindSize, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width() / 2; ++x)
                picture.setPixel(x, y, qRgb(255, 0, 0));
        if (!picture.save(png, "PNG"))
            return QString();
    }
    const QString file = dir + QStringLiteral("/picture.") + suffix;
    if (!QFileInfo::exists(file) && RunProgram(QStringLiteral("convert"), {png, file}) != 0)
        return QString();
    return file;
}

// The names a picture is given besides its own, in the folder of the
// pictures of its own name: other picture kinds' (a PNG named ".jpg", a JPEG
// named ".png", a picture named as an animation, ".gif", and a GIF as a
// still, ".bmp"), none, and ones no picture carries (".pic", and a video's
// ".dat").
QStringList OtherNames(const PictureKind& kind)
{
    const QString other = QLatin1String(kind.Kind == PictureFileKind::Jpeg ? "png" : "jpg");
    const QString animation = QLatin1String(kind.Kind == PictureFileKind::Gif ? "bmp" : "gif");
    const QString base = QStringLiteral("named-") + QLatin1String(kind.Suffix);
    return {base + QLatin1Char('.') + other, base + QLatin1Char('.') + animation, base,
            base + QStringLiteral(".pic"), base + QStringLiteral(".dat")};
}

// The same picture under its kind's own name, beside it.
QString OwnNamed(const QString& file)
{
    const PictureKind* kind = PictureKindOfFile(file);
    return QFileInfo(file).absolutePath() + QStringLiteral("/picture.") + QLatin1String(kind ? kind->Suffix : "");
}

// A place that takes pictures: what it makes of one picture file, "" when
// it takes it as the picture it is, else what went wrong.
struct PictureKindPlace {
    const char* Name;
    std::vector<const char*> Sources;  // where it asks the list
    std::function<QString(const QString& file)> Take;
    // A file dialog's patterns: a name is all it has, so it is given a
    // picture under its own name only.
    bool ByName = false;
};

QString Size(QSize size)
{
    return size == KindSize ? QString() : QStringLiteral("measured %1 x %2").arg(size.width()).arg(size.height());
}

// The kind a stored picture's extension names.
PictureFileKind KindOfExtension(const QString& ext)
{
    for (const PictureKind& kind : PictureKinds())
        if (ext.compare(QLatin1Char('.') + QLatin1String(kind.Suffix), Qt::CaseInsensitive) == 0)
            return kind.Kind;
    return PictureFileKind::Other;
}

// What a package stores of a picture under the kind its record names (ext),
// as the player finds it: a BMP, JPEG or GIF by the kind named, which its
// bytes are, read by the player's readers at the picture's size.
QString PlayerReads(const QByteArray& bytes, const QString& ext)
{
    const PictureFileKind named = KindOfExtension(ext);
    if (named != PictureFileKind::Bmp && named != PictureFileKind::Jpeg && named != PictureFileKind::Gif)
        return QStringLiteral("stored under \"%1\", a kind the player does not draw").arg(ext);
    if (PictureDataKind(bytes.left(16)) != named)
        return QStringLiteral("stored under \"%1\", which its bytes are not").arg(ext);
    if (named == PictureFileKind::Gif) {
        TqzGifFrames gif;
        return gif.LoadFromBytes(bytes) ? Size(QSize(gif.FrameWidth, gif.FrameHeight))
                                        : QStringLiteral("the player's GIF reader refuses it");
    }
    QSize stored;
    if (DecodeLayerPicture(bytes, ext.toLower(), QSize(), 4096, 16384, stored).IsEmpty())
        return QStringLiteral("the player's reader refuses it");
    return Size(stored);
}

// The extension the player takes a background of a media kind by.
QString MediaKindExtension(int kind)
{
    return kind == 1 ? QStringLiteral(".jpg") : kind == 2 ? QStringLiteral(".gif") : QStringLiteral(".bmp");
}

// The enhanced album data of a document whose background, start picture and
// one layer are the file: what the player finds of each.
QString StoredByTheEnhancedAlbum(const QString& file)
{
    MakeTestAlbum(QStringLiteral("Kinds"), {QStringLiteral("One"), QStringLiteral("Two")});
    TEnhancedDocument document;
    document.SetPhotos({QStringLiteral("One"), QStringLiteral("Two")});
    TWizardSettings settings;
    settings.SpinEdit1 = 800;
    settings.SpinEdit2 = 600;
    settings.SpinEdit3 = 100;
    settings.Rb6 = false;
    settings.Ck12 = true;
    settings.Edit4 = file;
    settings.CK8 = true;
    settings.Edit3 = file;
    TSprinkleEntry layer;
    layer.Rcd = PlainSprinkleRcd(0);
    // As a document of an older writing holds it: by the file's name.
    layer.Rcd.Ext.Set(LowerFileExt(file).left(5));
    layer.Rcd.Size = static_cast<std::int32_t>(QFileInfo(file).size());
    layer.Rcd.ImgW = KindSize.width();
    layer.Rcd.ImgH = KindSize.height();
    layer.Caption = file;
    if (!document.AddLayer(layer))
        return QStringLiteral("no layer");
    TAlbumDataWriter writer(document, settings);
    writer.Screen = QSize(1920, 1080);
    const QString dat = MakeTestDir(QStringLiteral("kinds-album")) + QStringLiteral("/~album.dat");
    ScriptedMessages messages;
    if (!writer.SaveAlbumInfo(dat, 0))
        return QStringLiteral("not written: ") + writer.ErrorText;
    QByteArray bytes = ReadTestFile(dat);
    const std::uint32_t trailer[2] = {0, static_cast<std::uint32_t>(bytes.size() + 8)};
    bytes.append(reinterpret_cast<const char*>(trailer), 8);
    albumdata::Sections s;
    if (!WalkAlbumBytes(bytes, albumdata::WriteMode::Package, s) || s.Layers.size() != 1)
        return QStringLiteral("the album data does not walk");
    const auto span = [&bytes](const albumdata::Span& at) {
        return bytes.mid(static_cast<qsizetype>(at.Offset), static_cast<qsizetype>(at.Size));
    };
    const TSprinkleRcd stored = LayerRecord(bytes, s, 0);
    albumdata::MemorySource source(bytes.constData(), static_cast<std::uint64_t>(bytes.size()));
    albumdata::BoundedReader reader(source);
    albumdata::Location where;
    if (!albumdata::LocateAlbumData(reader, where) || where.Header.size() < sizeof(TAlbumInfoRcd))
        return QStringLiteral("no album header");
    TAlbumInfoRcd header{};
    std::memcpy(&header, where.Header.data(), sizeof header);
    for (const auto& [what, said] :
         {std::pair{"background", PlayerReads(span(s.Background), MediaKindExtension(header.BackPictureKind))},
          std::pair{"start picture", PlayerReads(span(s.StartAnim), header.StartAnimExt.Get())},
          std::pair{"layer", PlayerReads(span(s.Layers[0].Media), stored.Ext.Get())},
          std::pair{"layer record", Size(QSize(stored.ImgW, stored.ImgH))}})
        if (!said.isEmpty())
            return QLatin1String(what) + QStringLiteral(": ") + said;
    return QString();
}

const std::vector<PictureKindPlace>& Places()
{
    static const std::vector<PictureKindPlace> places{
        {"the choosers and a picture a package is about to store (PictureRefusalText, MediaRefusalText)",
         {"album/ChosenPicture.cpp"},
         [](const QString& file) { return PictureRefusalText(file) + MediaRefusalText(file); }},
        {"the Add command's dialog (PhotoFilePatterns)",
         {"album/PhotoImport.cpp"},
         [](const QString& file) {
             return QDir::match(PhotoFilePatterns(), QFileInfo(file).fileName()) ? QString()
                                                                                 : QStringLiteral("not listed");
         },
         true},
        {"a picture located for a template (GetRealFilePath)",
         {"wizard/TForm21_TempletLoad.cpp"},
         [](const QString& file) {
             ScriptedMessages messages;
             messages.Queue(MsgResult::Yes);
             TForm21 wizard;
             wizard.LocateFile = [&file](const QString&, const QString&) { return file; };
             const QString missing = QStringLiteral("/no/such/folder/") + QFileInfo(file).fileName();
             const QString located = wizard.GetRealFilePath(missing);
             return located == file ? QString() : QStringLiteral("not located: ") + ShownTexts(messages).join(" | ");
         }},
        {"the enhanced wizard's preview of loading, start, end and background pictures (PreviewMediaKindOf)",
         {"enhanced/WizardPreviewRules.cpp"},
         [](const QString& file) {
             return PreviewMediaKindOf(file) == TPreviewMediaKind::None ? QStringLiteral("not shown") : QString();
         }},
        {"the embellishment dialog's live preview (SprinkleFileKind)",
         {"dialogmodels/SprinklePreview.cpp"},
         [](const QString& file) { return SprinkleFileKind(file) < 0 ? QStringLiteral("not drawn") : QString(); }},
        {"a scrolling picture's size (GetFileWidthHeight)",
         {"enhanced/ScrollingLayers.cpp"},
         [](const QString& file) {
             int w = 0, h = 0;
             GetFileWidthHeight(file, w, h);
             return Size(QSize(w, h));
         }},
        {"an embellishment or end picture layer's size and kind (AddMediaLayer, SprinkleExt)",
         {"enhanced/EnhancedDocument.cpp", "enhanced/EnhancedTables.cpp"},
         [](const QString& file) {
             TEnhancedDocument document;
             TMediaLayerContext media;
             media.SceneWindowWidth = 800;
             media.SceneWindowHeight = 600;
             media.ProgramFolder = media.SettingsFolder = QFileInfo(file).absolutePath() + QStringLiteral("/");
             TSceneRandom random{7};
             TSceneContext context(document, media, random);
             const int n = context.AddMediaLayer(file, 2, 0, 3, 0, {});
             if (n <= 0)
                 return QStringLiteral("no layer");
             // The layer names the kind its file's bytes are.
             const QString ext = document.Sprinkles(n).Ext.Get();
             if (KindOfExtension(ext) != PictureFileKindOf(file))
                 return QStringLiteral("named \"%1\"").arg(ext);
             return Size(QSize(document.Sprinkles(n).ImgW, document.Sprinkles(n).ImgH));
         }},
        {"a 3D scene's background (GetMediaSize, MakeTextureFile)",
         {"scenes/SceneDataFiles.cpp"},
         [](const QString& file) {
             int w = 0, h = 0;
             bool animated = true;
             if (!GetMediaSize(file, w, h, animated) || animated)
                 return QStringLiteral("not a still picture");
             QString name = file;
             QByteArray texture;
             if (!MakeTextureFile(name, texture) || QImage::fromData(texture).isNull())
                 return QStringLiteral("no texture");
             return Size(QSize(w, h));
         }},
        {"the video page's background check (Checkpicfile)",
         {"enhanced/PictureLoader.cpp"},
         [](const QString& file) {
             if (!Checkpicfile(file))
                 return QStringLiteral("refused");
             // The picture cut short, under the same name, is refused.
             const QString folder = MakeTestDir(QStringLiteral("kinds-cut"));
             const QString cut = folder + QLatin1Char('/') + QFileInfo(file).fileName();
             WriteTestFile(cut, ReadTestFile(file).left(60));
             if (Checkpicfile(cut))
                 return QStringLiteral("the picture cut short taken");
             // A text file under a picture kind's name is no picture that reads.
             if (!PictureKindName(file))
                 return QString();
             const QString text = folder + QStringLiteral("/notes.") + QFileInfo(file).suffix();
             WriteTestFile(text, QByteArray(600, 'x'));
             return Checkpicfile(text) ? QStringLiteral("a text file taken") : QString();
         }},
        {"the enhanced album's stored background, start picture and layer (StoredAsBmp, MediaKindOfFile)",
         {"enhanced/AlbumDataWriter.cpp", "enhanced/AlbumInfoHeader.cpp", "enhanced/MediaPreparation.cpp"},
         StoredByTheEnhancedAlbum},
        {"a scene's frame or particle picture (CheckPictureFile)",
         {"sceneforms/TForm75.cpp"},
         [](const QString& file) {
             const QString taken = CheckPictureFile(file);
             if (taken.isEmpty())
                 return QStringLiteral("refused");
             const PictureFileKind kind = PictureFileKindOf(taken);
             return kind == PictureFileKind::Bmp || kind == PictureFileKind::Jpeg || kind == PictureFileKind::Gif
                        ? Size(QImage(taken).size())
                        : QStringLiteral("kept as a kind the player does not draw");
         }},
        {"a template's picture cut by a mask (MakeMaskedPicture)",
         {"media/GeneratedPictures.cpp"},
         [](const QString& file) {
             TSprinkleRcd layer = PlainSprinkleRcd(0);
             layer.ZoomX = layer.ZoomY = 1.0f;
             const QString made = CreateMaskBmp(file + QStringLiteral("|addmask:Round"), layer,
                                                OpenAlbumPictureContext(ProgramFolder(), 800, 600));
             return made == file || !made.endsWith(QLatin1String(".bmp")) ? QStringLiteral("not cut")
                                                                          : Size(QImage(made).size());
         }},
        {"the Flash movie's pictures (MakeBmpEx)",
         {"flash/BmpEx.cpp"},
         [](const QString& file) {
             QByteArray stream;
             return MakeBmpEx(file, stream) && IsValidBmpEx(stream) ? QString() : QStringLiteral("no picture");
         }},
        {"the Flash wizard's opening and background previews (FlashPreviewPictureOr)",
         {"flash/FlashWizardModel.cpp"},
         [](const QString& file) {
             return FlashPreviewPictureOr(file, QString()) == file ? QString() : QStringLiteral("replaced");
         }},
        {"the embellishment dialog's picture (TForm37::LoadBkimage)",
         {"dialogs/TForm37.cpp"},
         [](const QString& file) {
             TSprinkleDialogSetup setup;
             setup.ProgramFolder = QFileInfo(file).absolutePath() + QStringLiteral("/");
             setup.StepByStep = false;
             setup.WindowWidth = 640;
             setup.WindowHeight = 480;
             ScriptedMessages messages;
             TForm37 dialog(setup);
             if (!dialog.LoadBkimage(file))
                 return QStringLiteral("not shown: ") + ShownTexts(messages).join(" | ");
             return Size(dialog.Model.PictureSize);
         }},
        {"the Add command's preview (MakeFilePreview)",
         {"album/PhotoPreview.cpp"},
         [](const QString& file) {
             Bitmap preview;
             if (!MakeFilePreview(file, KindSize / 2, preview))
                 return QStringLiteral("no preview");
             // Red on the left, blue on the right.
             const QImage shown = preview.Image();
             const QRgb left = shown.pixel(shown.width() / 4, shown.height() / 2);
             const QRgb right = shown.pixel(3 * shown.width() / 4, shown.height() / 2);
             return shown.size() == KindSize / 2 && qRed(left) > 200 && qBlue(right) > 200
                        ? QString()
                        : QStringLiteral("drawn wrong");
         }},
        {"a start animation's play length (AnimationPlayLength)",
         {"enhanced/VideoLength.cpp"},
         [](const QString& file) {
             // As long as the same picture under its own name lasts.
             const int length = AnimationPlayLength(file, 1234), own = AnimationPlayLength(OwnNamed(file), 1234);
             return length == own ? QString()
                                  : QStringLiteral("lasts %1 ms, under its own name %2").arg(length).arg(own);
         }},
        {"the frame reader's animations (TqzVideoReader)",
         {"media/VideoReader.cpp"},
         [](const QString& file) {
             // It reads a GIF; every other picture goes to the picture readers.
             if (PictureFileKindOf(file) != PictureFileKind::Gif)
                 return QString();
             TqzVideoReader reader;
             Bitmap frame;
             if (!reader.Open(file) || !reader.GetFrame(0, frame))
                 return QStringLiteral("not opened");
             return Size(QSize(frame.Width(), frame.Height()));
         }},
        {"the book's stored pictures (BookPictureExt)",
         {"slideshow/BookPackage.cpp"},
         [](const QString& file) {
             const QString ext = BookPictureExt(file), own = BookPictureExt(OwnNamed(file));
             return ext == own ? QString() : QStringLiteral("named \"%1\", under its own name \"%2\"").arg(ext, own);
         }},
        {"the slideshow's clip picker and its video's opening clips (ClipKindOf)",
         {"slideshow/SlideshowClips.cpp"},
         [](const QString& file) {
             ScriptedMessages messages;
             TForm34 picker;
             picker.AddFiles({file});
             if (picker.LV->topLevelItemCount() != 1)
                 return QStringLiteral("not taken: ") + ShownTexts(messages).join(QStringLiteral(" | "));
             // The video plays it as the picture it is: a GIF as an
             // animation, every other kind as a still faded in and held.
             TSlideshowVideoSettings video;
             video.Fps = 10;
             video.StartClipsOn = true;
             video.StartClips = picker.Clips();
             const std::int64_t frames = PictureFileKindOf(file) == PictureFileKind::Gif
                                             ? GifClipFrameCount(5, 10) + 10
                                             : 10 + 5 * 10 + 10;
             if (SlideshowOpeningFrames(video) != frames)
                 return QStringLiteral("played as %1 frames, not %2").arg(SlideshowOpeningFrames(video)).arg(frames);
             Bitmap picture;
             if (!LoadClipPicture(file, picture))
                 return QStringLiteral("not drawn");
             return Size(QSize(picture.Width(), picture.Height()));
         }},
        {"the slideshow wizard's background and closing picture kinds in the album (WriteAlbumSettings)",
         {"slideshow/TForm8.cpp"},
         [](const QString& file) {
             TForm8 wizard;
             wizard.Edit1->setText(file);
             wizard.Edit2->setText(file);
             wizard.WriteAlbumSettings();
             for (const QString& ext : {AlbumHeader.BackgroundPictureExt.Get(), AlbumHeader.AdPictureExt.Get()})
                 if (KindOfExtension(ext) != PictureFileKindOf(file))
                     return QStringLiteral("named \"%1\"").arg(ext);
             return QString();
         }},
        {"the slideshow program's stored pictures (TAlbumExePackage)",
         {"slideshow/SlideshowPackage.cpp"},
         [](const QString& file) {
             TAlbumExeSource source;
             source.IconFile = ProgramFolder() + DefaultIconName;
             source.UseBackgroundPicture = true;
             source.BackgroundPicture = file;
             const QString target = MakeTestDir(QStringLiteral("kinds-show")) + QStringLiteral("/show.exe");
             TAlbumExePackage package;
             if (!package.MakeExe(target, source))
                 return QStringLiteral("not written: ") + package.ErrorText;
             const QByteArray bytes = ReadTestFile(target);
             TAlbumExeContents contents;
             QString error;
             if (!ReadAlbumExePackage(bytes, contents, error))
                 return QStringLiteral("not read: ") + error;
             const QString ext = AlbumHeader.BackgroundPictureExt.Get();
             return KindOfExtension(ext) == PictureDataKind(bytes.mid(contents.BackgroundOffset, 16))
                        ? QString()
                        : QStringLiteral("stored under \"%1\", which its bytes are not").arg(ext);
         }},
    };
    return places;
}

} // namespace

// Each place takes a picture of every kind of the list.
TEST(PictureKindPlaces, EveryPlaceTakesEveryKindOfTheList)
{
    const QString dir = MakeTestDir(QStringLiteral("picturekinds"));
    MakeTestAlbum(QStringLiteral("Kinds"), {QStringLiteral("One"), QStringLiteral("Two")});
    for (const PictureKind& kind : PictureKinds()) {
        SCOPED_TRACE(kind.Suffix);
        const QString file = KindFile(dir, QLatin1String(kind.Suffix));
        ASSERT_FALSE(file.isEmpty());
        ASSERT_EQ(PictureFileKindOf(file), kind.Kind);
        for (const PictureKindPlace& place : Places()) {
            SCOPED_TRACE(place.Name);
            EXPECT_EQ(place.Take(file).toStdString(), "");
        }
    }
    NewAlbumModel();
}

// Each place takes a picture as what its bytes are, whatever name it
// carries: another picture kind's, none, or one no picture carries.
TEST(PictureKindPlaces, EveryPlaceTakesAPictureByWhatItsBytesAre)
{
    const QString dir = MakeTestDir(QStringLiteral("picturekinds"));
    MakeTestAlbum(QStringLiteral("Kinds"), {QStringLiteral("One"), QStringLiteral("Two")});
    for (const PictureKind& kind : PictureKinds()) {
        const QString own = KindFile(dir, QLatin1String(kind.Suffix));
        ASSERT_FALSE(own.isEmpty());
        // One row a kind: the kinds of two suffixes are named once.
        if (PictureKindOfFile(own) != &kind)
            continue;
        for (const QString& name : OtherNames(kind)) {
            SCOPED_TRACE(name.toStdString());
            const QString file = dir + QLatin1Char('/') + name;
            ASSERT_TRUE(QFile::copy(own, file));
            for (const PictureKindPlace& place : Places()) {
                if (place.ByName)
                    continue;
                SCOPED_TRACE(place.Name);
                EXPECT_EQ(place.Take(file).toStdString(), "");
            }
        }
    }
    NewAlbumModel();
}

// Every source that asks the list is a place of the table above; a place
// that stops asking it is named here too.
TEST(PictureKindPlaces, EveryPlaceAskingTheListIsInTheTable)
{
    QSet<QString> listed;
    for (const PictureKindPlace& place : Places())
        for (const char* source : place.Sources)
            listed.insert(QString::fromLatin1(source));
    static const QRegularExpression asks(
        QStringLiteral(R"(\b(PictureKinds|PictureKindOfName|PictureKindName|PictureNamePatterns|StillPictureName|)"
                       R"(PictureKindOfFile|PictureKindTaken|FileKindExtension)\s*\()"));
    for (const QString& source : ProgramFilesMatching(asks))
        EXPECT_TRUE(listed.contains(source))
            << source.toStdString() << " takes pictures by name and is in no place of the table";
    for (const QString& source : listed)
        EXPECT_TRUE(ProgramCode(source).contains(asks))
            << source.toStdString() << " is a place but does not ask the list";
}
