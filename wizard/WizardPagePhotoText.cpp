// Page 9 of the wizard: the four texts shown on every photo (name,
// photographer, shooting time, description) with their fonts, positions,
// outlines and effects, previewed in kdImg1, whose text layers the album data
// file writer draws the photos' texts with.
#include "wizard/WizardPages.h"

#include "album/kdImageView.h"
#include "enhanced/EnhancedDocument.h"
#include "wizard/TForm21.h"
#include "enhanced/WizardSettings.h"
#include "platform/FormControls.h"
#include "platform/WizardControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The fixed size of ScrollBox5. ReCreatekdImg1 fits the picture into the frame's own width and
// height, so a change here carries through to the preview.
constexpr int PreviewAreaWidth = 393;
constexpr int PreviewAreaHeight = 305;

// The controls of the four texts, in layer order (name, photographer,
// shooting time, description).
struct TTextControls {
    const char* Group;
    const char* GroupCaption;
    const char* Switch;
    const char* SwitchCaption;
    const char* Position;
    const char* Effect;
    const char* Stroke;
    const char* Width;
    const char* FontLabel;
    const char* ColorLabel;
    const char* StrokeLabel;
    // Members of the document and the settings rather than values, so a click can pick the field
    // to edit from the layer number alone.
    TDocumentFont TEnhancedDocument::* Font;
    TColor TWizardSettings::* StrokeColor;
};
// The order is a contract: entry i belongs to layer i + 1, and SetTextFont, SetTextColor and
// SetStrokeColor index this table with k - 1. Moving an entry would send the clicks of one text to
// the font of another.
const TTextControls TextControls[] = {
    {"GroupBox3", "Name setting", "Ck13", "Show name", "ComboBox12", "ComboBox11", "CheckBox32", "SpinEdit15",
     "Label102", "Label103", "Label105", &TEnhancedDocument::PhotoTitFont, &TWizardSettings::Label105Tag},
    {"GroupBox2", "Photographer setting", "Ck14", "Show photographer", "ComboBox13", "ComboBox14", "CheckBox31",
     "SpinEdit14", "Label98", "Label99", "Label106", &TEnhancedDocument::PhotoPszFont, &TWizardSettings::Label106Tag},
    {"GroupBox4", "Shooting time setting", "Ck15", "Show shooting time", "ComboBox15", "ComboBox16", "CheckBox33",
     "SpinEdit16", "Label109", "Label110", "Label112", &TEnhancedDocument::PhotoTimeFont,
     &TWizardSettings::Label112Tag},
    {"GroupBox5", "Description setting", "Ck16", "Show description", "ComboBox17", "ComboBox18", "CheckBox34",
     "SpinEdit17", "Label115", "Label116", "Label118", &TEnhancedDocument::PhotoMemoFont,
     &TWizardSettings::Label118Tag},
};

// The link target is a dummy that makes the label clickable; the handler ignores it. The label is
// also the context of the connection, so the stored callback goes away with it.
QLabel* LinkLabel(QWidget* parent, const char* name, const QString& caption, std::function<void()> click)
{
    auto* label = MakeNamed<QLabel>(parent, QString::fromLatin1(name));
    label->setText(QStringLiteral("<a href=\"#\">") + caption + QStringLiteral("</a>"));
    QObject::connect(label, &QLabel::linkActivated, label, [click = std::move(click)](const QString&) { click(); });
    return label;
}

QStringList ComboItems(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The single-text settings in one text, to tell when they changed.
QString SingleTextKey(const TWizardSettings& s)
{
    // The line breaks keep neighbouring values apart: without them "1" followed by "12" would give
    // the same key as "11" followed by "2". A setting left out of this list could change without a
    // redraw.
    return QStringList{s.Cb7.Text, s.Cb8.Text, QString::number(s.CorBox9), QString::number(s.Ck18),
                       QString::number(s.Ck19), QString::number(s.Ck20), QString::number(s.CK21),
                       QString::number(s.Cb9.ItemIndex), s.Cb9.Text, s.Cb9Hint}
        .join(QLatin1Char('\n'));
}

} // namespace

