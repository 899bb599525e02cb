#include "flash/FlashBuild.h"

#include "flash/BmpEx.h"
#include "flash/FlashPictures.h"
#include "platform/OrderedJobs.h"
#include "album/AlbumModel.h"
#include "imaging/CutBitmap.h"
#include "imaging/Resample.h"
#include "media/VideoOptions.h"
#include "platform/BesideFile.h"
#include "platform/BmpStream.h"
#include "platform/DelphiMath.h"
#include "platform/Folders.h"
#include "platform/JpegImage.h"
#include "platform/MessageBox.h"
#include "platform/ShellOpen.h"
#include "platform/WriteFailure.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const QString Seconds = QStringLiteral(" 秒");
const QString DefaultEffectTime = QStringLiteral("1.5 秒");
constexpr int DefaultEffectMs = 1500;
// The photos are sent again while the music outlasts them by more than this.
constexpr int LoopThresholdMs = 8000;
// Keeps a display time in milliseconds within an Integer.
constexpr int MaxDisplaySeconds = 2000000;

bool FileExists(const QString& fileName)
{
    return !fileName.isEmpty() && QFileInfo(fileName).isFile();
}

std::uint32_t ColorToRgb(TColor c)
{
    return (std::uint32_t(ColorRed(c)) << 16) | (std::uint32_t(ColorGreen(c)) << 8) | std::uint32_t(ColorBlue(c));
}

const std::uint8_t* Data(const QByteArray& b)
{
    return reinterpret_cast<const std::uint8_t*>(b.constData());
}

std::uint32_t Size(const QByteArray& b)
{
    return static_cast<std::uint32_t>(b.size());
}

QString HtmlEscaped(const QString& text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

// A file name as a link relative to the page: every byte that is not plainly
// safe in a URL is percent-encoded, so "#", "?", "%" and blanks stay part of
// the name.
QString RelativeLink(const QString& fileName)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(fileName));
}

// Photo and mask decoding for the photo area.
bool DecodeFitted(const QByteArray& jpegBytes, int areaWidth, int areaHeight, bool enlarge, Bitmap& target)
{
    JpegImage jpeg;
    if (!jpeg.LoadFromBytes(jpegBytes))
        return false;
    // Fitted as the photo is shown: turned as its EXIF orientation asks.
    const int w = jpeg.UprightWidth(), h = jpeg.UprightHeight();
    if (w < 1 || h < 1 || areaWidth < 1 || areaHeight < 1)
        return false;
    int tw = w, th = h;
    if (w > areaWidth || h > areaHeight || enlarge) {
        const double sx = double(w) / areaWidth, sy = double(h) / areaHeight;
        if (sx >= sy) {
            tw = areaWidth;
            th = static_cast<int>(DelphiRound(h / sx));
        } else {
            tw = static_cast<int>(DelphiRound(w / sy));
            th = areaHeight;
        }
        tw = std::max(tw, 1);
        th = std::max(th, 1);
    }
    // Decode no larger than needed, in eighths of the size: the decoder's own
    // scaling is far cheaper than resampling the whole picture.
    int eighths = 8;
    for (int m = 1; m < 8; ++m) {
        if ((qint64(w) * m + 7) / 8 >= tw && (qint64(h) * m + 7) / 8 >= th) {
            eighths = m;
            break;
        }
    }
    Bitmap picture;
    if (!jpeg.DecodeScaled(picture, eighths) || picture.IsEmpty())
        return false;
    JpegImage::TurnUpright(picture, jpeg.ExifTurn());
    if (picture.Width() == tw && picture.Height() == th) {
        target = std::move(picture);
        return true;
    }
    return ShrinkBicubic24(picture, target, tw, th) && !target.IsEmpty();
}

// What fitting one photo needs, taken from the album and the wizard on the
// build's thread, so that the fitting itself may run on any thread.
struct TPhotoFitJob {
    QByteArray Jpeg;
    int AreaWidth = 0;
    int AreaHeight = 0;
    bool Enlarge = false;
    QString MaskFile;  // "" for none
};

