// Page 3 of the wizard: the album caption with its font, colour, style and
// text effect, shown in the caption preview kdImg.
#include "wizard/WizardPages.h"

#include "album/BalloonTip.h"
#include "album/kdImageView.h"
#include "enhanced/CaptionPicture.h"
#include "wizard/TForm21.h"
#include "enhanced/WizardSettings.h"
#include "imaging/kdImageText.h"
#include "platform/FormControls.h"
#include "platform/WizardControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace {

// QLineEdit applies this limit to text set by code as well as to typed or pasted text.
constexpr int CaptionTextLimit = 2000;

} // namespace

// Only creates and places the controls; their values arrive later, when the binder shows the
// model. The object names given here are what TWizardBinder looks up in its keys, so a renamed
// control is no longer bound.
void TWizardPages::BuildCaptionPage(QWidget* body)
{
    auto* grid = new QGridLayout(body);
    Edit1 = MakeNamed<QLineEdit>(body, QStringLiteral("Edit1"));
    Edit1->setMaxLength(CaptionTextLimit);
    Ck1 = MakeNamed<QCheckBox>(body, QStringLiteral("Ck1"));
    Ck1->setText(QStringLiteral("Show caption"));
    grid->addWidget(Edit1, 0, 0, 1, 4);
    grid->addWidget(Ck1, 0, 4);

    // Positions that only templates and the data file use.
    Label4 = MakeNamed<QLabel>(body, QStringLiteral("Label4"));
    static const char* const positions[] = {"屏幕顶部", "屏幕底部", "屏幕左边", "屏幕右边", "自定义位置:"};
    for (int i = 0; i < 5; ++i) {
        // Names count from 1 and the array from 0: i = 4 makes Rb5 and stores it in
        // CaptionPositions[4]. The buttons are hidden and get no grid cell, but exist so that they
        // can be bound.
        auto* button = MakeNamed<QRadioButton>(body, QStringLiteral("Rb%1").arg(i + 1));
        button->setText(QString::fromUtf8(positions[i]));
        button->hide();
        CaptionPositions[static_cast<size_t>(i)] = button;
    }
    Label4->hide();
    Button1 = MakeButton(body, QStringLiteral("Button1"), QString());
    Button1->hide();

    const auto label = [body](const char* name, const char* caption) {
        auto* l = MakeNamed<QLabel>(body, QString::fromLatin1(name));
        l->setText(QString::fromUtf8(caption));
        return l;
    };
    Label5 = label("Label5", "Font:");
    Cb1 = MakeNamed<QComboBox>(body, QStringLiteral("Cb1"));
    // Leaves out one-character names and those starting with '@', which Windows uses for the
    // vertical variants of a font.
    for (const QString& family : QFontDatabase::families())
        if (family.size() > 1 && !family.startsWith(QLatin1Char('@')))
            Cb1->addItem(family);
    Label6 = label("Label6", "Size:");
    Cb2 = MakeNamed<QComboBox>(body, QStringLiteral("Cb2"));
    // Must come before the validator is set, because a combo box has no line edit until it is
    // editable. A size outside the list, such as 120, can then be typed, and the validator also
    // accepts an empty box.
    Cb2->setEditable(true);
    for (int size = 1; size <= 100; ++size)
        Cb2->addItem(QString::number(size));
    // Cb2KeyPress: digits and backspace only.
    Cb2->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Cb2));
    Label7 = label("Label7", "Color:");
    CorBox1 = MakeNamed<TColorBox>(body, QStringLiteral("CorBox1"));
    grid->addWidget(Label5, 1, 0);
    grid->addWidget(Cb1, 1, 1);
    grid->addWidget(Label6, 1, 2);
    grid->addWidget(Cb2, 1, 3);
    grid->addWidget(Label7, 2, 0);
    grid->addWidget(CorBox1, 2, 1);
    static const char* const styles[] = {"Bold", "Italic", "Underline", "StrikeOut"};
    // Pointers to the members, so that the loop can fill them: i = 0 creates Ck2 in column 2, i =
    // 3 creates Ck5 in column 5.
    QCheckBox** boxes[] = {&Ck2, &Ck3, &Ck4, &Ck5};
    for (int i = 0; i < 4; ++i) {
        *boxes[i] = MakeNamed<QCheckBox>(body, QStringLiteral("Ck%1").arg(i + 2));
        (*boxes[i])->setText(QString::fromLatin1(styles[i]));
        grid->addWidget(*boxes[i], 2, 2 + i);
    }
    Label8 = label("Label8", "Text effects:");
    Cb3 = MakeNamed<QComboBox>(body, QStringLiteral("Cb3"));
    LoadTextEffects(Cb3);
    grid->addWidget(Label8, 3, 0);
    grid->addWidget(Cb3, 3, 1, 1, 3);

    ScrollBox1 = MakeNamed<QFrame>(body, QStringLiteral("ScrollBox1"));
    // The frame has the same size as the picture made below, and RefTextEff takes its width and
    // height as the limits for the caption.
    ScrollBox1->setFixedSize(CaptionViewWidth, CaptionViewHeight);
    kdImg = new TkdImageView(ScrollBox1, QStringLiteral("kdImg"));
    // The caption lies on the button face.
    kdImg->NewImage(true, QColorToColor(body->palette().color(QPalette::Button)), 24, CaptionViewWidth,
                    CaptionViewHeight);
    {
        // A single space gives the new picture a text layer before there is any caption to render.
        const TTextLayerRcd info = CaptionTextRecord(QStringLiteral(" "), QStringLiteral("Tahoma"), 255, 18, false,
                                                     false, false, false);
        kdImg->AddTextLayer(0, 0, info);
    }
    kdImg->ReDraw();
    kdImg->ApplyZoom();
    grid->addWidget(ScrollBox1, 4, 0, 1, 6);
    CaptionCut = MakeNamed<QLabel>(body, QStringLiteral("CaptionCut"));
    CaptionCut->setText(QString::fromUtf8(CaptionCutText));
    CaptionCut->setWordWrap(true);
    CaptionCut->setStyleSheet(QStringLiteral("color: red"));
    // Stays hidden until RefTextEff finds that the rendered caption does not fit the view.
    CaptionCut->hide();
    grid->addWidget(CaptionCut, 6, 0, 1, 6);
    auto* tip = new QLabel(QStringLiteral("If you want to display the caption in any position, you can switch to "
                                          "\"embellishment\" feature to add caption."),
                           body);
    tip->setWordWrap(true);
    grid->addWidget(tip, 5, 0, 1, 6);
    // Row 7 holds nothing and takes the spare height, which keeps the rows above together.
    grid->setRowStretch(7, 1);
}