// Cb1 and Cb2 must exist and be filled before this runs, because their entries are copied once
// into Cb7 and Cb8.
void TWizardPages::BuildPhotoTextPage(QWidget* body)
{
    auto* grid = new QGridLayout(body);
    auto* groups = new QVBoxLayout;
    for (int i = 0; i < 4; ++i) {
        const TTextControls& c = TextControls[i];
        const size_t k = static_cast<size_t>(i);
        auto* group = MakeNamed<QGroupBox>(body, QString::fromLatin1(c.Group));
        group->setTitle(QString::fromLatin1(c.GroupCaption));
        auto* g = new QGridLayout(group);
        TextGroups[k] = group;
        TextSwitches[k] = MakeNamed<QCheckBox>(group, QString::fromLatin1(c.Switch));
        TextSwitches[k]->setText(QString::fromLatin1(c.SwitchCaption));
        TextPositions[k] = MakeNamed<QComboBox>(group, QString::fromLatin1(c.Position));
        TextEffects[k] = MakeNamed<QComboBox>(group, QString::fromLatin1(c.Effect));
        StrokeBoxes[k] = MakeNamed<QCheckBox>(group, QString::fromLatin1(c.Stroke));
        StrokeBoxes[k]->setText(QStringLiteral("Stroke, width:"));
        StrokeWidths[k] = MakeNamed<QSpinBox>(group, QString::fromLatin1(c.Width));
        StrokeWidths[k]->setSuffix(QStringLiteral(" pixels"));
        // Captured by value, since the loop variable is gone when a link is clicked. The first
        // text gets layer 1, which the click handlers turn back into table entry 0.
        const int layer = i + 1;
        FontLabels[k] = LinkLabel(group, c.FontLabel, QStringLiteral("Set Font"), [this, layer] { SetTextFont(layer); });
        ColorLabels[k] =
            LinkLabel(group, c.ColorLabel, QStringLiteral("Set Color"), [this, layer] { SetTextColor(layer); });
        StrokeColorLabels[k] = LinkLabel(group, c.StrokeLabel, QStringLiteral("Set Stroke Color"),
                                         [this, layer] { SetStrokeColor(layer); });
        g->addWidget(TextSwitches[k], 0, 0);
        g->addWidget(TextPositions[k], 0, 1);
        g->addWidget(FontLabels[k], 0, 2);
        g->addWidget(ColorLabels[k], 0, 3);
        g->addWidget(StrokeBoxes[k], 1, 0);
        g->addWidget(StrokeWidths[k], 1, 1);
        g->addWidget(StrokeColorLabels[k], 1, 2);
        g->addWidget(new QLabel(QStringLiteral("Effect:"), group), 2, 0);
        g->addWidget(TextEffects[k], 2, 1, 1, 3);
        groups->addWidget(group);
    }
    grid->addLayout(groups, 0, 0);

    ScrollBox5 = MakeNamed<QFrame>(body, QStringLiteral("ScrollBox5"));
    ScrollBox5->setFixedSize(PreviewAreaWidth, PreviewAreaHeight);
    // A child of the frame but in no layout, so ReCreatekdImg1 has to set its position and size
    // itself.
    kdImg1 = new TkdImageView(ScrollBox5, QStringLiteral("kdImg1"));
    grid->addWidget(ScrollBox5, 0, 1);

    // Settings that only templates and the data file use.
    auto* hidden = new QWidget(body);
    // Controls made under this hidden parent stay out of sight yet can be found by name.
    hidden->setObjectName(QStringLiteral("PhotoTextHidden"));
    hidden->hide();
    static const char* const textPositions[] = {"随机位置（正中位置除外）", "随机位置", "正中位置", "相片的顶部",
                                                "相片的左上角", "相片的左边", "相片的左下角", "相片的底部",
                                                "相片的右下角", "相片的右边", "相片的右上角"};
    // The names run from RadioButton3 for the first position to RadioButton13 for the last, so the
    // order of the texts decides which button carries which position.
    for (int i = 0; i < 11; ++i) {
        auto* r = MakeNamed<QRadioButton>(hidden, QStringLiteral("RadioButton%1").arg(3 + i));
        r->setText(QString::fromUtf8(textPositions[i]));
    }
    // The single-text settings offer what the caption page offers.
    Cb7 = MakeNamed<QComboBox>(hidden, QStringLiteral("Cb7"));
    Cb7->addItems(ComboItems(Cb1));
    Cb8 = MakeNamed<QComboBox>(hidden, QStringLiteral("Cb8"));
    Cb8->setEditable(true);
    Cb8->addItems(ComboItems(Cb2));
    // Digits or nothing at all: the star also accepts an empty box. Cb8 is the validator's parent
    // and deletes it.
    Cb8->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Cb8));
    Cb9 = MakeNamed<QComboBox>(hidden, QStringLiteral("Cb9"));
    LoadTextEffects(Cb9);
    MakeNamed<TColorBox>(hidden, QStringLiteral("CorBox9"));
    MakeNamed<TColorBox>(hidden, QStringLiteral("ColorBox1"));
    for (const char* name : {"Ck18", "Ck19", "Ck20", "CK21", "CheckBox1"})
        MakeNamed<QCheckBox>(hidden, QString::fromLatin1(name));
    Ck17 = MakeNamed<QCheckBox>(body, QStringLiteral("Ck17"));
    Ck17->setText(QString::fromUtf8("播放声音描述"));
    // Its parent is the visible page body, not the hidden container, so it must be hidden on its
    // own.
    Ck17->hide();
}