TPhotoFitJob PhotoFitJob(const TFlashWizardModel& model, int index)
{
    TPhotoFitJob job;
    job.Jpeg = Photos[static_cast<std::size_t>(index)].Photo;
    job.AreaWidth = model.PhotoAreaWidth();
    job.AreaHeight = model.PhotoAreaHeight();
    job.Enlarge = model.CheckBox19;
    if (index < static_cast<int>(model.LV3.size())) {
        job.MaskFile = FlashMaskFile(model.LV3[static_cast<std::size_t>(index)].SubItem(0));
    }
    return job;
}

// The photo as a one-frame bmpex, empty when it cannot be decoded.
QByteArray FitPhoto(const TPhotoFitJob& job)
{
    try {
        Bitmap target;
        if (!DecodeFitted(job.Jpeg, job.AreaWidth, job.AreaHeight, job.Enlarge, target))
            return {};
        if (!job.MaskFile.isEmpty())
            ApplyMaskFile(job.MaskFile, target);
        QByteArray stream;
        MakeBmpExWithBmp(target, stream);
        return stream;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool ValidPhotoIndex(int index)
{
    return index >= 0 && index < PhotoCount && index < static_cast<int>(Photos.size());
}

}  // namespace

// Photos fitted ahead on workers in the order the build sends them, while the
// writer takes the one before; a photo asked for out of that order is fitted
// on the build's thread. What is held stays within the workers' number.
class TPhotoFitter {
public:
    TPhotoFitter(const TFlashWizardModel& model, int count) : model_(model), count_(count) {}

    QByteArray Take(int row)
    {
        QByteArray stream;
        if (jobs_.Running() > 0 && row == next_) {
            stream = jobs_.TakeOldest();
            ++next_;
        } else {
            while (jobs_.Running() > 0)
                jobs_.TakeOldest();
            GetPhotoBmpEx(model_, row, stream);
            next_ = queued_ = row + 1;
        }
        while (queued_ < count_ && jobs_.Running() < jobs_.Limit() && ValidPhotoIndex(queued_)) {
            jobs_.Start([job = PhotoFitJob(model_, queued_)] { return FitPhoto(job); });
            ++queued_;
        }
        return stream;
    }

private:
    const TFlashWizardModel& model_;
    int count_;
    int next_ = 0;    // the row of the oldest job
    int queued_ = 0;  // the next row to queue
    TOrderedJobs<QByteArray> jobs_;
};

namespace {

// number ("1.5") as milliseconds; false when it is no number of seconds.
bool EffectSecondsMs(QString number, int& ms)
{
    number = number.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double seconds = number.toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || std::fabs(seconds) > 1.0e6)
        return false;
    ms = static_cast<int>(DelphiRound(static_cast<long double>(seconds) * 1000.0L));
    return true;
}

} // namespace

int FlashEffectTimeMs(const QString& text)
{
    const int p = text.indexOf(Seconds);
    int ms = DefaultEffectMs;
    return p >= 0 && EffectSecondsMs(text.left(p), ms) ? ms : DefaultEffectMs;
}

QString FinishedFlashEffectTime(const QString& boxText)
{
    const int p = boxText.indexOf(Seconds);
    int ms = 0;
    return EffectSecondsMs(p < 0 ? boxText : boxText.left(p), ms) ? boxText : DefaultEffectTime;
}

TFlashPhotoTimes FlashPhotoRowTimes(TFlashListRow& row)
{
    for (int i : {3, 4})
        if (row.SubItem(i) == Seconds)
            row.SetSubItem(i, DefaultEffectTime);
    TFlashPhotoTimes t;
    t.DisplayMs = std::min(LeadingInteger(row.SubItem(0)), MaxDisplaySeconds) * 1000;
    t.ShowEffectMs = FlashEffectTimeMs(row.SubItem(3));
    t.HideEffectMs = FlashEffectTimeMs(row.SubItem(4));
    return t;
}