// The order of the items matters: AskOtherStyleFile treats the last entry as the one that asks for
// a file.
void TWizardPages::LoadTextEffects(QComboBox* box)
{
    box->clear();
    box->addItems(TextEffectItems(ProgramFolder, EditorFolder));
}

// Reads the model, not the check box, so the model must already hold the new state. Without
// settings everything is disabled. Edit1 is not in the list, so the text can be edited while the
// caption is off.
void TWizardPages::Ck1Click()
{
    TWizardSettings* s = Binder.Settings();
    const bool on = s && s->Ck1;
    QWidget* const controls[] = {Label4, Button1, Label5, Cb1, Label6, Cb2, Label7, CorBox1,
                                 Ck2,    Ck3,     Ck4,    Ck5, Label8, Cb3};
    for (QWidget* w : controls)
        w->setEnabled(on);
    for (QRadioButton* r : CaptionPositions)
        r->setEnabled(on);
    HideBalloonTip();
}

QString TWizardPages::GetStylefile() const
{
    const TWizardSettings* s = Binder.Settings();
    return s ? CaptionStyleFile(*s, ProgramFolder, EditorFolder) : QString();
}

// Asks for a file only when the last entry is chosen: index 9 in a list of 10. The hint is both
// input and result; a cancelled dialog leaves it as it was.
void TWizardPages::AskOtherStyleFile(const QComboBox* box, int itemIndex, QString& hint, const QString& filter)
{
    if (!box || itemIndex != box->count() - 1 || !ChooseFile)
        return;
    // The hint is offered as the starting file only when it names a .style file; other text is not
    // passed on as a path.
    const QString current = hint.endsWith(QLatin1String(".style"), Qt::CaseInsensitive) ? hint : QString();
    const QString file = ChooseFile(filter, current);
    if (!file.isEmpty())
        hint = file;
}

void TWizardPages::Cb3Click()
{
    if (TWizardSettings* s = Binder.Settings())
        AskOtherStyleFile(Cb3, s->Cb3.ItemIndex, s->Cb3Hint,
                          QStringLiteral("Quorvel Layer Style file (*.style)|*.style"));
    // Runs for every entry, also after a cancelled dialog, so the preview follows the new choice.
    RefTextEff();
}

// A blank caption returns early and leaves the last picture and the warning unchanged.
void TWizardPages::RefTextEff()
{
    const TWizardSettings* s = Binder.Settings();
    if (!s || s->Edit1.trimmed().isEmpty())
        return;
    try {
        if (RenderCaptionLayer(*kdImg, CaptionTextRecord(*s), GetStylefile(), ScrollBox1->width(),
                               ScrollBox1->height())) {
            // Measured after rendering, because the check looks at the picture that was just drawn
            // into kdImg.
            CaptionCut->setVisible(!CaptionFitsView(*kdImg, ScrollBox1->width(), ScrollBox1->height()));
            kdImg->update();
        }
    } catch (...) {
        // The preview keeps its last picture.
    }
}