std::array<TPhotoTextSetting, PhotoTextLayerCount> TWizardPages::PhotoTexts() const
{
    return PhotoTextSettings(*Binder.Settings(), Doc());
}

// Builds the layers at the document's full size, then scales and centres the view in ScrollBox5.
// This is the path to take when the size may have changed; ReDrawkdimg1 keeps the size and the
// placement.
void TWizardPages::ReCreatekdImg1()
{
    TWizardSettings* s = Binder.Settings();
    if (!s)
        return;
    // The layers take the page's own settings again.
    s->PhotoNameSingleText = false;
    try {
        const QSize size = PhotoTextDocumentSize(*s, Screen);
        if (!BuildPhotoTextLayers(*kdImg1, size.width(), size.height(), PhotoTexts()))
            return;
        const QSize shown = PreviewFitSize(size.width(), size.height(), ScrollBox5->width(), ScrollBox5->height());
        // The zoom is the shown width over the real one: a document 786 wide shown 393 wide gets
        // 0.5.
        kdImg1->ZoomValue = double(shown.width()) / size.width();
        kdImg1->ApplyZoom();
        // Half of the space left over goes on each side. A picture shown 393 by 295 in the 393 by
        // 305 frame lands at 0, 5.
        kdImg1->setGeometry((ScrollBox5->width() - shown.width()) / 2, (ScrollBox5->height() - shown.height()) / 2,
                            shown.width(), shown.height());
        kdImg1->update();
    } catch (...) {
        // The preview keeps its last state.
    }
}

// Updates the texts in the existing layers after a font or colour change, without a new size or
// position. The zoom is applied again only when the layers were in fact redrawn.
void TWizardPages::ReDrawkdimg1()
{
    if (TWizardSettings* s = Binder.Settings())
        s->PhotoNameSingleText = false;
    try {
        if (RedrawPhotoTextLayers(*kdImg1, PhotoTexts())) {
            kdImg1->ApplyZoom();
            kdImg1->update();
        }
    } catch (...) {
    }
}

void TWizardPages::SetTextFont(int k)
{
    // The layer number is 1 to 4, and the dialog callback may be unset; in either case the click
    // does nothing.
    if (k < 1 || k > 4 || !ChooseFont)
        return;
    // A cancelled dialog changes nothing and draws nothing.
    if (!ChooseDocumentFont(Doc().*TextControls[k - 1].Font))
        return;
    ReDrawkdimg1();
}