bool GetPhotoBmpEx(const TFlashWizardModel& model, int index, QByteArray& stream)
{
    stream.clear();
    if (!ValidPhotoIndex(index))
        return false;
    stream = FitPhoto(PhotoFitJob(model, index));
    return !stream.isEmpty();
}

QByteArray FlashWebPage(const QString& movieFileName, int width, int height, const QString& pluginHost)
{
    const QString title = HtmlEscaped(movieFileName);
    const QString link = HtmlEscaped(RelativeLink(movieFileName));
    QString host = pluginHost.trimmed();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    host = HtmlEscaped(host);
    const QString w = QString::number(width), h = QString::number(height);
    const QStringList lines = {
        QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"zh-CN\" lang=\"zh-CN\">"),
        QStringLiteral("<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"),
        QStringLiteral("<title>") + title +
            QStringLiteral("</title></head><body bgcolor=\"#ffffff\" leftmargin=0 topmargin=0 rightmargin=0 "
                           "bottommargin=0>"),
        QStringLiteral("<!-- saved from url=(0013)about:internet -->"),
        QStringLiteral("<object classid=\"clsid:d27cdb6e-ae6d-11cf-96b8-444553540000\" codebase=\"") + host +
            QStringLiteral("/pub/shockwave/cabs/flash/swflash.cab#version=8,0,0,0\" width=\"") + w +
            QStringLiteral("\" height=\"") + h + QStringLiteral("\" id=\"Flash1\" align=\"middle\">"),
        QStringLiteral("<param name=\"allowScriptAccess\" value=\"sameDomain\" />"),
        QStringLiteral("<param name=\"movie\" value=\"") + link +
            QStringLiteral("\" /><param name=\"quality\" value=\"high\" /><param name=\"bgcolor\" "
                           "value=\"#ffffff\" /><embed src=\"") +
            link + QStringLiteral("\" quality=\"high\" bgcolor=\"#ffffff\" width=\"") + w +
            QStringLiteral("\" height=\"") + h +
            QStringLiteral("\" name=\"Flash1\" align=\"middle\" allowScriptAccess=\"sameDomain\" "
                           "type=\"application/x-shockwave-flash\" pluginspage=\"") +
            host + QStringLiteral("/go/getflashplayer\" />"),
        QStringLiteral("</object></body></html>"),
    };
    QByteArray page;
    for (const QString& line : lines)
        page += line.toUtf8() + "\r\n";
    return page;
}

TFlashBuild::TFlashBuild(TFlashWizardModel& model, TFlashWriter& writer, TFlashBuildUi ui)
    : OpenPage(ShellOpenFile), model_(model), writer_(writer), ui_(std::move(ui))
{
}

TFlashBuild::~TFlashBuild() = default;

void TFlashBuild::Error(const QString& text)
{
    // Once the movie's data could not be written, what fails after it says
    // no more.
    if (writeFailed_)
        return;
    const QString reason = writer_.WriteFailureReason();
    if (reason.isEmpty()) {
        ShowMessage(ui_.Owner, text, MsgIcon::Error);
        return;
    }
    writeFailed_ = true;
    ShowWriteFailure(ui_.Owner, TWriter::FlashMovie, WriteFailureText(text, movieFile_, reason));
}

void TFlashBuild::Status(const QString& text)
{
    if (ui_.Status)
        ui_.Status(text);
}

void TFlashBuild::Progress(int max, int position)
{
    if (ui_.Progress)
        ui_.Progress(max, position);
}

void TFlashBuild::ProcessMessages()
{
    if (ui_.ProcessMessages)
        ui_.ProcessMessages();
}

