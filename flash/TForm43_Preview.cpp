// The live previews of the Flash wizard's loading-animation, opening and
// background pages.
#include "flash/TForm43.h"

#include "enhanced/WizardPagePreview.h"
#include "gl/qzSlideClass.h"
#include "platform/WizardControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>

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
}

void TForm43::StopPreview()
{
    if (Preview)
        Preview->Stop();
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

void TForm43::CorBox3Change()
{
    if (Preview && CurrentPage() == 4)
        ShowPictureOn(*Preview, CorBox3->Selected(), Edit3->text());
}

void TForm43::CorBox4Click()
{
    if (!Preview || CurrentPage() < 4 || CurrentPage() > 6)
        return;
    TqzSlideClass* engine = Preview->PreviewSlide.get();
    if (!engine || !Preview->Running())
        return;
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
