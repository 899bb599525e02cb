/*
 * Lets the user compose an album title and previews it as a text layer in kdImg. FormShow lays
 * down a plain canvas as layer 0 and adds the text as layer 1; after that each change of font,
 * size, style, colour or effect goes through RefTextEff, which renders the text again. RefTextEff
 * does nothing until the text layer exists, so FormShow has to run first. TitlePicture extracts
 * the visible text for both the OK check and SaveTitlePicture.
 */
#include "dialogs/TForm69.h"

#include "album/kdImageView.h"
#include "dialogmodels/TextPicture.h"
#include "enhanced/WizardPreviewRules.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/FontSizeText.h"
#include "platform/MessageBox.h"
#include "platform/WizardControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The view, its canvas, the centring and the effect rendering share this size; they must stay
// equal or the text lands off centre.
constexpr int PreviewWidth = 640;
constexpr int PreviewHeight = 200;

}  // namespace

TForm69::TForm69(QWidget* owner, const QString& programFolder) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form69"));
    setWindowTitle(QStringLiteral("设置相册标题"));
    folder_ = programFolder.isEmpty() ? ProgramFolder() : IncludeTrailingSlash(programFolder);
    Edit1 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit1"));
    Edit1->setText(QStringLiteral("Quorvel电子相册"));
    // The title is rendered again when the field loses the focus, not at each keystroke.
    Edit1->installEventFilter(this);
    SpinEdit1 = MakeSpin(this, QStringLiteral("SpinEdit1"), 1, 99999, 3);
    Cb1 = MakeNamed<QComboBox>(this, QStringLiteral("Cb1"));
    Cb2 = MakeNamed<QComboBox>(this, QStringLiteral("Cb2"));
    Ck1 = MakeCheck(this, QStringLiteral("Ck1"), QStringLiteral("粗体"), false);
    Ck2 = MakeCheck(this, QStringLiteral("Ck2"), QStringLiteral("斜体"), false);
    Ck3 = MakeCheck(this, QStringLiteral("Ck3"), QStringLiteral("下划线"), false);
    Ck4 = MakeCheck(this, QStringLiteral("Ck4"), QStringLiteral("删除线"), false);
    Cb3 = MakeNamed<QComboBox>(this, QStringLiteral("Cb3"));
    CorBox1 = MakeNamed<TColorBox>(this, QStringLiteral("CorBox1"));
    // TColor keeps red in the low byte, so this is pure red, not blue.
    CorBox1->SetSelected(0x0000FF);
    kdImg = new TkdImageView(this, QStringLiteral("kdImg"));
    kdImg->AutoSize = false;
    kdImg->setFixedSize(PreviewWidth, PreviewHeight);
    Label4 = new QLabel(QStringLiteral("不显示相册标题"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->hide();
    Label4->installEventFilter(this);
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("确定(&T)"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("取消(&C)"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("请输入相册标题:"), this), 0, 0);
    grid->addWidget(Edit1, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("标题显示时长:"), this), 1, 0);
    grid->addLayout(MakeRow({SpinEdit1, new QLabel(QStringLiteral("秒"), this)}), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("字体:"), this), 2, 0);
    grid->addWidget(Cb1, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("大小:"), this), 2, 2);
    grid->addWidget(Cb2, 2, 3);
    grid->addLayout(MakeRow({Ck1, Ck2, Ck3, Ck4}), 3, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("文字特效:"), this), 4, 0);
    grid->addWidget(Cb3, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("文字颜色:"), this), 4, 2);
    grid->addWidget(CorBox1, 4, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(kdImg);
    layout->addWidget(Label4);
    layout->addLayout(OkCancelRow(BitBtn1, BitBtn2));
    // Runs before the signals are connected, so filling the boxes and setting their first choices
    // triggers no rendering.
    FormCreate();

    for (QComboBox* box : {Cb1, Cb2, Cb3})
        connect(box, &QComboBox::currentIndexChanged, this, &TForm69::Cb1Click);
    for (QCheckBox* box : {Ck1, Ck2, Ck3, Ck4})
        connect(box, &QCheckBox::toggled, this, &TForm69::Cb1Click);
    connect(CorBox1, &QComboBox::currentIndexChanged, this, &TForm69::Cb1Click);
    connect(CorBox1, &TColorBox::ColorChosen, this, &TForm69::Cb1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm69::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm69::FormCreate()
{
    Cb1->addItems(ScreenFontNames());
    // findText gives -1 for a missing font. The dialog's own font is then taken; if that is
    // missing too, the box is left without a choice.
    const int lishu = Cb1->findText(QStringLiteral("隶书"));
    const int own = Cb1->findText(font().family());
    Cb1->setCurrentIndex(lishu >= 0 ? lishu : own);
    for (int size = 6; size <= 100; ++size)
        Cb2->addItem(QString::number(size));
    // The list starts at 6, so index 27 is size 6 + 27 = 33. Changing the first size shifts this
    // default.
    Cb2->setCurrentIndex(27);
    editorFolder_ = ImageEditorFolder();
    // GetStylefile passes the same folders and subfolder name to resolve the chosen entry, so
    // change them in both places. editorFolder_ must already be set here.
    Cb3->addItems(TextEffectItems(folder_, editorFolder_,
                                  {QStringLiteral("不添加任何文字特效"),
                                   QStringLiteral("从其它Quorvel图层样式文件中调入效果..."), QStringLiteral("文字特效/"),
                                   QStringLiteral("*文字*.style")}));
    Cb3->setCurrentIndex(0);
}

void TForm69::FormShow()
{
    Bitmap canvas(PreviewWidth, PreviewHeight, PixelFormat::pf24bit);
    const QColor face = palette().color(QPalette::Button);
    // Packs the colour with red lowest and blue highest: red 10, green 20, blue 30 give 0x1E140A.
    canvas.Fill(static_cast<TColor>(face.red() | (face.green() << 8) | (face.blue() << 16)));
    if (!kdImg->LoadFromBitmap(canvas))
        return;
    // RefTextEff builds the same record from the same controls; a new text setting has to be added
    // to both.
    const TTextLayerRcd info =
        CaptionTextRecord(CutLayerText(Edit1->text()), Cb1->currentText(), CorBox1->Selected(),
                          GetFontSizeEx(Cb2->currentText()), Ck1->isChecked(), Ck2->isChecked(), Ck3->isChecked(),
                          Ck4->isChecked());
    if (!kdImg->AddTextLayer(0, 0, info))
        return;
    // The layer may have no bitmap, hence the test. A 200 by 40 text gets Left (640 - 200) / 2 =
    // 220 and Top (200 - 40) / 2 = 80.
    if (const auto& bitmap = kdImg->Layers[1].Bitmap) {
        kdImg->Layers[1].Left = (PreviewWidth - bitmap->Width()) / 2;
        kdImg->Layers[1].Top = (PreviewHeight - bitmap->Height()) / 2;
    }
    kdImg->ReDraw();
    RefTextEff();
}

QString TForm69::GetStylefile() const
{
    return TextEffectStyleFile(Cb3->currentIndex(), Cb3->count(), Cb3->currentText(), Cb3Hint, folder_,
                               editorFolder_, QStringLiteral("文字特效/"));
}

void TForm69::RefTextEff()
{
    // A blank title leaves the previous text standing in the layer, so callers that need the
    // current title must test for blank themselves. The layer count guards against calls before
    // FormShow has added the text.
    if (Edit1->text().trimmed().isEmpty() || kdImg->LayersCount < 2)
        return;
    const TTextLayerRcd info =
        CaptionTextRecord(CutLayerText(Edit1->text()), Cb1->currentText(), CorBox1->Selected(),
                          GetFontSizeEx(Cb2->currentText()), Ck1->isChecked(), Ck2->isChecked(), Ck3->isChecked(),
                          Ck4->isChecked());
    RenderCaptionLayer(*kdImg, info, GetStylefile(), PreviewWidth, PreviewHeight);
    kdImg->update();
}

void TForm69::Label4Click()
{
    reject();
}

bool TForm69::TitlePicture(Bitmap& picture)
{
    // Lets a caller fetch the picture without ever showing the dialog.
    if (kdImg->LayersCount < 2)
        FormShow();
    // The title may have changed while Edit1 still holds the focus, in which case the layer shows
    // the older text.
    RefTextEff();
    // Without this test a title just emptied would return the picture of the former text.
    if (Edit1->text().trimmed().isEmpty())
        return false;
    return VisibleTextPicture(*kdImg, picture);
}

void TForm69::BitBtn1Click()
{
    Bitmap picture;
    // The picture is made only to learn whether anything shows and is then dropped; the caller
    // gets its own through TitlePicture or SaveTitlePicture.
    if (!TitlePicture(picture)) {
        ShowMessage(this, QStringLiteral("The title shows no visible pixel. Please change the title, its colour or its effect."),
                    MsgIcon::Warning);
        return;
    }
    accept();
}

bool TForm69::SaveTitlePicture(QString& fileName, QString* errorText)
{
    Bitmap picture;
    if (!TitlePicture(picture)) {
        // errorText is optional and may be null.
        if (errorText)
            *errorText = QStringLiteral("The title shows no visible pixel.");
        return false;
    }
    return SaveTextPicture(picture, fileName, errorText);
}

void TForm69::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can get several show events, for example after being hidden; the canvas and text
    // layer are to be built on the first one only.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

bool TForm69::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1 && event->type() == QEvent::FocusOut)
        Edit1Exit();
    else if (watched == Label4 && event->type() == QEvent::MouseButtonRelease)
        Label4Click();
    // Neither event is swallowed, so the field and the label still handle them as usual.
    return QDialog::eventFilter(watched, event);
}