bool TFlashBuild::MakeFlash(const QString& fileName)
{
    // The build processes window messages as it goes: a second click on
    // "generate" must not start a build inside the running one.
    static bool running = false;
    if (running)
        return false;
    running = true;
    struct Done {
        ~Done() { running = false; }
    } done;
    LeftOut.clear();
    WebPageFile.clear();
    movieFile_ = fileName;
    writeFailed_ = false;
    // The page is the movie's name with ".html": a movie of that name would be
    // overwritten by its own page.
    if (FlashPageFile(fileName) == fileName) {
        Error(QStringLiteral("影片的文件名不能是网页的文件名：") + fileName + QStringLiteral("\r\n请使用 .swf 扩展名。"));
        return false;
    }
    // The movie and its page are written beside their names and take them
    // together at the end.
    TOutputGroup group;
    const QString movie = group.Add(fileName);
    if (movie.isEmpty()) {
        ShowWriteFailure(ui_.Owner, TWriter::FlashMovie,
                         WriteFailureText(QStringLiteral("写入Flash到文件失败！ ") + fileName, fileName, group.ErrorText));
        return false;
    }
    bool ok = false;
    try {
        ok = Build(fileName, movie);
    } catch (...) {
        ok = false;
    }
    // Released on every path, so the next build starts from a clean writer.
    try {
        writer_.FreeFlashObj();
    } catch (...) {
    }
    if (!ok)
        return false;
    const QString page = FlashPageFile(fileName);
    const QString pagePart = group.Add(page);
    if (QString why = group.ErrorText; pagePart.isEmpty() || !WritePage(fileName, pagePart, why)) {
        // A movie without its page is not what was asked for: neither takes
        // its name, and an older movie stays as it was.
        ShowWriteFailure(ui_.Owner, TWriter::FlashMovie,
                         QStringLiteral("无法写入网页文件：") + page + QStringLiteral("\r\n影片没有生成。\r\n") + why);
        return false;
    }
    if (!group.Commit(ui_.Stop)) {
        // A stop given as the movie was finished is the stop's: nothing to
        // say. Otherwise the file whose name took nothing is named.
        if (group.FailedFile == page)
            ShowWriteFailure(ui_.Owner, TWriter::FlashMovie,
                             QStringLiteral("无法写入网页文件：") + page + QStringLiteral("\r\n影片没有生成。\r\n")
                                 + group.ErrorText);
        else if (!group.FailedFile.isEmpty())
            ShowWriteFailure(ui_.Owner, TWriter::FlashMovie,
                             QStringLiteral("写入Flash到文件失败！ ") + fileName + QStringLiteral("：") + group.Reason);
        return false;
    }
    WebPageFile = page;
    if (OpenPage)
        OpenPage(page);
    if (!LeftOut.isEmpty())
        ShowMessage(ui_.Owner, QStringLiteral("以下点缀没有加入影片：\r\n\r\n") + LeftOut.join(QStringLiteral("\r\n")),
                    MsgIcon::Information);
    return true;
}

qint64 TFlashBuild::SendPhoto(int row)
{
    TFlashListRow& r = model_.LV1[static_cast<std::size_t>(row)];
    const TFlashPhotoTimes t = FlashPhotoRowTimes(r);
    const int showEffect = std::max<int>(0, static_cast<int>(model_.Cb5.indexOf(r.SubItem(1))));
    const int hideEffect = std::max<int>(0, static_cast<int>(model_.Cb6.indexOf(r.SubItem(2))));
    const QByteArray stream = fitter_ ? fitter_->Take(row) : QByteArray();
    const TFlashFont& font = model_.PhotoTextFont;
    const bool sent = !stream.isEmpty() &&
                      writer_.AddPhoto(Data(stream), Size(stream), t.DisplayMs, showEffect, t.ShowEffectMs,
                                       hideEffect, t.HideEffectMs, model_.CheckBox19, false, QString(), font.Name,
                                       font.Size, ColorToRgb(font.Color), font.Bold, font.Italic, font.Underline,
                                       font.StrikeOut, model_.CheckBox17, model_.SpinEdit7, model_.ColorBox4);
    if (!sent)
        Error(QStringLiteral("添加第 ") + QString::number(row + 1) + QStringLiteral(" 幅相片失败！"));
    return t.TotalMs();
}

