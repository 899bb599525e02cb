/*
 * Edits the lines of a 3D text, each with its text, depth, font and colour. SetBlock fills the
 * rows and copies each line into fonts_, where choices from the popup menu collect until OK.
 * Button1Click must run before a menu action, as it records in popupRow_ which row the menu is
 * for. BitBtn1Click moves everything into Block once all depths can be read, and
 * RunAddSceneTextDialog then stores Block in the scene record.
 */
#include "dialogs/TForm94.h"

#include "enhanced/EnhancedRecords.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QAction>
#include <QColorDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The numbers of a row's controls in the form's own naming.
struct TRowNames {
    int Panel, Label, Text, Button, Depth;
};
// The first two rows are out of sequence and need their own cases; from row 2 on a formula holds.
// Row 2 gives Panel3, Label5, Edit5 for the text, Button3 and Edit6 for the depth.
TRowNames RowNames(int row)
{
    if (row == 0)
        return {1, 3, 3, 2, 4};
    if (row == 1)
        return {2, 1, 1, 1, 2};
    return {row + 1, 2 * row + 1, 2 * row + 1, row + 1, 2 * row + 2};
}

// Packs the style into bits, so bold with underline gives 1 + 4 = 5. ChooseFont unpacks the same
// bits, and the two must agree.
std::uint8_t FontStyleOf(const QFont& font)
{
    return static_cast<std::uint8_t>((font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0)
                                     | (font.strikeOut() ? 8 : 0));
}

} // namespace

TForm94::TForm94(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form94"));
    setWindowTitle(QStringLiteral("3D Text"));
    auto* column = new QVBoxLayout(this);
    for (int row = 0; row < Text3DLineCount; ++row) {
        const TRowNames n = RowNames(row);
        const size_t r = static_cast<size_t>(row);
        RowPanel[r] = MakeNamed<QWidget>(this, QStringLiteral("Panel%1").arg(n.Panel));
        RowLabel[r] = MakeNamed<QLabel>(RowPanel[r], QStringLiteral("Label%1").arg(n.Label));
        RowLabel[r]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        RowText[r] = MakeNamed<QLineEdit>(RowPanel[r], QStringLiteral("Edit%1").arg(n.Text));
        RowText[r]->setMaxLength(Text3DMaxChars);
        RowFontButton[r] = MakeButton(RowPanel[r], QStringLiteral("Button%1").arg(n.Button), QStringLiteral("Set font..."));
        // Depths are not negative: digits and "." only.
        RowDepth[r] = MakeDecimalEdit(RowPanel[r], QStringLiteral("Edit%1").arg(n.Depth), QStringLiteral("0.5"));
        auto* line = new QHBoxLayout(RowPanel[r]);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(RowLabel[r], 1);
        line->addWidget(RowText[r], 3);
        line->addWidget(RowFontButton[r]);
        line->addWidget(RowDepth[r]);
        // Rows start hidden; RunAddSceneTextDialog shows as many as the record calls for.
        RowPanel[r]->hide();
        column->addWidget(RowPanel[r]);
        // row is captured by value, so each button keeps its own number after the loop has moved
        // on.
        connect(RowFontButton[r], &QPushButton::clicked, this, [this, row] { Button1Click(row); });
    }
    column->addStretch(1);
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Ok"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    BitBtn1->setDefault(true);
    column->addLayout(OkCancelRow(BitBtn1, BitBtn2));
    connect(BitBtn1, &QPushButton::clicked, this, &TForm94::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    PopupMenu1 = MakeNamed<QMenu>(this, QStringLiteral("PopupMenu1"));
    F1 = PopupMenu1->addAction(QStringLiteral("Set Font..."));
    F1->setObjectName(QStringLiteral("F1"));
    PopupMenu1->addSeparator();
    C1 = PopupMenu1->addAction(QStringLiteral("Set Color..."));
    C1->setObjectName(QStringLiteral("C1"));
    connect(F1, &QAction::triggered, this, &TForm94::F1Click);
    connect(C1, &QAction::triggered, this, &TForm94::C1Click);

    ChooseFont = [this](T3DTextLine& font) {
        QFont start(font.FontName);
        start.setBold(font.FontStyle & 1);
        start.setItalic(font.FontStyle & 2);
        start.setUnderline(font.FontStyle & 4);
        start.setStrikeOut(font.FontStyle & 8);
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, start, this);
        if (!ok)
            return false;
        // Only family and style are taken over; a size picked in the font dialog is dropped and
        // FontCharSet stays as it came in.
        font.FontName = chosen.family();
        font.FontStyle = FontStyleOf(chosen);
        return true;
    };
    ChooseColor = [this](TColor& color) {
        const QColor chosen = QColorDialog::getColor(ColorToQColor(color), this);
        if (!chosen.isValid())
            return false;
        color = QColorToColor(chosen);
        return true;
    };
    resize(552, 456);
}

