#pragma once
// Small helpers every form uses to make its controls: each control carries its
// name as objectName, as the forms' handlers and tests find them by it.
#include <QEvent>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QSize;
class QPushButton;
class QSpinBox;
class QAbstractItemView;
class QWidget;

template <typename Control>
Control* MakeNamed(QWidget* parent, const QString& name)
{
    auto* control = new Control(parent);
    control->setObjectName(name);
    return control;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption);
QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption, bool checked);
QSpinBox* MakeSpin(QWidget* parent, const QString& name, int low, int high, int value);
// A list of large 32 x 32 icons with their captions below, laid out in cells
// of the grid size, reflowed when the list is resized.
QListWidget* MakeIconList(QWidget* parent, const QString& name, const QSize& grid);
QComboBox* MakeCombo(QWidget* parent, const QString& name, const QStringList& items);
// Selects item index, or nothing for an index the list does not have.
void SetComboIndex(QComboBox* box, int index);
// An edit for a decimal number: its keys are digits, "." and backspace only,
// and "-" too when negative numbers are allowed.
QLineEdit* MakeDecimalEdit(QWidget* parent, const QString& name, const QString& text, bool negative = false);
// A box whose text may hold more than it lets the user type (a unit, a
// name from its list) takes as typed characters only those accepted allows;
// keys that type none (Backspace, Delete, the arrows, Home and End, Shift
// selections, Ctrl+A and the clipboard shortcuts) edit as in any box. edit is
// a line edit or an editable combo box.
void AcceptTypedCharacters(QWidget* edit, std::function<bool(QChar)> accepted);
// The characters of a decimal number as typed: the digits "0" to "9" and ".".
bool DecimalNumberCharacter(QChar c);
// A status line whose work writes texts of either script into it ("Ready",
// "就绪") keeps the height of the taller from the start: a page's room is
// counted before the work runs, and a line grown by a pixel would grow the
// wizard's window with it.
void KeepOneLineHeight(QLabel* label);
// A path box the user can type into as well as fill by its Browse button
// takes a typed path by the same step: once the user has typed and the text
// names something that is there (a file, or a folder), take runs with it
// when the box is left or Enter is pressed, not at each keystroke; for an
// editable combo box an entry picked from its list runs it as well. A path
// take refuses (returns false; a folder is refused by the box's own check,
// named with the reason, as no file of its kind) gives the box back the text
// it held before the typing, as a refused Browse leaves it. Text that names
// nothing (a name not finished, a file gone) is left as typed, for the step
// that uses the box to name with the reason. Enter in the box takes the path
// and presses no button of the form. A box whose text is taken as it stands
// (its use judges it) passes no take: Enter then only stays in the box.
void TakeTypedFile(QWidget* box, std::function<bool(const QString&)> take);
// The widgets side by side, for a form row.
QHBoxLayout* MakeRow(std::initializer_list<QWidget*> widgets);

// Gives a report list (a tree view) or a grid (a table view) its column
// headers and their widths, in order from the first; a column without a
// width keeps the one it has. Each column is at least as wide as its header
// reads in full, so no header is ever cut. Returns the widths, added up.
int SetColumns(QAbstractItemView* list, const QStringList& headers, const QList<int>& widths = {});

// The row of a dialog's OK and Cancel buttons, at the right.
QHBoxLayout* OkCancelRow(QPushButton* ok, QPushButton* cancel);

// Sizes a dialog to its content: at least the room its layout asks for, and
// wide enough that its caption stays readable in the title bar beside the
// window's own icon and buttons. Called once its controls and caption are set.
void FitDialogToContent(QWidget* dialog);
// The width FitDialogToContent keeps for a caption in the title bar.
int CaptionWidth(const QString& caption);

// A control's caption as the user reads it: its mnemonic marks dropped ("&&"
// stays one "&"), for quoting the caption in a text.
QString CaptionText(const QString& caption);

// Passes a mouse press, move or release to down, move or up (x, y in the
// receiving widget's coordinates); true when the event was one of those.
using MouseHandler = std::function<void(int, int)>;
bool ForwardMouseEvent(QEvent* event, const MouseHandler& down, const MouseHandler& move, const MouseHandler& up);