// Gives false both when no dialog callback is set and when ChooseFontFields reports no choice. The
// first test also keeps an empty callback from being passed on.
bool TWizardPages::ChooseDocumentFont(TDocumentFont& font)
{
    return ChooseFont && ChooseFontFields(font, ChooseFont);
}

void TWizardPages::SetTextColor(int k)
{
    if (k < 1 || k > 4 || !ChooseColor)
        return;
    // A reference into the document, so assigning the colour below is all the storing there is.
    // The dialog works on a copy, and the document keeps its colour unless the dialog confirms.
    TDocumentFont& font = Doc().*TextControls[k - 1].Font;
    TColor color = font.Color;
    if (ChooseColor(color))
        font.Color = color;
    // Reached after a cancelled dialog too, unlike in SetTextFont; the redraw then shows the
    // unchanged colour.
    if (PageVisible(9))
        ReDrawkdimg1();
}

// Works as SetTextColor does, but the stroke colour lives in the wizard settings and not in the
// document's font, so without settings there is nothing to change.
void TWizardPages::SetStrokeColor(int k)
{
    TWizardSettings* s = Binder.Settings();
    if (k < 1 || k > 4 || !ChooseColor || !s)
        return;
    TColor& tag = s->*TextControls[k - 1].StrokeColor;
    TColor color = tag;
    if (ChooseColor(color))
        tag = color;
    if (PageVisible(9))
        ReDrawkdimg1();
}

// Draws the sample caption with the single-text look into kdImg1 and turns on PhotoNameSingleText.
// The flag stays on until ReCreatekdImg1 or ReDrawkdimg1 puts the page's own four texts back.
void TWizardPages::RefTextEff1()
{
    TWizardSettings* s = Binder.Settings();
    if (!s)
        return;
    // Noted before the drawing, so SingleTextChanged does not ask for the same values again, even
    // when the drawing fails.
    singleTextSeen_ = SingleTextKey(*s);
    singleTextOf_ = s;
    // The album's photo names are drawn through this layer as it is now.
    s->PhotoNameSingleText = true;
    try {
        TPhotoTextSetting look;
        look.SingleTextFont = SingleTextFont(*s);
        if (kdImg1 && RenderCaptionLayer(*kdImg1, PhotoTextRecord(QStringLiteral("Photo name, description"), look),
                                         GetStylefile1(), kdImg1->width(), kdImg1->height())) {
            kdImg1->ApplyZoom();
            kdImg1->update();
        }
    } catch (...) {
        // The preview keeps its last picture.
    }
}

// The chosen index, text and hint come from the settings, while the number of entries comes from
// the Cb9 box. Without either of them the result is an empty path.
QString TWizardPages::GetStylefile1() const
{
    const TWizardSettings* s = Binder.Settings();
    if (!s || !Cb9)
        return QString();
    return TextEffectStyleFile(s->Cb9.ItemIndex, Cb9->count(), s->Cb9.Text, s->Cb9Hint, ProgramFolder, EditorFolder);
}

void TWizardPages::Cb9Click()
{
    // The file question needs the settings, which hold the index and the hint. The redraw below is
    // asked for in any case and returns at once without them.
    if (TWizardSettings* s = Binder.Settings())
        AskOtherStyleFile(Cb9, s->Cb9.ItemIndex, s->Cb9Hint,
                          QStringLiteral("Quorvel layer style file (*.style)|*.style"));
    RefTextEff1();
}

// Compares the settings with the key RefTextEff1 last stored and redraws on a difference. The
// settings object is compared first, so that switching to another one just records its values and
// leaves the preview alone.
void TWizardPages::SingleTextChanged()
{
    const TWizardSettings* s = Binder.Settings();
    if (!s)
        return;
    // Settings first seen are the wizard's own, not a change.
    if (s != singleTextOf_) {
        singleTextSeen_ = SingleTextKey(*s);
        singleTextOf_ = s;
        return;
    }
    if (SingleTextKey(*s) != singleTextSeen_)
        RefTextEff1();
}
