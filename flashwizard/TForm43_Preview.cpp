// The live previews of the Flash wizard's loading-animation, opening and
// background pages.
#include "flashwizard/TForm43.h"
#include "album/ChosenPicture.h"

#include "wizard/WizardPagePreview.h"
#include "flashwizard/TForm43_Video.h"
#include "gl/qzSlideClass.h"
#include "media/GifFrames.h"
#include "platform/Folders.h"
#include "platform/WizardControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

namespace {

TRgba Rgba(TColor c)
{
    const QColor q = TColorBox::DisplayColor(c);
    return TRgba{float(q.redF()), float(q.greenF()), float(q.blueF()), 1.0f};
}

void SetClearColor(TqzSlideClass& engine, TColor c)
{
    const TRgba rgba = Rgba(c);
    engine.ClearColor = {rgba.R, rgba.G, rgba.B};
}

}  // namespace

void TForm43::StartPreview(int page)
{
    QWidget* panel = page == 2 ? ScrollBox2 : page == 4 ? ScrollBox3 : page == 5 ? ScrollBox4 : nullptr;
    // A video chosen as the opening plays again when its page is entered.
    const bool video = page == 4 && !VideoFrm->isHidden();
    if (video)
        VideoFrm->Play();
    if (!Preview || !panel)
        return;
    // Without OpenGL the page works on without a preview, silently.
    if (!Preview->Start(panel, false))
        return;
    if (page == 2)
        CorBox2Change();
    else if (page == 4)
        CorBox3Change();
    else
        CorBox4Click();
    Preview->StartTimer();
    // The preview draws nothing while the video is shown in its place.
    if (video) {
        Preview->Timer1->stop();
        VideoFrm->raise();
    }
}

void TForm43::StopPreview()
{
    if (Preview)
        Preview->Stop();
    VideoFrm->Stop();
}

// The loading animation or the opening: its colour, and its picture at its
// own size in the middle.
namespace {

void ShowPictureOn(TWizardPreview& preview, TColor color, const QString& file)
{
    TqzSlideClass* engine = preview.PreviewSlide.get();
    if (!engine || !preview.Running())
        return;
    SetClearColor(*engine, color);
    if (QFileInfo(file).isFile() && preview.LoadBkimage(file, color) && preview.PreviewSlide) {
        preview.PreviewSlide->BackType = 3;
        preview.PreviewSlide->SetupBackground();
    }
}

}  // namespace

void TForm43::CorBox2Change()
{
    if (Preview && CurrentPage() == 2)
        ShowPictureOn(*Preview, CorBox2->Selected(), Edit2->text());
}

QString TForm43::BrowsePicture(const char* folder)
{
    const QStringList files = ChooseOpenFiles(QStringLiteral("所有支持的格式|*.bmp;*.bmpex;*.jpg;*.jpeg;*.gif"),
                                              ProgramFolder() + QString::fromUtf8(folder), false, QString());
    return files.isEmpty() ? QString() : files.first();
}

void TForm43::BitBtn6Click()
{
    const QString file = BrowsePicture("载入动画/");
    if (!file.isEmpty())
        TakeLoadingPicture(file);
}

bool TForm43::TakeLoadingPicture(const QString& file)
{
    if (!AcceptChosenMedia(this, file))
        return false;
    Edit2->setText(file);
    // The shipped spinners are drawn for a light or a dark page.
    const QString folder = QDir::cleanPath(ProgramFolder() + QStringLiteral("载入动画"));
    const QString chosen = QDir::cleanPath(file);
    for (const char* name : {"01.gif", "05.gif", "09.gif"})
        if (chosen.compare(folder + u'/' + QLatin1String(name), Qt::CaseInsensitive) == 0)
            CorBox2->SetSelected(RgbColor(255, 255, 255));
    for (const char* name : {"02.gif", "04.gif", "08.gif"})
        if (chosen.compare(folder + u'/' + QLatin1String(name), Qt::CaseInsensitive) == 0)
            CorBox2->SetSelected(RgbColor(0, 0, 0));
    CorBox2Change();
    return true;
}

