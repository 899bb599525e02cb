#include "enhanced/AlbumDataWriter.h"

#include "album/AlbumModel.h"
#include "album/ChosenPicture.h"
#include "album/PackagedPhoto.h"
#include "album/AppState.h"
#include "album/PictureRoutines.h"
#include "album/Settings.h"
#include "enhanced/AlbumInfoHeader.h"
#include "enhanced/CaptionPicture.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/EnhancedTables.h"
#include "enhanced/MediaPreparation.h"
#include "enhanced/PictureLoader.h"
#include "enhanced/VideoLength.h"
#include "enhanced/WizardHelpers.h"
#include "enhanced/WizardPreviewRules.h"
#include "enhanced/WizardSettings.h"
#include "imaging/kdImageText.h"
#include "imaging/kdImageVcl.h"
#include "imaging/kdLayerRecords.h"
#include "media/MusicPreparation.h"
#include "media/TempFiles.h"
#include "platform/BmpStream.h"
#include "platform/DelphiMath.h"
#include "platform/FontSizeText.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/JpegInspection.h"
#include "platform/TextCodec.h"
#include "platform/WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

// The walker reads the header and the layer records by position: keep both
// views of the layout the same.
static_assert(sizeof(TAlbumInfoRcd) == albumdata::HeaderSize);
static_assert(offsetof(TAlbumInfoRcd, PhotoCount) == albumdata::PhotoCountAt);
static_assert(offsetof(TAlbumInfoRcd, MaskCount) == albumdata::MaskCountAt);
static_assert(offsetof(TAlbumInfoRcd, MusicCount) == albumdata::MusicCountAt);
static_assert(offsetof(TAlbumInfoRcd, LayerCount) == albumdata::LayerCountAt);
static_assert(offsetof(TAlbumInfoRcd, ShowLoading) == albumdata::ShowLoadingAt);
static_assert(offsetof(TAlbumInfoRcd, LoadingSize) == albumdata::LoadingSizeAt);
static_assert(offsetof(TAlbumInfoRcd, ShowBackPicture) == albumdata::ShowBackPictureAt);
static_assert(offsetof(TAlbumInfoRcd, BackPictureSize) == albumdata::BackPictureSizeAt);
static_assert(offsetof(TAlbumInfoRcd, BackPictureKind) == albumdata::BackPictureKindAt);
static_assert(offsetof(TAlbumInfoRcd, ShowStartAnim) == albumdata::ShowStartAnimAt);
static_assert(offsetof(TAlbumInfoRcd, StartAnimSize) == albumdata::StartAnimSizeAt);
static_assert(offsetof(TAlbumInfoRcd, ShowCaption) == albumdata::ShowCaptionAt);
static_assert(offsetof(TAlbumInfoRcd, Show3DObjects) == albumdata::Show3DObjectsAt);
static_assert(offsetof(TAlbumInfoRcd, HasPhotoTexts) == albumdata::HasPhotoTextsAt);
static_assert(offsetof(TAlbumInfoRcd, SceneFileCount) == albumdata::SceneFileCountAt);
static_assert(offsetof(TAlbumInfoRcd, SceneFileSizes) == albumdata::SceneFileSizesAt);
static_assert(offsetof(TAlbumInfoRcd, StartAnimHasScene) == albumdata::StartAnimHasSceneAt);
static_assert(offsetof(TAlbumInfoRcd, StartSceneSize) == albumdata::StartSceneSizeAt);
static_assert(offsetof(TAlbumInfoRcd, StereoMode) == albumdata::StereoModeAt);
static_assert(offsetof(TAlbumInfoRcd, CustomDepths) == albumdata::CustomDepthsAt);
static_assert(offsetof(TAlbumInfoRcd, BackDepth) == albumdata::DepthsAt);
static_assert(offsetof(TAlbumInfoRcd, SceneDepth) == albumdata::DepthsAt + 16);
static_assert(sizeof(TSprinkleRcd) == albumdata::LayerRecordSize);
static_assert(offsetof(TSprinkleRcd, Size) == albumdata::LayerSizeAt);
static_assert(offsetof(TSprinkleRcd, Ext) == albumdata::LayerExtAt);
static_assert(offsetof(TSprinkleRcd, UseMask) == albumdata::LayerUseMaskAt);
static_assert(offsetof(TSprinkleRcd, MaskSize) == albumdata::LayerMaskSizeAt);
static_assert(offsetof(TSprinkleRcd, isVideo) == albumdata::LayerIsVideoAt);
static_assert(sizeof(TMusicInfoRcd) == albumdata::MusicRecordSize);
static_assert(offsetof(TMusicInfoRcd, MusicSize) == albumdata::MusicSizeAt);
static_assert(offsetof(TMusicInfoRcd, LyricsSize) == albumdata::LyricsSizeAt);
static_assert(sizeof(TPhotoInfoRcd) == albumdata::PhotoRecordSize);
static_assert(offsetof(TPhotoInfoRcd, JpegSize) == albumdata::PhotoJpegSizeAt);
static_assert(offsetof(TPhotoInfoRcd, FillScale) == albumdata::PhotoFillScaleAt);
static_assert(offsetof(TSprinkleRcd, PhotoID) == albumdata::LayerPhotoIdAt);
static_assert(offsetof(TSprinkleRcd, ZoomX) == albumdata::LayerZoomXAt);
static_assert(offsetof(TSprinkleRcd, ZoomY) == albumdata::LayerZoomYAt);

const char* const OverwriteTargetFailedText = "Overwrite the target file failed!";
const char* const CreateFileFailedText = "Create file failed!";
const char* const WriteHeaderFailedText = "Failed to write album information!";
const char* const WriteCaptionFailedText = "Write caption data to file failed!";
const char* const WriteMaskFailedText = "Write mask data to file failed!";
const char* const WriteMusicFailedText = "Write background music data to file failed!";
const char* const WriteLyricsFailedText = "Write lyrics to file failed!";
const char* const WriteLayerTableFailedText = "Write embellishment information error!";
const char* const WriteLayerDataFailedText = "Write embellishment data failed!";
const char* const WriteLayerMaskFailedText = "Write embellishment mask data failed!";
const char* const DiskFullText = "Insufficient free disk space!";
const char* const WriteThumbnailsFailedText = "Write photo thumbnails to file failed!";
const char* const WriteSceneDataFailedText = "Write scene data to file failed!";

QString WritePhotoFailedText(const QString& photoName)
{
    return QStringLiteral("Writing photos data \"") + photoName + QStringLiteral("\" to file failed!");
}