bool TFlashBuild::Build(const QString& fileName, const QString& into)
{
    TFlashWizardModel& m = model_;
    // 1. The movie.
    if (!writer_.CreateFlash(m.SpinEdit1, m.SpinEdit2, m.PhotoAreaWidth(), m.PhotoAreaHeight(), m.CheckBox15,
                             [this](int max, int position) { Progress(max, position); })) {
        Error(QStringLiteral("创建Flash失败！"));
        return false;
    }
    QByteArray stream;
    // 2. Loading animation; a picture that does not convert is left out.
    if (m.Ck7 && FileExists(m.Edit2) && MakeBmpEx(m.Edit2, stream, 100, 0) && !stream.isEmpty() &&
        !writer_.CreateLoading(m.CorBox2, Data(stream), Size(stream))) {
        Error(QStringLiteral("创建载入动画失败！"));
        return false;
    }
    // 3. Caption, cut to what can be seen of it.
    if (m.Ck1) {
        Bitmap title = m.TitlePicture;
        CutBitmap(title);
        MakeBmpExWithBmp(title, stream);
        if (!writer_.CreateTitle(Data(stream), Size(stream), (m.SpinEdit1 - title.Width()) / 2, 8))
            Error(QStringLiteral("添加标题失败！"));
        if (Stopped())
            return false;
    }
    // 4. Opening animation.
    if (m.CK8 && FileExists(m.Edit3) && MakeBmpEx(m.Edit3, stream, 100, 0) && !stream.isEmpty() &&
        !writer_.CreatePTDH(m.CorBox3, Data(stream), Size(stream))) {
        Error(QStringLiteral("创建片头动画失败！"));
        return false;
    }
    // 5. Background: gradient, picture, or the plain colour when neither is had.
    {
        const bool picture = m.Ck12 && FileExists(m.Edit4);
        bool made = false, ok = true;
        if (m.Ck11) {
            ok = writer_.CreateBackGround(m.CorBox5, m.CorBox6, m.Cb4, nullptr, 0, 0);
            made = true;
        }
        if (ok && picture && MakeBmpEx(m.Edit4, stream, 100, 0) && !stream.isEmpty()) {
            ok = writer_.CreateBackGround(m.CorBox4, m.CorBox4, 0, Data(stream), Size(stream), m.ComboBox1);
            made = true;
        }
        if (ok && !made)
            ok = writer_.CreateBackGround(m.CorBox4, m.CorBox4, 0, nullptr, 0, 0);
        if (!ok) {
            Error(QStringLiteral("创建背景失败！"));
            return false;
        }
    }
    // 6. Music with its lyrics.
    Status(QStringLiteral("正在处理背景音乐..."));
    const int musicRows = static_cast<int>(m.Lv2.size());
    Progress(musicRows, 0);
    for (int i = 0; i < musicRows; ++i) {
        const TFlashListRow& row = m.Lv2[static_cast<std::size_t>(i)];
        const QString file = row.SubItem(0) + row.Caption;
        if (FileExists(file) &&
            !writer_.AddSound(file, row.SubItem(1), m.Cb10, FlashLyricPointSize(m.Cb11), m.ColorBox2, m.CheckBox2,
                              m.CheckBox3, m.CheckBox4, m.CheckBox5, m.CheckBox7, m.SpinEdit5, m.ColorBox3))
            Error(QStringLiteral("添加音乐：") + row.Caption + QStringLiteral(" 失败！"));
        if (Stopped())
            return false;
        Progress(musicRows, i + 1);
    }
    if (musicRows > 0 && !writer_.CreateSound(musicRows))
        Error(QStringLiteral("添加背景音乐失败！"));
    if (Stopped())
        return false;
    // 7. Embellishments.
    Status(QStringLiteral("正在处理点缀..."));
    const int sprinkles = std::min({m.FlashSprinkleCount, static_cast<int>(m.ListView3.size()),
                                    static_cast<int>(m.FlashSprinkles.size())});
    Progress(sprinkles, 0);
    for (int i = 0; i < sprinkles; ++i) {
        const QString& caption = m.ListView3[static_cast<std::size_t>(i)].Caption;
        // Album photos name no file of their own, so they cannot be sent.
        const QString file = FlashSprinkleFile(caption);
        if (!FileExists(file)) {
            LeftOut.append(caption);
            continue;
        }
        TFlashSprinkleRcd rcd = m.FlashSprinkles[static_cast<std::size_t>(i)];
        const int blend = (rcd.SrcMode == 770 && rcd.DstMode == 1) ? 1 : (rcd.SrcMode == 768 && rcd.DstMode == 769) ? 2 : 0;
        if (rcd.HideOnMouseOut)
            rcd.AutoHide = 1;
        const bool converted = MakeBmpEx(file, stream, rcd.Alpha, blend) && !stream.isEmpty();
        const auto* record = reinterpret_cast<const std::uint8_t*>(&rcd) + FlashSprinkleWriterOffset;
        if (!converted ||
            !writer_.AddSprinkle(Data(stream), Size(stream), rcd.PosX, record, rcd.AutoZoom, rcd.AutoZoomEx,
                                 rcd.AutoHide, rcd.ShowTime, rcd.ShowTimeValue, rcd.HideTime, rcd.HideTimeValue,
                                 rcd.ShowEff, rcd.HideEff, rcd.ShowEffTM, rcd.HideEffTM, rcd.ShowWithAlpha, blend,
                                 rcd.ZoomX, rcd.ZoomY))
            Error(QStringLiteral("处理点缀：") + caption + QStringLiteral(" 失败！"));
        if (Stopped())
            return false;
        Progress(sprinkles, i + 1);
    }
    // 8, 9. Photos.
    Status(QStringLiteral("正在处理相片..."));
    const int photos = static_cast<int>(m.LV1.size());
    Progress(photos, 0);
    fitter_ = std::make_unique<TPhotoFitter>(m, photos);
    struct FitterDone {
        std::unique_ptr<TPhotoFitter>& Fitter;
        ~FitterDone() { Fitter.reset(); }
    } fitterDone{fitter_};
    for (int i = 0; i < photos; ++i) {
        SendPhoto(i);
        if (Stopped())
            return false;
        Progress(photos, i + 1);
        ProcessMessages();
    }
    // 10. While the music outlasts the photos by more than the threshold, the
    // photos are sent again; the count-down is the build's own, so the next
    // build starts from the same lengths.
    if (m.ChkLoopPic) {
        qint64 remaining = qint64(m.AudioLengthMs) - m.VideoLengthMs;
        while (photos > 0 && remaining > LoopThresholdMs) {
            const qint64 before = remaining;
            for (int i = 0; i < photos && remaining > LoopThresholdMs; ++i) {
                remaining -= SendPhoto(i);
                if (Stopped())
                    return false;
                ProcessMessages();
            }
            if (remaining >= before)  // photos of no length would never end the loop
                break;
        }
    }
    // 11. The movie file.
    Status(QStringLiteral("正在编译Flash..."));
    ProcessMessages();
    if (!writer_.FlashToFile(into)) {
        // The file and the writer's reason, so that the user can mend it.
        const QString reason = writer_.FailureReason();
        ShowWriteFailure(ui_.Owner, TWriter::FlashMovie,
                         QStringLiteral("写入Flash到文件失败！ ") + fileName
                             + (reason.isEmpty() ? QString() : QStringLiteral("：") + reason));
        return false;
    }
    ProcessMessages();
    return true;
}

QString FlashPageFile(const QString& movieFile)
{
    return ChangeFileExt(movieFile, QStringLiteral(".html"));
}

bool TFlashBuild::WritePage(const QString& movieFile, const QString& part, QString& errorText)
{
    const QString page = FlashPageFile(movieFile);
    if (SaveWholeFile(part, FlashWebPage(ExtractFileName(movieFile), model_.SpinEdit1, model_.SpinEdit2, model_.PluginHost),
                      errorText))
        return true;
    // The part stands for the page in what went wrong.
    NamedAsOutput(errorText, part, page);
    return false;
}