// The background colour an animated GIF names in its screen descriptor;
// false for a still or unreadable file, or one without a colour table. A GIF
// is known by its bytes, whatever its name says.
bool AnimatedGifBackground(const QString& fileName, TColor& color)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(13 + 3 * 256);
    if (head.size() < 13 || !head.startsWith("GIF8") || GifRawFrameCount(fileName) < 2)
        return false;
    const auto flags = std::uint8_t(head[10]);
    const int index = std::uint8_t(head[11]);
    const int entries = 1 << ((flags & 7) + 1);
    const int at = 13 + 3 * index;
    if (!(flags & 0x80) || index >= entries || head.size() < at + 3)
        return false;
    color = RgbColor(std::uint8_t(head[at]), std::uint8_t(head[at + 1]), std::uint8_t(head[at + 2]));
    return true;
}

void TForm43::BitBtn18Click()
{
    const QString file = BrowsePicture("背景图/");
    if (!file.isEmpty())
        TakeBackgroundPicture(file);
}

bool TForm43::TakeBackgroundPicture(const QString& file)
{
    if (!AcceptChosenMedia(this, file))
        return false;
    // The page may take the chosen animation's own background colour.
    Edit4Tag = 1;
    Edit4->setText(file);
    // A picture just chosen is what the background shows.
    Ck12->setChecked(true);
    Ck12Click();
    return true;
}

void TForm43::CorBox3Change()
{
    VideoFrm->SetColor(CorBox3->Selected());
    if (Preview && CurrentPage() == 4 && VideoFrm->isHidden())
        ShowPictureOn(*Preview, CorBox3->Selected(), Edit3->text());
}

void TForm43::BitBtn13Click()
{
    const QStringList files = ChooseOpenFiles(QStringLiteral("所有支持的格式|*.bmp;*.bmpex;*.jpg;*.jpeg;*.gif"),
                                              ProgramFolder() + QStringLiteral("片头动画/"), false, QString());
    if (!files.isEmpty())
        TakeOpeningFile(files.first());
}

bool TForm43::TakeOpeningFile(const QString& file)
{
    if (!AcceptChosenMedia(this, file))
        return false;
    Edit3->setText(file);
    if (IsOpeningVideoFile(file)) {
        // The video plays in place of the preview; a file the player cannot
        // open leaves the panel empty, without a word.
        VideoFrm->setVisible(true);
        VideoFrm->raise();
        if (Preview && Preview->Timer1)
            Preview->Timer1->stop();
        if (VideoFrm->Open(file))
            VideoFrm->Play();
        return true;
    }
    const bool wasVideo = !VideoFrm->isHidden();
    VideoFrm->setVisible(false);
    VideoFrm->Close();
    // The preview draws again, and shows a picture or an animation.
    if (wasVideo && Preview && Preview->Running() && CurrentPage() == 4)
        Preview->StartTimer();
    if (QFileInfo(file).suffix().toLower() != QLatin1String("swf"))
        CorBox3Change();
    return true;
}

void TForm43::CorBox4Click()
{
    if (!Preview || CurrentPage() < 4 || CurrentPage() > 6)
        return;
    TqzSlideClass* engine = Preview->PreviewSlide.get();
    if (!engine || !Preview->Running())
        return;
    TColor gifColor = 0;
    if (Edit4Tag == 1 && Ck12->isChecked() && AnimatedGifBackground(Edit4->text(), gifColor)) {
        Edit4Tag = 0;
        const QSignalBlocker block(CorBox4);
        CorBox4->SetSelected(gifColor);
    }
    const TColor color = CorBox4->Selected();
    SetClearColor(*engine, color);
    if (Ck12->isChecked() && QFileInfo(Edit4->text()).isFile()) {
        // The preview always tiles the picture.
        if (Preview->LoadBkimage(Edit4->text(), color) && Preview->PreviewSlide) {
            Preview->PreviewSlide->BackType = 5;
            Preview->PreviewSlide->SetupBackground();
        }
        return;
    }
    if (Ck11->isChecked()) {
        // Corners: bottom-left, bottom-right, top-right, top-left.
        const TRgba start = Rgba(CorBox5->Selected()), end = Rgba(CorBox6->Selected());
        if (Cb4->currentIndex() == 0)
            engine->BackCorners = {start, end, end, start};  // left to right
        else
            engine->BackCorners = {end, end, start, start};  // top to bottom
        const bool drifting = Model.OtherControls.value(QStringLiteral("Ck10")) == QLatin1String("1");
        engine->BackType = drifting ? 2 : 1;
    } else {
        engine->BackType = 0;
    }
    engine->SetupBackground();
}