QString PhotoTextPictureName(int slot)
{
    QString folder;
    GetTempFolder(folder);
    return folder + QStringLiteral("~qzNewtmpTex") + QString::number(slot) + QStringLiteral(".bmp");
}

namespace {

constexpr int CaptionTitleChars = 200;
constexpr int PhotoTextBorder = 6;
constexpr int BestQualitySide = 2048;

const QStringList VideoExtensions = {".avi", ".mpg", ".mpeg", ".mp4", ".mov", ".3gp",
                                     ".wmv", ".f4v", ".flv", ".vob", ".asf"};

// Whether the player would draw a still picture from outside otherwise than
// the program shows it, so that the package stores it as a BMP: a kind it
// does not draw from its own bytes (PictureKinds: PNG, TIFF, WebP), a CMYK
// JPEG, or a picture its orientation turns, EXIF or a TIFF's own (the
// program shows it upright).
// The kind is what the file's bytes are, whatever its name says; a file that
// is no picture of the list goes to its own reader.
bool StoredAsBmp(const QString& file)
{
    const PictureKind* kind = PictureKindOfFile(file);
    if (!kind)
        return false;
    if (!kind->PlayerDrawsAsStored)
        return true;
    return (kind->Kind == PictureFileKind::Jpeg && IsCmykImage(file)) || ChosenPictureTurned(file);
}

bool WriteAll(QIODevice& out, const void* data, qint64 size)
{
    // A short write goes on with the rest: a disk that takes no more then
    // refuses that write, and the device keeps the system's reason.
    const char* bytes = static_cast<const char*>(data);
    for (qint64 done = 0; done < size;) {
        const qint64 written = out.write(bytes + done, size - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

bool WriteU32(QIODevice& out, std::uint32_t value)
{
    return WriteAll(out, &value, sizeof value);
}

// A photo the display shows at its own size is stored as the album holds it.
bool PhotoFits(const TPhotoHeader1& photo, int width, int height)
{
    return photo.Width > 0 && photo.Height > 0 && photo.Width <= width && photo.Height <= height;
}

bool IsPhotoCaption(const QString& caption)
{
    return caption.startsWith(QLatin1String("Photo #"));
}

// The file behind a layer caption: relative captions lie in the
// embellishment folder.
QString LayerFile(const QString& caption, const QString& programFolder)
{
    return TEnhancedDocument::CaptionPath(caption, programFolder);
}

QString ShootTimeText(TDateTime when)
{
    const QDateTime t = DateTimeToQt(when);
    return QStringLiteral("%1/%2/%3 %4")
        .arg(t.date().year())
        .arg(t.date().month())
        .arg(t.date().day())
        .arg(t.time().toString(QStringLiteral("hh:mm:ss")));
}

// The description as a photo text: "" when it gives no layer.
QString DescriptionText(const QString& description)
{
    if (description.trimmed().isEmpty() || description.startsWith(QLatin1Char('$')))
        return QString();
    if (description.contains(QLatin1Char('$'))) {
        const QString kept = description.left(std::max<qsizetype>(0, description.size() - 9));
        return kept.trimmed().isEmpty() ? QString() : kept;
    }
    return description;
}

class TWrite {
public:
    TWrite(TAlbumDataWriter& w, TEnhancedDocument& doc, TWizardSettings& s, int mode)
        : w(w), doc(doc), s(s), mode(mode)
    {
    }

    bool Run(const QString& fileName);
    QString Error;
    TAlbumInfoRcd Rcd{};
    TAlbumInfoEffects Effects;
    std::vector<int> MissingMusic;   // rows of the music list dropped

private:
    TAlbumDataWriter& w;
    TEnhancedDocument& doc;
    TWizardSettings& s;
    int mode;
    QString target;
    int listRows = 0;        // layers of the layer list (end animation rows included)
    QStringList maskFiles;   // distinct masks in list order
    QStringList scaledPhotos;
    // Per photo, stored width / album width and stored height / album height.
    std::vector<std::pair<double, double>> photoScales;

    bool Fail(const QString& text)
    {
        if (Error.isEmpty())
            Error = text;
        return false;
    }
    // What the status and bars show last, so that a conversion inside a step
    // can move the bars and give them back.
    QString shownStatus;
    int shownPosition = 0;
    int shownMax = 0;

    void Progress(const QString& status, int position = 0, int max = 0)
    {
        shownStatus = status;
        shownPosition = position;
        shownMax = max;
        if (w.OnProgress)
            w.OnProgress(status, position, max);
    }
    bool VideoLayersByRenderer() const { return mode == 1; }
    // Appends a whole file, showing how much of it is copied.
    bool CopyFile(QIODevice& out, const QString& file, QString& why)
    {
        return CopyFileToFile(out, file, why, [this](int percent) {
            Progress(QStringLiteral("Copying the file data..."), percent, 100);
        });
    }

    void AddEndAnimationLayers();
    bool AddPhotoSoundLayers();
    bool AddPhotoTextLayers();
    bool AddSlot(const TSprinkleRcd& rcd);
    void PrepareMasks();
    bool FillHeader();
    // The media files the header says are stored, in their sections' order.
    struct TStoredMedia {
        bool Present;
        QString File;
    };
    std::vector<TStoredMedia> StoredMedia() const;
    bool WriteSections(QIODevice& out);
    bool WriteCaption(QIODevice& out);
    bool WritePhotos(QIODevice& out);
    void ReWritePhotoLayers();
    void FitPhotoLayersToStoredPhotos();
    bool PrepareLayerMedia();
    bool WriteLayerMedia(QIODevice& out);
    bool WriteThumbnails(QIODevice& out);
};

bool TWrite::AddSlot(const TSprinkleRcd& rcd)
{
    TSprinkleEntry entry;
    entry.Rcd = rcd;
    if (!doc.AddLayer(entry))
        return Fail(TooManySprinklesText(doc.SprinkleCount()));
    return true;
}

void TWrite::AddEndAnimationLayers()
{
    const QString endFile = s.ComboBox28.Text;
    if (!s.CheckBox42 || endFile.isEmpty() || !QFileInfo(endFile).isFile())
        return;
    const int endMs = AcPWDHTM(s);
    const int startMs = s.CK8 && QFileInfo(s.Edit3).isFile() ? AcPTDHTM(s) : 0;
    // In video mode the music may lengthen or shorten the video; the end
    // animation then ends with the music. The album's own length is taken
    // before the last photo gives its hiding to the end animation.
    const bool music = s.Tag == 100 && s.CheckBox20 && QFileInfo(s.Edit13).isFile();
    const int albumMs = music ? AcAviFrameCount(AlbumLengthInput(&doc, s)).AlbumLengthMs : 0;
    const int audioMs = music ? GetAudioLength(s.Edit13) : 0;
    const bool together = s.Tag == 100 && s.CheckBox30;
    const int photos = doc.PhotoCount();
    TMediaLayerContext context = AlbumMediaLayerContext(s.SpinEdit1, s.SpinEdit2);
    context.ProgramFolder = w.ProgramFolder;
    context.ActImageInfo = GetActImageInfo;
    const int hideAt = together ? -1 : 2;
    const int hideMs = together ? 9999999 : 1000;
    const int end = doc.AddMediaLayer(context, endFile, 2 * photos + 1, 1000, hideAt, hideMs, QStringLiteral("Trailer"));
    if (end == 0)
        return;
    TSprinkleRcd& r = doc.Sprinkles(end);
    r.LayerID = 7;
    r.Url.Set(QString::fromLatin1(EndVideoUrl));
    r.AutoZoomEx = 1;
    if (together)
        r.AutoHide = 1;
    QString lastHideTM;
    if (!doc.LV1.empty()) {
        lastHideTM = doc.LV1.back().HideTM;
        doc.LV1.back().HideTM = SecondsText(endMs) + QStringLiteral(" s");
    }
    if (music && audioMs > 0) {
        const bool extend = s.CheckBox22 && albumMs < audioMs;
        const bool cut = s.CheckBox44 && audioMs < albumMs;
        if (extend || cut) {
            r.ShowTime = 1;
            r.ShowTimeValue = std::max(0, audioMs - endMs - startMs);
        }
        // Photos go on showing until the end animation comes.
        if (extend && !doc.LV1.empty())
            doc.LV1.back().HideTM = lastHideTM;
    }

    const QString sceneFile = s.ListBox2Hint;
    if (s.ListBox2ItemIndex > 0 && !sceneFile.isEmpty() && QFileInfo(sceneFile).isFile()) {
        const int scene =
            doc.AddMediaLayer(context, sceneFile, 2 * photos + 1, 1000, hideAt, hideMs, QStringLiteral("Trailer"));
        if (scene == 0)
            return;
        TSprinkleRcd& q = doc.Sprinkles(scene);
        const TSprinkleRcd& e = doc.Sprinkles(end);
        q.ShowTime = e.ShowTime;
        q.ShowTimeValue = e.ShowTimeValue;
        q.LayerID = 8;
        if (together)
            q.AutoHide = 1;
        const TAddSceneRcd& a = doc.PWAddScene;
        for (int i = 0; i < 8; ++i) {
            q.FontName[i] = a.FontName[i];
            q.FontStyle[i] = a.FontStyle[i];
            q.FontCharset[i] = a.FontCharSet[i];
            q.FontColor[i] = a.FontColor[i];
            q.Text[i] = a.Text[i];
            q.TextReSet[i] = a.TextSet[i];
            q.TextDepth[i] = a.TextDepth[i];
        }
        for (int i = 0; i < 16; ++i) {
            q._3DPhotoID[i] = a.PhotoID[i];
            q._3DPhotoSet[i] = a._3DPhotoSet[i];
        }
    }
}

bool TWrite::AddPhotoSoundLayers()
{
    if (!Rcd.PlayPhotoSounds)
        return true;
    for (int p = 0; p < PhotoCount; ++p) {
        const TPhotoHeader1& photo = Photos[static_cast<std::size_t>(p)];
        if (!photo.HasSound || photo.SoundSize <= 0)
            continue;
        TSprinkleRcd r{};
        r.Size = photo.SoundSize;
        r.Ext.Set(QStringLiteral(".wav"));
        r.ShowTime = 2 + 2 * p;
        r.tmpfileid = p;
        if (!AddSlot(r))
            return false;
    }
    return true;
}

bool TWrite::AddPhotoTextLayers()
{
    struct Variant {
        bool on;
        int layer;  // the text layer of the photo text page that draws it
        const TComboState& position;
        const TComboState& effect;
        const char* status;
        int kind;
    };
    const Variant variants[] = {
        {s.Ck16, 4, s.ComboBox17, s.ComboBox18, "Processing description ", 0},
        {s.Ck15, 3, s.ComboBox15, s.ComboBox16, "Processing shooting time", 1},
        {s.Ck14, 2, s.ComboBox13, s.ComboBox14, "Processing Photographer ", 2},
        {s.Ck13, 1, s.ComboBox12, s.ComboBox11, "Processing photo name ", 3},
    };
    // The texts are drawn by the photo text page's four text layers, with
    // their fonts and outlines.
    const auto textSettings = PhotoTextSettings(s, doc);
    TkdImageVcl textLayers;
    const QSize textDocument = PhotoTextDocumentSize(s, w.Screen);
    bool layersBuilt = false;
    for (const Variant& v : variants) {
        if (!v.on)
            continue;
        for (int p = 0; p < PhotoCount; ++p) {
            const TPhotoHeader1& photo = Photos[static_cast<std::size_t>(p)];
            QString text;
            switch (v.kind) {
            case 0: text = DescriptionText(photo.Description.Get()); break;
            case 1: text = QStringLiteral("Shooting time:") + ShootTimeText(photo.ShootTime); break;
            case 2:
                if (!photo.Photographer.Get().trimmed().isEmpty())
                    text = QStringLiteral("Photographer:") + photo.Photographer.Get();
                break;
            default:
                text = photo.Name.Get().trimmed().isEmpty() ? QStringLiteral("_") : photo.Name.Get();
                break;
            }
            if (text.isEmpty())
                continue;
            Progress(QString::fromLatin1(v.status) + QString::number(p + 1) + QLatin1Char('/') +
                         QString::number(PhotoCount) + QStringLiteral("..."),
                     p + 1, PhotoCount);

            const int slot = doc.SprinkleCount();   // the new layer's 0-based index
            TSprinkleRcd r{};
            r.Ext.Set(QStringLiteral(".bmp"));
            r.ShowTime = 2 + 2 * p;
            r.tmpfileid = p;
            // The picture is made anew for every write; an older file of the
            // same name is never stored in its place.
            const QString pictureFile = PhotoTextPictureName(slot);
            DeleteTempFile(pictureFile);
            if (!layersBuilt)
                layersBuilt = BuildPhotoTextLayers(textLayers, textDocument.width(), textDocument.height(),
                                                   textSettings);
            Bitmap picture;
            if (layersBuilt && PhotoTextPicture(textLayers, v.layer, text,
                                                textSettings[static_cast<size_t>(v.layer - 1)], picture)) {
                SetBmpBorder(picture, PhotoTextBorder);
                if (SaveBmpFile(picture, pictureFile)) {
                    RegisterTempFile(pictureFile);
                    const TMediaFacts facts = MeasureMediaFile(pictureFile);
                    r.Size = static_cast<std::int32_t>(facts.Size);
                    r.HideTime = 3 + 2 * p;
                    r.Type = 0;
                    r.ShowCount = 1;
                    r.PosX = std::max(0, v.position.ItemIndex);
                    r.PosY = 0;
                    r.LayerID = 8;
                    const int effect = std::max(0, v.effect.ItemIndex);
                    r.ShowEff = effect >= 12 ? effect - 10 : effect;
                    r.ShowWithAlpha = effect >= 12 ? 1 : 0;
                    r.HideEff = r.ShowEff;
                    r.ImgType = 0;
                    r.ImgW = picture.Width();
                    r.ImgH = picture.Height();
                    r.SrcMode = 770;
                    r.DstMode = 771;
                    r.ZoomX = 1.0f;
                    r.ZoomY = 1.0f;
                    r.Alpha = 100;
                    if (p < doc.PhotoCount()) {
                        const TPlaybackValues values = ReadPlaybackRow(doc.LV1[static_cast<std::size_t>(p)]);
                        r.ShowEffTM = values.ShowTMMs;
                        r.HideEffTM = values.HideTMMs;
                    } else {
                        r.ShowEffTM = r.HideEffTM = DefaultEffectTimeMs;
                    }
                }
            }
            if (!AddSlot(r))
                return false;
        }
    }
    return true;
}

void TWrite::PrepareMasks()
{
    doc.PhotoInfos.assign(static_cast<std::size_t>(PhotoCount), TPhotoInfoRcd{});
    for (int i = 0; i < PhotoCount; ++i) {
        TPhotoInfoRcd& info = doc.PhotoInfos[static_cast<std::size_t>(i)];
        info.MaskIndex = -1;
        if (i >= static_cast<int>(doc.LV3.size()))
            continue;
        const QString name = doc.LV3[static_cast<std::size_t>(i)].Mask;
        const QString file = w.ProgramFolder + QStringLiteral("Mask/") + name + QStringLiteral(".bmp");
        if (name.isEmpty() || !QFileInfo(file).isFile())
            continue;
        qsizetype at = maskFiles.indexOf(file);
        if (at < 0) {
            maskFiles.append(file);
            at = maskFiles.size() - 1;
        }
        info.MaskIndex = static_cast<std::int32_t>(at);
    }
    Rcd.MaskCount = static_cast<std::int32_t>(maskFiles.size());
}

bool TWrite::FillHeader()
{
    // A loading, start or background picture the player would draw otherwise
    // than the program shows it becomes a BMP of this write only. A picture
    // whose box is not ticked is not stored, and so not converted either (a
    // video album shows no loading picture).
    const std::pair<QString*, bool> pictures[] = {
        {&s.Edit2, s.Ck7 && mode != 1}, {&s.Edit3, s.CK8}, {&s.Edit4, s.Ck12}};
    for (const auto& [file, stored] : pictures) {
        if (!stored || file->isEmpty() || !QFileInfo(*file).isFile() || !StoredAsBmp(*file))
            continue;
        Bitmap picture;
        QString bmp;
        if (LoadImageGdiPlus(*file, picture, false, PackagePictureSide) &&
            NewTempFileName(QStringLiteral(".bmp"), bmp) && SaveBmpFile(picture, bmp))
            *file = bmp;
    }
    TAlbumInfoInputs in;
    in.VideoWrite = mode == 1;
    in.Screen = w.Screen;
    in.ScreenPixelsPerInch = w.ScreenPixelsPerInch;
    AlbumInfoInputsFromDocument(doc, PhotoCount, in);
    AlbumInfoMediaFromSettings(s, GetActImageInfo, in);
    in.MusicFontSize = GetFontSizeEx(s.Cb11.Text);
    const QByteArray password = EncodeLocal(s.Edit10);
    in.PasswordCode = albumdata::PasswordCodeOf(reinterpret_cast<const unsigned char*>(password.constData()),
                                                static_cast<std::size_t>(password.size()));
    for (const TMediaFacts* m : {&in.Loading, &in.StartAnim, &in.Background, &in.StartScene})
        if (m->Exists && m->TooLarge())
            return Fail(MediaTooLargeText(m->Path));
    for (int i = 0; i < doc.SceneFileCount(); ++i)
        if (IsMediaTooLarge(doc.SceneFiles[i]))
            return Fail(MediaTooLargeText(doc.SceneFiles[i]));
    FillAlbumInfo(s, in, Rcd, Effects);
    // A picture its player cannot show is never stored: the package is
    // refused, naming the picture and the readers' reason.
    for (const TStoredMedia& m : StoredMedia()) {
        const QString refused = m.Present ? MediaRefusalText(m.File) : QString();
        if (!refused.isEmpty())
            return Fail(refused);
    }
    ApplyAlbumInfoPageChanges(s, Effects);
    if (Effects.ClearMusicList)
        doc.Lv2.clear();
    return true;
}

bool TWrite::Run(const QString& fileName)
{
    target = fileName;
    // 1. The target goes first, read-only or not.
    if (QFileInfo::exists(fileName)) {
        QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(fileName);
        if (QFileInfo::exists(fileName))
            return Fail(QString::fromLatin1(OverwriteTargetFailedText));
    }
    // 2. End animation layers; 3. status; 4. header.
    listRows = doc.SprinkleCount();
    AddEndAnimationLayers();
    listRows = doc.SprinkleCount();
    Progress(PhotoCount > 100 ? QStringLiteral("Initializing(May stop responding for some time, please be patient)...")
                              : QStringLiteral("Initializing..."));
    if (!FillHeader())
        return false;
    // 6. Photo sounds and photo texts travel as layers.
    if (!AddPhotoSoundLayers() || !AddPhotoTextLayers())
        return false;
    Rcd.LayerCount = doc.SprinkleCount();
    // 7. Music rows whose file is gone: the album is made without them, and
    // the user is told which.
    for (int i = static_cast<int>(doc.Lv2.size()) - 1; i >= 0; --i) {
        const QString music = doc.Lv2[static_cast<std::size_t>(i)].MusicFile();
        if (!QFileInfo(music).isFile()) {
            doc.Lv2.erase(doc.Lv2.begin() + i);
            MissingMusic.push_back(i);
            w.Warnings.prepend(MusicLeftOutText(QDir::toNativeSeparators(music)));
        }
    }
    Rcd.MusicCount = static_cast<std::int32_t>(doc.Lv2.size());
    for (const TMusicRow& row : doc.Lv2)
        if (IsMediaTooLarge(row.MusicFile()) || (!row.Lyrics.isEmpty() && IsMediaTooLarge(row.Lyrics)))
            return Fail(MediaTooLargeText(IsMediaTooLarge(row.MusicFile()) ? row.MusicFile() : row.Lyrics));
    // 8. Masks.
    PrepareMasks();

    // 9. The file.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        w.WriteReason = DeviceReason(file);
        return Fail(QString::fromLatin1(CreateFileFailedText));
    }
    QIODevice* out = w.TargetDevice ? w.TargetDevice(file) : &file;
    if (!out)
        return Fail(QString::fromLatin1(CreateFileFailedText));
    const bool written = WriteSections(*out);
    if (out != &file)
        out->close();
    const bool flushed = file.flush();
    // The file's own refusal, with the system's reason (closing forgets it).
    const bool refused = file.error() != QFileDevice::NoError;
    if (refused)
        w.WriteReason = DeviceReason(file);
    file.close();
    if (!written)
        return false;
    if (!flushed || refused || file.error() != QFileDevice::NoError)
        return Fail(QString::fromLatin1(WriteLayerDataFailedText));
    return true;
}

std::vector<TWrite::TStoredMedia> TWrite::StoredMedia() const
{
    return {
        {Rcd.ShowLoading != 0, s.Edit2},
        {Rcd.ShowStartAnim != 0 && Rcd.StartAnimSize > 0, s.Edit3},
        {Rcd.ShowStartAnim != 0 && Rcd.StartAnimHasScene != 0, s.ListBox1Hint},
        {Rcd.ShowBackPicture != 0 && Rcd.BackPictureKind != albumdata::VideoBackKind, s.Edit4},
    };
}

bool TWrite::WriteSections(QIODevice& out)
{
    // Every count of the header is settled before the file is made.
    if (!WriteAll(out, &Rcd, sizeof Rcd))
        return Fail(QString::fromLatin1(WriteHeaderFailedText));

    // 10. Sections 2 to 5.
    for (const TStoredMedia& m : StoredMedia()) {
        if (!m.Present)
            continue;
        QString why;
        if (!CopyFile(out, m.File, why))
            return Fail(why);
    }

    // 12. Section 6.
    if (Rcd.ShowCaption && !WriteCaption(out))
        return false;

    // 13. Section 7.
    for (int i = 0; i < maskFiles.size(); ++i) {
        Progress(QStringLiteral("Writing mask data ") + QString::number(i + 1) + QLatin1Char('/') +
                     QString::number(maskFiles.size()) + QStringLiteral("..."),
                 i + 1, static_cast<int>(maskFiles.size()));
        QString why;
        const TMediaFacts facts = MeasureMediaFile(maskFiles[i]);
        if (facts.TooLarge() || !WriteU32(out, facts.Size) || !CopyFile(out, maskFiles[i], why))
            return Fail(QString::fromLatin1(WriteMaskFailedText));
    }

    // 14. Sections 8 and 9.
    std::vector<TMusicInfoRcd> music(doc.Lv2.size(), TMusicInfoRcd{});
    for (std::size_t i = 0; i < doc.Lv2.size(); ++i) {
        const TMusicRow& row = doc.Lv2[i];
        TMusicInfoRcd& m = music[i];
        m.HasLyrics = !row.Lyrics.isEmpty() && QFileInfo(row.Lyrics).isFile();
        m.MusicSize = MeasureMediaFile(row.MusicFile()).Size;
        m.LyricsSize = m.HasLyrics ? MeasureMediaFile(row.Lyrics).Size : 0;
        m.MusicExt.Set(LowerExtension(row.Caption));
        if (m.HasLyrics)
            m.LyricsExt.Set(LowerExtension(row.Lyrics));
    }
    if (!WriteAll(out, music.data(), static_cast<qint64>(music.size() * sizeof(TMusicInfoRcd))))
        return Fail(QString::fromLatin1(WriteMusicFailedText));
    for (std::size_t i = 0; i < doc.Lv2.size(); ++i) {
        Progress(QStringLiteral("Writing background music ") + QString::number(i + 1) + QLatin1Char('/') +
                     QString::number(doc.Lv2.size()) + QStringLiteral("..."),
                 static_cast<int>(i + 1), static_cast<int>(doc.Lv2.size()));
        QString why;
        if (!CopyFile(out, doc.Lv2[i].MusicFile(), why))
            return Fail(QString::fromLatin1(WriteMusicFailedText));
        if (music[i].HasLyrics && !CopyFile(out, doc.Lv2[i].Lyrics, why))
            return Fail(QString::fromLatin1(WriteLyricsFailedText));
    }

    // 15. Sections 10 and 11.
    if (!WritePhotos(out))
        return false;

    // 16, 17. Photo layers re-encoded, the others sized to the photos
    // stored, layer media prepared.
    ReWritePhotoLayers();
    FitPhotoLayersToStoredPhotos();
    if (!PrepareLayerMedia())
        return false;

    // 18. Section 12.
    for (int i = 1; i <= doc.SprinkleCount(); ++i)
        if (!WriteAll(out, &doc.Sprinkles(i), sizeof(TSprinkleRcd)))
            return Fail(QString::fromLatin1(WriteLayerTableFailedText));

    // 19. Section 13.
    if (!WriteLayerMedia(out))
        return false;

    // 21. Section 14.
    if (Rcd.Show3DObjects && !WriteThumbnails(out))
        return false;

    // 22. Section 15: the files the header measured.
    for (int i = 0; i < doc.SceneFileCount(); ++i) {
        if (Rcd.SceneFileSizes[i] == 0)
            continue;
        const TMediaFacts facts = MeasureMediaFile(doc.SceneFiles[i]);
        QString why;
        if (facts.Size != Rcd.SceneFileSizes[i] || !CopyFile(out, doc.SceneFiles[i], why))
            return Fail(QString::fromLatin1(WriteSceneDataFailedText));
    }
    return true;
}

bool TWrite::WriteCaption(QIODevice& out)
{
    // The caption as the caption page shows it, text effect included.
    const Bitmap picture = CaptionPicture(s, w.ProgramFolder, w.EditorFolder);
    const QByteArray bmp = picture.IsEmpty() ? QByteArray() : WriteBmpStream(picture);
    if (bmp.isEmpty() || !WriteU32(out, static_cast<std::uint32_t>(bmp.size())) ||
        !WriteAll(out, bmp.constData(), bmp.size()))
        return Fail(QString::fromLatin1(WriteCaptionFailedText));
    return true;
}

bool TWrite::WritePhotos(QIODevice& out)
{
    Progress(QStringLiteral("Scaling photos..."));
    const int tw = Rcd.FullScreen ? w.Screen.width() : Rcd.ViewWidth;
    const int th = Rcd.FullScreen ? w.Screen.height() : Rcd.ViewHeight;
    const bool video = s.Tag == 100;
    const bool best = video && s.ComboBox29.Text == QLatin1String("Smooth and clear (best quality)");
    doc.PhotoInfos.resize(static_cast<std::size_t>(PhotoCount), TPhotoInfoRcd{});
    struct Cleanup {
        QStringList& files;
        ~Cleanup()
        {
            for (const QString& f : files)
                if (!f.isEmpty())
                    DeleteTempFile(f);
        }
    } cleanup{scaledPhotos};
    photoScales.assign(static_cast<std::size_t>(PhotoCount), {1.0, 1.0});
    for (int i = 0; i < PhotoCount; ++i) {
        const TPhotoHeader1& photo = Photos[static_cast<std::size_t>(i)];
        TPhotoScaleResult scaled;
        std::int64_t size = 0;
        if ((best || PhotoFits(photo, tw, th)) && PhotoPackedAsIs(photo.Photo)) {
            // Stored byte for byte from the album, without a round trip
            // through a temporary file.
            scaledPhotos.append(QString());
            scaled.Width = photo.Width;
            scaled.Height = photo.Height;
            size = photo.Photo.size();
        } else {
            QString tmp;
            if (!NewTempFileName(QStringLiteral(".jpg"), tmp))
                return Fail(WritePhotoFailedText(photo.Name.Get()));
            scaledPhotos.append(tmp);
            QString why;
            if (!ReSizePhotoToJpg(photo, i, std::max(1, tw), std::max(1, th), tmp, best,
                                  AutoScalePhoto ? TPhotoScaling::Smooth : TPhotoScaling::Bicubic, JpegQuality,
                                  scaled, why))
                return Fail(WritePhotoFailedText(photo.Name.Get()));
            // A damaged photo that nothing decodes from would reach the
            // players as it is: the album is not made with it.
            QString damage;
            if (!scaled.Warning.isEmpty() && !IsWholeJpeg(photo.Photo, &damage))
                return Fail(WritePhotoFailedText(photo.Name.Get()) + QLatin1Char(' ') + damage);
            if (!scaled.Warning.isEmpty())
                w.Warnings.append(scaled.Warning);
            size = MeasureMediaFile(tmp).FullSize;
        }
        photoScales[static_cast<std::size_t>(i)] = {scaled.ScaleX, scaled.ScaleY};
        Progress(QStringLiteral("Scaling photos(") + QString::number(i + 1) + QLatin1Char('/') +
                     QString::number(PhotoCount) + QStringLiteral(")..."),
                 i + 1, PhotoCount);

        TPhotoInfoRcd& info = doc.PhotoInfos[static_cast<std::size_t>(i)];
        if (size > static_cast<std::int64_t>(MaxMediaFileBytes))
            return Fail(MediaTooLargeText(photo.Name.Get()));
        info.FilePos = 0;
        info.JpegSize = static_cast<std::uint32_t>(size);
        if (i < doc.PhotoCount()) {
            const TPlaybackValues v = ReadPlaybackRow(doc.LV1[static_cast<std::size_t>(i)]);
            info.Duration = std::max(0, v.DurationMs);
            info.ShowEff = v.ShowEffect;
            info.HideEff = v.HideEffect;
            info.ShowTM = v.ShowTMMs;
            info.HideTM = v.HideTMMs;
            info.Zoom = v.Scaling;
            info.ShowEnd = v.ShowTMMs + info.Duration;
        }
        info.FillScale = 100;
        double pw = scaled.Width;
        double ph = scaled.Height;
        double fw = tw;
        double fh = th;
        if (best) {
            fw = fh = BestQualitySide;
            if (pw > BestQualitySide || ph > BestQualitySide) {
                const double f = std::max(pw, ph) / BestQualitySide;
                pw /= f;
                ph /= f;
            }
        }
        if (s.CheckBox37 && pw > 0 && ph > 0 && tw > 0 && th > 0 &&
            std::abs(pw / ph - static_cast<double>(tw) / th) > 1e-9)
            info.FillScale = static_cast<std::int32_t>(std::lround(100.0 * std::max(fw / pw, fh / ph)));
    }
    if (!WriteAll(out, doc.PhotoInfos.data(), static_cast<qint64>(doc.PhotoInfos.size() * sizeof(TPhotoInfoRcd))))
        return Fail(WritePhotoFailedText(PhotoCount > 0 ? Photos[0].Name.Get() : QString()));
    Progress(QStringLiteral("Writing photos data..."));
    for (int i = 0; i < PhotoCount; ++i) {
        Progress(QStringLiteral("Writing photos data") + QString::number(i + 1) + QLatin1Char('/') +
                     QString::number(PhotoCount) + QStringLiteral("..."),
                 i + 1, PhotoCount);
        QString why;
        const QByteArray& bytes = Photos[static_cast<std::size_t>(i)].Photo;
        const bool copied = scaledPhotos[i].isEmpty() ? WriteAll(out, bytes.constData(), bytes.size())
                                                      : CopyFile(out, scaledPhotos[i], why);
        if (!scaledPhotos[i].isEmpty())
            DeleteTempFile(scaledPhotos[i]);
        if (!copied)
            return Fail(WritePhotoFailedText(Photos[static_cast<std::size_t>(i)].Name.Get()));
    }
    return true;
}

void TWrite::ReWritePhotoLayers()
{
    const QString templ = s.BitBtn61Hint;
    if (templ.isEmpty() || !QFileInfo(templ).isFile() || PhotoCount <= 0 ||
        ReadIniInt(QStringLiteral("RadedoVIV"), QStringLiteral("ReWritePhotoData"), 0, templ) != 1)
        return;
    // The same template says how a photo layer is sized: by the window's width
    // with the photo's proportion, or by the photo's own size.
    const bool byWindow = ReadIniInt(QStringLiteral("RadedoVIV"), QStringLiteral("PhotoZoomByWindow"), 0, templ) == 1;
    Progress(QStringLiteral("Updating photo embellishment..."));
    for (int i = 1; i <= listRows; ++i) {
        TSprinkleEntry& layer = doc.Layer(i);
        if (layer.Caption.size() <= 7 || !IsPhotoCaption(layer.Caption))
            continue;
        bool ok = false;
        const int n = layer.Caption.mid(7).toInt(&ok);
        if (!ok)
            continue;
        const int photo = (((n - 1) % PhotoCount) + PhotoCount) % PhotoCount;
        QString jpg;
        QString why;
        TPhotoLayerRewrite result;
        TSprinkleRcd& r = layer.Rcd;
        if (!NewTempFileName(QStringLiteral(".jpg"), jpg) ||
            !ReWritePhotoJpeg(Photos[static_cast<std::size_t>(photo)], r.ZoomX, r.ZoomY, byWindow,
                              s.SpinEdit1, JpegQuality, jpg, result, why))
            continue;
        layer.Caption = jpg;
        r.Ext.Set(QStringLiteral(".jpg"));
        r.ImgW = result.Width;
        r.ImgH = result.Height;
        r.ZoomX = static_cast<float>(result.ZoomX);
        r.ZoomY = static_cast<float>(result.ZoomY);
        for (int k = 0; k < std::min<int>(r.StateCount, SprinkleStateMax); ++k) {
            r.State[k]._ScaleX = static_cast<float>(r.State[k]._ScaleX * result.KeyScaleX);
            r.State[k]._ScaleY = static_cast<float>(r.State[k]._ScaleY * result.KeyScaleY);
        }
    }
}

// The players draw an album-photo layer from the photo as stored, at the
// layer's zoom: where the photo was stored smaller, the zoom grows by as much,
// so that the layer keeps its size on screen. Layers made into pictures of
// their own just before were sized from the album's photo and are left alone.
void TWrite::FitPhotoLayersToStoredPhotos()
{
    if (photoScales.empty())
        return;
    const int photos = static_cast<int>(photoScales.size());
    for (int i = 1; i <= doc.SprinkleCount(); ++i) {
        TSprinkleRcd& r = doc.Sprinkles(i);
        if (r.Ext.Get() != QLatin1String(".PHO"))
            continue;
        // The players take the photo number modulo the photo count.
        const auto& [sx, sy] = photoScales[static_cast<std::size_t>(((r.PhotoID % photos) + photos) % photos)];
        if (sx > 0 && sy > 0) {
            r.ZoomX = static_cast<float>(r.ZoomX / sx);
            r.ZoomY = static_cast<float>(r.ZoomY / sy);
        }
    }
}

bool TWrite::PrepareLayerMedia()
{
    struct Stored {
        QString file;
        std::int32_t alpha;
        std::uint8_t useMask;
        QByteArray mask;
        int index;
    };
    std::vector<Stored> stored;
    for (int i = 1; i <= doc.SprinkleCount(); ++i) {
        TSprinkleEntry& layer = doc.Layer(i);
        TSprinkleRcd& r = layer.Rcd;
        // Masks, for every layer.
        if (r.UseMask) {
            const TMediaFacts mask = MeasureMediaFile(r.MaskFile.Get());
            if (!mask.Exists) {
                r.UseMask = 0;
                r.MaskSize = 0;
            } else if (mask.TooLarge()) {
                return Fail(MediaTooLargeText(mask.Path));
            } else {
                r.MaskSize = static_cast<std::int32_t>(mask.Size);
            }
        }
        if (i > listRows)
            continue;   // the layers this write added carry their own sizes
        if (IsPhotoCaption(layer.Caption)) {
            r.Size = 0;   // the player takes the album's photo
            continue;
        }
        if (r.isVideo && VideoLayersByRenderer())
            continue;   // the renderer opens the video itself
        QString file = LayerFile(layer.Caption, w.ProgramFolder);
        // The rows showing a converted picture take its BMP; a picture stored
        // smaller than its file (held, of stored) keeps each row's size on the
        // screen: its frame shrinks with it and is zoomed that much more.
        const auto convertedRows = [&](const QString& bmp, QSize stored, QSize held) {
            for (int k = i; k <= listRows; ++k) {
                if (LayerFile(doc.Layer(k).Caption, w.ProgramFolder).compare(file, Qt::CaseInsensitive) != 0)
                    continue;
                doc.Layer(k).Caption = bmp;
                TSprinkleRcd& row = doc.Layer(k).Rcd;
                row.Ext.Set(QStringLiteral(".bmp"));
                if (held == stored || stored.isEmpty() || held.isEmpty())
                    continue;
                const int frameW = row.ImgW > 0 ? std::min(row.ImgW, stored.width()) : stored.width();
                const int frameH = row.ImgH > 0 ? std::min(row.ImgH, stored.height()) : stored.height();
                const int heldW = std::max(1, int(qint64(frameW) * held.width() / stored.width()));
                const int heldH = std::max(1, int(qint64(frameH) * held.height() / stored.height()));
                if (!(row.ZoomX > 0 && row.ZoomY > 0))
                    row.ZoomX = row.ZoomY = 1;
                row.ZoomX *= float(frameW) / float(heldW);
                row.ZoomY *= float(frameH) / float(heldH);
                row.ImgW = heldW;
                row.ImgH = heldH;
            }
            file = bmp;
        };
        // A kind the player does not draw from its own bytes (PNG, TIFF,
        // WebP) becomes a BMP with its transparency; a CMYK or turned JPEG a
        // plain one; a picture stored as its file holds it is stored under
        // the kind its bytes are, whatever its name says.
        const PictureKind* kind = PictureKindOfFile(file);
        if (kind && !StoredAsBmp(file))
            r.Ext.Set(FileKindExtension(file));
        if (kind && !kind->PlayerDrawsAsStored) {
            QString bmp;
            QSize stored;
            if (ConvertPngToBmp(file, bmp, &stored)) {
                int heldW = 0, heldH = 0;
                GetImageSizeGdiPlus(bmp, heldW, heldH);
                convertedRows(bmp, stored, QSize(heldW, heldH));
            }
        } else if (QFileInfo(file).isFile() && StoredAsBmp(file)) {
            Bitmap picture;
            QString bmp;
            int storedW = 0, storedH = 0;
            if (GetImageSizeGdiPlus(file, storedW, storedH) && LoadImageGdiPlus(file, picture, false, PackagePictureSide) &&
                NewTempFileName(QStringLiteral(".bmp"), bmp) && SaveBmpFile(picture, bmp))
                convertedRows(bmp, QSize(storedW, storedH), QSize(picture.Width(), picture.Height()));
        }
        if (r.isVideo) {
            QString qzv = r.VideoUrl.Get();
            if (LowerExtension(r.Ext.Get()) != QLatin1String(".qzv") && LowerExtension(qzv) != QLatin1String(".qzv")) {
                QString target;
                QString why;
                // The bars run over the source frames and then show the step again.
                const QString status = shownStatus;
                const int position = shownPosition;
                const int max = shownMax;
                const bool converted =
                    NewTempFileName(QStringLiteral(".qzv"), target) &&
                    VideoToQZV(qzv, target, LayerVideoFps, LayerVideoQuality, why,
                               [&](int done, int total) { Progress(status, done, total); });
                Progress(status, position, max);
                if (converted)
                    qzv = target;
                else
                    qzv.clear();
            }
            if (!qzv.isEmpty()) {
                r.Ext.Set(QStringLiteral(".qzv"));
                r.VideoUrl.Set(qzv);
                r.PhotoID = -10;
                layer.Caption = qzv;
                file = qzv;
            }
        }
        const TMediaFacts facts = MeasureMediaFile(file);
        if (!facts.Exists) {
            r.Size = 0;
            r.PhotoID = -1;
            continue;
        }
        if (facts.TooLarge())
            return Fail(MediaTooLargeText(file));
        r.Size = static_cast<std::int32_t>(facts.Size);
        const auto same = std::find_if(stored.begin(), stored.end(), [&](const Stored& e) {
            return e.file.compare(file, Qt::CaseInsensitive) == 0 && e.alpha == r.Alpha && e.useMask == r.UseMask &&
                   e.mask == r.MaskFile.Bytes();
        });
        if (same != stored.end()) {
            r.Size = 0;
            r.PhotoID = same->index;
            continue;
        }
        stored.push_back({file, r.Alpha, r.UseMask, r.MaskFile.Bytes(), i - 1});
    }
    return true;
}

bool TWrite::WriteLayerMedia(QIODevice& out)
{
    const int count = doc.SprinkleCount();
    for (int i = 1; i <= count; ++i) {
        Progress(QStringLiteral("Writing embellishment ") + QString::number(i) + QLatin1Char('/') +
                     QString::number(count) + QStringLiteral("..."),
                 i, count);
        const TSprinkleEntry& layer = doc.Layer(i);
        const TSprinkleRcd& r = layer.Rcd;
        const bool added = i > listRows;
        const bool media = r.Size > 0 && !(r.isVideo && VideoLayersByRenderer());
        if (media) {
            QString why;
            bool ok = false;
            if (added && LowerExtension(r.Ext.Get()) == QLatin1String(".wav")) {
                // The photo's sound, from the file that holds it.
                const int p = r.tmpfileid;
                if (p >= 0 && p < PhotoCount) {
                    const TPhotoHeader1& photo = Photos[static_cast<std::size_t>(p)];
                    QFile sound(photo.SoundFile);
                    if (sound.open(QIODevice::ReadOnly) && sound.seek(photo.SoundOffset)) {
                        const QByteArray bytes = sound.read(r.Size);
                        ok = bytes.size() == r.Size && WriteAll(out, bytes.constData(), bytes.size());
                    }
                }
            } else {
                const QString file = added ? PhotoTextPictureName(i - 1) : LayerFile(layer.Caption, w.ProgramFolder);
                const TMediaFacts facts = MeasureMediaFile(file);
                // Exactly the bytes the table announced.
                ok = facts.Exists && facts.FullSize == r.Size && CopyFile(out, file, why);
            }
            if (!ok) {
                QString text = QString::fromLatin1(WriteLayerDataFailedText) + why;
                const std::int64_t free = GetPathDiskFree(QFileInfo(target).absolutePath());
                if (free >= 0 && free < static_cast<std::int64_t>(r.Size) + 1000)
                    text += QString::fromLatin1(DiskFullText);
                return Fail(text);
            }
        }
        if (r.UseMask) {
            QString why;
            const TMediaFacts mask = MeasureMediaFile(r.MaskFile.Get());
            if (mask.FullSize != r.MaskSize || !CopyFile(out, mask.Path, why))
                return Fail(QString::fromLatin1(WriteLayerMaskFailedText));
        }
    }
    return true;
}

bool TWrite::WriteThumbnails(QIODevice& out)
{
    Progress(QStringLiteral("Writing photo thumbnails..."));
    for (int i = 0; i < PhotoCount; ++i) {
        QByteArray thumbnail;
        if (!PhotoThumbnailJpeg(Photos[static_cast<std::size_t>(i)].Photo, thumbnail))
            thumbnail.clear();
        if (!WriteU32(out, static_cast<std::uint32_t>(thumbnail.size())) ||
            !WriteAll(out, thumbnail.constData(), thumbnail.size()))
            return Fail(QString::fromLatin1(WriteThumbnailsFailedText));
    }
    return true;
}

} // namespace

TAlbumDataWriter::TAlbumDataWriter(TEnhancedDocument& document, TWizardSettings& settings)
    : ProgramFolder(::ProgramFolder()), EditorFolder(ImageEditorFolder()), document_(document), settings_(settings)
{
}

bool TAlbumDataWriter::SaveAlbumInfo(const QString& fileName, int mode)
{
    ErrorText.clear();
    WriteReason.clear();
    Warnings.clear();
    Header = TAlbumInfoRcd{};
    // The write works on the document and on a copy of the settings; the
    // guard puts the document back on every way out.
    TWizardSettings settings = settings_;
    bool ok = false;
    TAlbumInfoEffects effects;
    std::vector<int> missingMusic;
    {
        TEnhancedDocumentGuard guard(document_);
        TWrite write(*this, document_, settings, mode);
        ok = write.Run(fileName);
        Header = write.Rcd;
        ErrorText = write.Error;
        effects = write.Effects;
        missingMusic = write.MissingMusic;
    }
    if (!ok) {
        QFile::remove(fileName);
        return false;
    }
    // What stays after a successful write: music rows whose file is gone,
    // switches whose content is missing, the depths for the next wizard, the
    // album's title. A video's data holds no music (the export brings its
    // own), but the album's list stays for its templates and programs.
    for (int row : missingMusic)   // from the last row down
        if (row < static_cast<int>(document_.Lv2.size()))
            document_.Lv2.erase(document_.Lv2.begin() + row);
    ApplyAlbumInfoPageChanges(settings_, effects);
    StoreStereoDepths(effects);
    AlbumHeader.Title.Set(settings_.Edit1.left(CaptionTitleChars));
    return true;
}
