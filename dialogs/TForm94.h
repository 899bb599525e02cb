#pragma once
// "3D Text": the text lines of a 3D scene, each with its font, colour and
// extrusion depth. The opener chooses the rows shown and their labels, hands
// in the owner's lines and, after OK, takes Block back: all eight lines, each
// marked as set by the user.
#include "dialogmodels/Text3DBlock.h"

#include <QDialog>

#include <array>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;

class TForm94 : public QDialog {
    Q_OBJECT
public:
    explicit TForm94(QWidget* owner = nullptr);

    // Row r's controls (row 0: Panel1, Label3, Edit3, Button2, Edit4; row 1:
    // Panel2, Label1, Edit1, Button1, Edit2; row r >= 2: Panel(r+1),
    // Label(2r+1), Edit(2r+1), Button(r+1), Edit(2r+2)).
    std::array<QWidget*, Text3DLineCount> RowPanel{};
    std::array<QLabel*, Text3DLineCount> RowLabel{};
    std::array<QLineEdit*, Text3DLineCount> RowText{};
    std::array<QPushButton*, Text3DLineCount> RowFontButton{};
    std::array<QLineEdit*, Text3DLineCount> RowDepth{};
    QPushButton *BitBtn1, *BitBtn2;
    QMenu* PopupMenu1;
    QAction *F1, *C1;
    int Tag = 0;   // the owner: 0 the embellishment, 1 the start scene, 2 the end scene

    // Shows or hides row index; labels it. Other indexes change nothing.
    void SetVisible(int index, bool visible);
    void SetLabel(int index, const QString& text);

    // The owner's lines, shown as the dialog opens (FormShow).
    void SetBlock(const T3DTextBlock& block);
    // The lines OK wrote; the lines handed in until then.
    T3DTextBlock Block;

    // The font dialog on a row's font (name, style, character set) and the
    // colour dialog; false when cancelled.
    std::function<bool(T3DTextLine& font)> ChooseFont;
    std::function<bool(TColor& color)> ChooseColor;

    // ---- Handlers
    // A row's "Set font..." button: drops the menu below it for that row.
    void Button1Click(int row);
    void F1Click();
    void C1Click();
    // Checks every depth first: a depth that is no number is reported and
    // nothing is written; else all eight lines are written and marked set.
    void BitBtn1Click();

private:
    std::array<T3DTextLine, Text3DLineCount> fonts_{};   // the rows' font objects
    int popupRow_ = 0;
};

// Runs the dialog over the additional scene of the start (tag 1) or end
// (tag 2) animation: one row per text slot of the scene, labelled with the
// slot's name; on OK the record takes all eight lines. False when cancelled.
struct TAddSceneRcd;
bool RunAddSceneTextDialog(QWidget* owner, int tag, TAddSceneRcd& record);