// An index outside the rows is ignored, here and in SetLabel.
void TForm94::SetVisible(int index, bool visible)
{
    if (index >= 0 && index < Text3DLineCount)
        RowPanel[static_cast<size_t>(index)]->setVisible(visible);
}

void TForm94::SetLabel(int index, const QString& text)
{
    if (index >= 0 && index < Text3DLineCount)
        RowLabel[static_cast<size_t>(index)]->setText(text);
}

// Fills hidden rows as well, so they hold the block's own text and depth when BitBtn1Click reads
// every row.
void TForm94::SetBlock(const T3DTextBlock& block)
{
    Block = block;
    for (size_t r = 0; r < static_cast<size_t>(Text3DLineCount); ++r) {
        RowText[r]->setText(block[r].Text);
        RowDepth[r]->setText(DepthText(block[r].TextDepth));
        fonts_[r] = block[r];
    }
}

void TForm94::Button1Click(int row)
{
    if (row < 0 || row >= Text3DLineCount)
        return;
    // All rows share one menu whose actions carry no row number. popup returns at once, so F1Click
    // and C1Click look the row up here later.
    popupRow_ = row;
    QPushButton* button = RowFontButton[static_cast<size_t>(row)];
    PopupMenu1->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TForm94::F1Click()
{
    T3DTextLine& font = fonts_[static_cast<size_t>(popupRow_)];
    // The chooser works on a copy, so a cancel leaves the row's font alone, and only the three
    // font fields are copied back.
    T3DTextLine chosen = font;
    if (ChooseFont && ChooseFont(chosen)) {
        font.FontName = chosen.FontName;
        font.FontStyle = chosen.FontStyle;
        font.FontCharSet = chosen.FontCharSet;
    }
}

void TForm94::C1Click()
{
    TColor color = fonts_[static_cast<size_t>(popupRow_)].FontColor;
    if (ChooseColor && ChooseColor(color))
        fonts_[static_cast<size_t>(popupRow_)].FontColor = color;
}

// Works in two passes: all depths are read before the first line is stored, so one bad entry
// leaves Block wholly unchanged. Hidden rows are checked and stored too.
void TForm94::BitBtn1Click()
{
    std::array<float, Text3DLineCount> depths{};
    for (size_t r = 0; r < static_cast<size_t>(Text3DLineCount); ++r)
        if (!ReadDepthText(RowDepth[r]->text(), depths[r])) {
            ShowMessage(this, InvalidDepthText(RowDepth[r]->text()), MsgIcon::Error);
            RowDepth[r]->setFocus();
            return;
        }
    for (size_t r = 0; r < static_cast<size_t>(Text3DLineCount); ++r) {
        T3DTextLine& line = Block[r];
        line.Text = RowText[r]->text().left(Text3DMaxChars);
        line.TextDepth = depths[r];
        // A font name has no input box to limit its length, so it is cut here.
        line.FontName = fonts_[r].FontName.left(Text3DMaxChars);
        line.FontStyle = fonts_[r].FontStyle;
        line.FontCharSet = fonts_[r].FontCharSet;
        line.FontColor = fonts_[r].FontColor;
        line.TextSet = true;
    }
    accept();
}

bool RunAddSceneTextDialog(QWidget* owner, int tag, TAddSceneRcd& record)
{
    TForm94 dialog(owner);
    dialog.Tag = tag;
    // Keeps the loop inside the rows: a count of -1 shows none, and one above Text3DLineCount
    // shows them all.
    const int count = std::clamp<int>(record._3DSetCnt, 0, Text3DLineCount);
    for (int k = 0; k < count; ++k) {
        dialog.SetVisible(k, true);
        // The limit of 17 includes the colon: a 16-character name keeps it, while a 20-character
        // name is cut to its first 17 and loses it.
        dialog.SetLabel(k, (record.TextName[k].Get() + QStringLiteral(":")).left(17));
    }
    dialog.SetBlock(TextBlockOf(record));
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    StoreTextBlock(dialog.Block, record);
    return true;
}
