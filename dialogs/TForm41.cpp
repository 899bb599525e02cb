/*
 * Draws the typed text as layer 1 over a plain canvas in kdImg1 and turns it into a picture file
 * on OK. SetUpDocument makes the canvas and the first text layer; after that, changes to the font,
 * colour, style, spacing or effect controls go through RefTextEff, which rebuilds the layer from
 * the controls' current values. The memo is drawn when it loses focus, not at each key. OK redraws
 * once more, takes the visible part of the text, saves it and puts the file name in Hint before
 * accepting.
 */
#include "dialogs/TForm41.h"

#include "album/AppState.h"
#include "album/kdImageView.h"
#include "dialogmodels/TextPicture.h"
#include "enhanced/WizardPreviewRules.h"
#include "imaging/kdImageText.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/WizardControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// Serves as both the sample text of the first picture and the mark by which Memo1Enter knows that
// nothing has been typed yet.
const QString PlaceholderText = QStringLiteral("Enter text here");
constexpr int TextLeft = 60;
constexpr int TextTop = 60;

}  // namespace

TForm41::TForm41(QWidget* owner, const QString& programFolder) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form41"));
    setWindowTitle(QStringLiteral("Add text"));
    // A given folder gets a trailing slash because relative names such as "Text effects/" are used
    // with it.
    folder_ = programFolder.isEmpty() ? ProgramFolder() : IncludeTrailingSlash(programFolder);
    Memo1 = MakeNamed<QPlainTextEdit>(this, QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The filter is how focus changes of the memo reach Memo1Enter and Memo1Exit.
    Memo1->installEventFilter(this);
    Cb7 = MakeNamed<QComboBox>(this, QStringLiteral("Cb7"));
    Cb8 = MakeNamed<QComboBox>(this, QStringLiteral("Cb8"));
    Cb8->setEditable(true);
    // Only digits (and backspace) can be typed.
    Cb8->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Cb8));
    CorBox9 = MakeNamed<TColorBox>(this, QStringLiteral("CorBox9"));
    // The lowest byte of a colour is red, so 0x0000FF is pure red.
    CorBox9->SetSelected(0x0000FF);
    Ck18 = MakeCheck(this, QStringLiteral("Ck18"), QStringLiteral("Bold"), false);
    Ck19 = MakeCheck(this, QStringLiteral("Ck19"), QStringLiteral("Italic"), false);
    Ck20 = MakeCheck(this, QStringLiteral("Ck20"), QStringLiteral("Underline"), false);
    CK21 = MakeCheck(this, QStringLiteral("CK21"), QStringLiteral("StrikeOut"), false);
    constexpr int Unbounded = std::numeric_limits<int>::max();
    SpinEdit1 = MakeSpin(this, QStringLiteral("SpinEdit1"), -Unbounded, Unbounded, 0);
    SpinEdit2 = MakeSpin(this, QStringLiteral("SpinEdit2"), -Unbounded, Unbounded, 0);
    Cb9 = MakeNamed<QComboBox>(this, QStringLiteral("Cb9"));
    ScrollBox5 = MakeNamed<QScrollArea>(this, QStringLiteral("ScrollBox5"));
    // Created without a parent because setWidget makes the scroll area its owner.
    kdImg1 = new TkdImageView(nullptr, QStringLiteral("kdImg1"));
    ScrollBox5->setWidget(kdImg1);
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Ok"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    Label51 = new QLabel(QStringLiteral("可以使用《Quorvel图像处理系统》设计更多的特效"), this);
    Label51->setObjectName(QStringLiteral("Label51"));
    Label52 = new QLabel(QStringLiteral("Quorvel图像处理系统"), this);
    Label52->setObjectName(QStringLiteral("Label52"));
    // Neither label is put into the layout, so if shown they would lie over the other controls in
    // the top left corner.
    Label51->hide();
    Label52->hide();

    auto* grid = new QGridLayout;
    grid->addWidget(Memo1, 0, 0, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Font:"), this), 0, 1);
    grid->addWidget(Cb7, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Size:"), this), 0, 3);
    grid->addWidget(Cb8, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("Color:"), this), 1, 1);
    grid->addWidget(CorBox9, 1, 2);
    grid->addLayout(MakeRow({Ck18, Ck19, Ck20, CK21}), 1, 3, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Word spacing:"), this), 2, 1);
    grid->addWidget(SpinEdit1, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Line spacing:"), this), 2, 3);
    grid->addWidget(SpinEdit2, 2, 4);
    grid->addWidget(new QLabel(QStringLiteral("Text effects:"), this), 3, 1);
    grid->addWidget(Cb9, 3, 2, 1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(ScrollBox5, 1);
    layout->addLayout(OkCancelRow(BitBtn1, BitBtn2));
    resize(820, 600);

    ChooseStyleFile = [this] {
        return ChooseOpenFileDialog(this, QStringLiteral("Layer style (*.style)"));
    };
    // Runs before the connections below, so that filling the lists and choosing defaults does not
    // redraw the text each time.
    FormCreate();

    connect(Cb7, &QComboBox::currentIndexChanged, this, &TForm41::Cb7Click);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TForm41::Cb7Click);
    connect(SpinEdit2, &QSpinBox::valueChanged, this, &TForm41::Cb7Click);
    // Follows the text rather than the index, so a typed size is drawn as well as one picked from
    // the list.
    connect(Cb8, &QComboBox::currentTextChanged, this, &TForm41::Cb8Click);
    connect(CorBox9, &QComboBox::currentIndexChanged, this, &TForm41::CorBox9Change);
    connect(CorBox9, &TColorBox::ColorChosen, this, &TForm41::CorBox9Change);
    for (QCheckBox* box : {Ck18, Ck19, Ck20, CK21})
        connect(box, &QCheckBox::toggled, this, &TForm41::Ck18Click);
    // The activated signal also comes when the user picks the current entry again, which lets the
    // last entry ask for another style file.
    connect(Cb9, &QComboBox::activated, this, &TForm41::Cb9Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm41::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm41::FormCreate()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Has to come before SetUpDocument, which draws the memo's text.
    Memo1->setPlainText(PlaceholderText);
    editorFolder_ = ImageEditorFolder();
    SetUpDocument();
    Cb8->clear();
    for (int size = 1; size <= 100; ++size)
        Cb8->addItem(QString::number(size));
    // The rows start at size 1, so row 15 is size 16, the size SetUpDocument gives the first text.
    Cb8->setCurrentIndex(15);
    Cb7->clear();
    Cb7->addItems(ScreenFontNames());
    // Selects the family the first picture was drawn with, so that list and picture agree; if it
    // is not found, the selection is left alone.
    const int own = Cb7->findText(font().family());
    if (own >= 0)
        Cb7->setCurrentIndex(own);
    Cb9->clear();
    // The entry that loads a file must stay last, since Cb9Click recognises it by its position.
    Cb9->addItems(TextEffectItems(folder_, editorFolder_,
                                  {QStringLiteral("Do not add any text effects"),
                                   QStringLiteral("Loading effects from other \"Quorvel layer style\" file ..."),
                                   QStringLiteral("Text effects/"), QStringLiteral("*文字*.style")}));
    Cb9->setCurrentIndex(0);
    QGuiApplication::restoreOverrideCursor();
}

// The canvas: as wide as the largest video (at most 8192), twice the
// screen's height (at most 1600) below that width, else 1024 high.
void TForm41::SetUpDocument()
{
    const int width = std::clamp(MaxVideoSize, 1, 8192);
    int screenHeight = 768;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        screenHeight = screen->size().height();
    // A screen 768 high gives 1536, while one 1080 high would give 2160 and is held at 1600.
    const int height = width < 8192 ? std::clamp(2 * screenHeight, 1, 1600) : 1024;
    Bitmap canvas(width, height, PixelFormat::pf24bit);
    const QColor face = palette().color(QPalette::Button);
    // Packs red into the low byte and blue into the third: red 240, green 230, blue 220 becomes
    // 0xDCE6F0.
    canvas.Fill(static_cast<TColor>(face.red() | (face.green() << 8) | (face.blue() << 16)));
    // On failure the view may be left without a text layer; BitBtn1Click then tries again.
    if (!kdImg1->LoadFromBitmap(canvas))
        return;
    const QString memo = Memo1->toPlainText();
    // Apart from text and colour, these are the starting values and not those of the controls, so
    // a later call needs RefTextEff after it.
    const TTextLayerRcd info =
        TextDialogRecord(memo.trimmed().isEmpty() ? PlaceholderText : memo, font().family(), CorBox9->Selected(),
                         QStringLiteral("16"), false, false, false, false, 0, 0);
    if (!kdImg1->AddTextLayer(0, 0, info))
        return;
    kdImg1->Layers[1].Left = TextLeft;
    kdImg1->Layers[1].Top = TextTop;
    kdImg1->ReDraw();
    kdImg1->ApplyZoom();
    kdImg1->update();
}

// Worked out from Cb9 at each call, so a change of font or colour keeps the chosen effect.
QString TForm41::GetStylefile() const
{
    return TextEffectStyleFile(Cb9->currentIndex(), Cb9->count(), Cb9->currentText(), Cb9Hint, folder_,
                               editorFolder_, QStringLiteral("Text effects/"));
}

// Leaves the last picture standing when the memo is blank, when there is no text layer, or when
// restyling fails.
void TForm41::RefTextEff()
{
    const QString memo = Memo1->toPlainText();
    if (memo.trimmed().isEmpty() || kdImg1->LayersCount < 2)
        return;
    const TTextLayerRcd info =
        TextDialogRecord(memo, Cb7->currentText(), CorBox9->Selected(), Cb8->currentText(), Ck18->isChecked(),
                         Ck19->isChecked(), Ck20->isChecked(), CK21->isChecked(), SpinEdit1->value(),
                         SpinEdit2->value());
    if (!RestyleTextLayer(*kdImg1, 1, info, GetStylefile()))
        return;
    // Placed again after restyling, so the layer's corner stays at 60, 60 whatever the new text or
    // effect.
    kdImg1->Layers[1].Left = TextLeft;
    kdImg1->Layers[1].Top = TextTop;
    kdImg1->ReDraw();
    kdImg1->update();
}

void TForm41::Cb9Click()
{
    // An empty std::function would throw when called, hence the second test. An empty answer
    // replaces the earlier file name too.
    if (Cb9->currentIndex() == Cb9->count() - 1 && ChooseStyleFile)
        Cb9Hint = ChooseStyleFile();
    RefTextEff();
}

void TForm41::Memo1Enter()
{
    // Only an exact match is cleared, so the user's own text survives coming back to the memo. The
    // sample stays in the picture meanwhile, because RefTextEff ignores a blank memo.
    if (Memo1->toPlainText() == PlaceholderText)
        Memo1->clear();
}

void TForm41::BitBtn1Click()
{
    // Spaces and line breaks alone count as no text.
    if (Memo1->toPlainText().trimmed().isEmpty()) {
        ShowMessage(this, QStringLiteral("Please first enter the text content."), MsgIcon::Warning);
        Memo1->setFocus();
        return;
    }
    // A text longer than a text layer holds is cut, in the memo too, so that
    // the picture shows what the memo shows.
    const QString memo = Memo1->toPlainText();
    // The memo is rewritten only when something was cut, since setPlainText also resets the cursor
    // and the undo history.
    if (CutLayerText(memo).size() != memo.size())
        Memo1->setPlainText(CutLayerText(memo));
    if (kdImg1->LayersCount < 2)
        SetUpDocument();
    // The memo may hold text that was just cut or typed and not yet drawn, so the picture is
    // brought up to date before it is taken.
    RefTextEff();
    Bitmap picture;
    if (!VisibleTextPicture(*kdImg1, picture)) {
        ShowMessage(this,
                    QStringLiteral("The text shows no visible pixel. Please change the text, its colour or its effect."),
                    MsgIcon::Warning);
        return;
    }
    QString fileName, error;
    if (!SaveTextPicture(picture, fileName, &error)) {
        ShowMessage(this, QStringLiteral("The text picture cannot be saved: ") + error, MsgIcon::Error);
        return;
    }
    // Set only once the file is saved; the failures above leave Hint unchanged and the dialog
    // open.
    Hint = fileName;
    accept();
}

bool TForm41::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Memo1) {
        if (event->type() == QEvent::FocusIn)
            Memo1Enter();
        else if (event->type() == QEvent::FocusOut)
            Memo1Exit();
    }
    // The event is passed on, because swallowing it would keep the memo from handling its own
    // focus change.
    return QDialog::eventFilter(watched, event);
}
