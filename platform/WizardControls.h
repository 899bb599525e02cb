#pragma once
// Small controls of the generator wizards that Qt has no direct counterpart
// for (nothing here knows about albums): a colour box (a list of named colours with a custom entry first), a
// paint box that shows a picture, and a font kept with its colour and styles.
#include "platform/DelphiMath.h"

#include <QComboBox>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QFileDialog;
class QTreeWidget;
class QTreeWidgetItem;
enum class TWriter;

// System colours are stored by their code (0xFF000000 + index), as selected;
// whoever draws with them resolves the code.
constexpr TColor SystemColorBase = 0xFF000000u;
constexpr TColor clBackground = SystemColorBase + 1;  // the desktop colour

// A drop-down list of colours: "Custom..." first (the custom colour), then the
// standard, extended and system colours with their names.
class TColorBox : public QComboBox {
    Q_OBJECT
public:
    explicit TColorBox(QWidget* parent = nullptr);

    // The colour of the current item.
    TColor Selected() const;
    // Selects the item of that colour; a colour not listed becomes the custom
    // colour and selects the first item.
    void SetSelected(TColor color);
    // The colour an item shows for a system colour code.
    static QColor DisplayColor(TColor color);

signals:
    // The user chose a colour (the custom item asks for one first).
    void ColorChosen();

private:
    void ItemActivated(int index);
    void SetItemColor(int index, TColor color);
};

// Shows a picture centred until an animation draws its frames into it; the
// last frame drawn then stays. Tag is 1 while an animation runs.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

    int Tag = 0;
    QImage Picture;  // shown centred before any animation
    QImage Frame;    // the animation's current (or last) frame, at the top-left corner

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A font as the forms keep it: face, point size, colour and styles.
struct TFontSettings {
    QString Name = QStringLiteral("Tahoma");
    int Size = 18;
    TColor Color = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    QFont ToQFont() const;
    void FromQFont(const QFont& font);
};

// Runs handler whenever the mouse is pressed on page where no control takes
// the press: the page's own background, its panels and its labels.
void OnBackgroundPress(QWidget* page, std::function<void()> handler);

// The font dialog with a colour choice; false when cancelled (font unchanged).
bool EditFontSettings(QWidget* owner, TFontSettings& font);

// Edits a font record of the same fields (Name, Size, Color, Bold, Italic,
// Underline, StrikeOut) through chooser, a font dialog; the record changes
// only when chooser confirms.
template <class Font, class Chooser>
bool ChooseFontFields(Font& font, Chooser&& chooser)
{
    TFontSettings settings;
    settings.Name = font.Name;
    settings.Size = font.Size;
    settings.Color = font.Color;
    settings.Bold = font.Bold;
    settings.Italic = font.Italic;
    settings.Underline = font.Underline;
    settings.StrikeOut = font.StrikeOut;
    if (!chooser(settings))
        return false;
    font.Name = settings.Name;
    font.Size = settings.Size;
    font.Color = settings.Color;
    font.Bold = settings.Bold;
    font.Italic = settings.Italic;
    font.Underline = settings.Underline;
    font.StrikeOut = settings.StrikeOut;
    return true;
}

// The selected row of a list the handlers act on: the current row when it is
// selected, else the first selected one; null without a selection.
QTreeWidgetItem* SelectedListRow(const QTreeWidget* list);
// Moves item by step rows; it stays the selected and current row. False (and
// nothing moved) when it would leave the list.
bool MoveListRow(QTreeWidget* list, QTreeWidgetItem* item, int step);

// What a save dialog saves. Each kind opens where the user last saved one of
// its kind: the user's work (albums, programs, screensavers, games, movies,
// videos, sounds, lyrics, pictures) or templates of the program's settings.
enum class TSaveKind { Work, Templet };

// The save dialog: filter of either form the program writes
// (platform/DialogFilter.h), opening on proposed when it is an absolute path
// in a folder of the user's, else on its file name in the folder where the
// user last saved one of kind (at first the documents folder). The program's
// own folders are not the user's: its folder, its settings, data and cache
// folders and its temporary folder; templates may lie in the settings
// folders, never in the program's folder. The name chosen is the one the
// output is written under: OutputFileName (platform/OutputName.h) of what was
// typed, with defaultExt and the filter's extensions, and that is the name
// asked about. A typed name with double quotes is one name; replacing a file
// asks first. The chosen file's folder is remembered for the next dialog of
// kind once the file has been written there (a save that failed moves
// nothing), unless it is one of the program's own. Empty when cancelled.
// refuse, when given, is asked about the chosen name before any question
// about replacing it: true when it refused the name (and said why), which
// closes the dialog as cancelled.
QString ChooseSaveFileDialog(QWidget* owner, const QString& filter, const QString& defaultExt,
                             const QString& proposed = QString(), TSaveKind kind = TSaveKind::Work,
                             const std::function<bool(const QString&)>& refuse = {});

// The folder of albumFile, an album the user opened, becomes where the user's
// work is offered while no folder where the user saved work is remembered.
void RememberAlbumFolder(const QString& albumFile);

// The question the save dialog asks before an existing file is replaced;
// true when the user answers Yes.
bool ConfirmReplaceFile(QWidget* owner, const QString& fileName);

// A command about to write files under names the program made, not ones the
// user chose in a save dialog (which asked already): a name filled in from
// the source's, a file written beside the chosen one, or the chosen name
// given its format's extension. Each of files that exists (one the command
// would delete included) is replaced only after the save dialog's question,
// asked in writer's name (a TWriter of platform/WriteFailure.h); false at
// the first No, and then the command writes nothing.
bool ConfirmReplaceMadeNames(QWidget* owner, TWriter writer, const QStringList& files);

// The open dialog with the same kind of filter, opening on current (a file or
// a folder) when given, titled title when given. Empty when cancelled.
QString ChooseOpenFileDialog(QWidget* owner, const QString& filter, const QString& current = QString(),
                             const QString& title = QString());
// The same dialog choosing one file or more; empty when cancelled. Names
// typed into it (each in double quotes) come back in their order whatever
// their kind, followed by the other files chosen in its list.
QStringList ChooseOpenFilesDialog(QWidget* owner, const QString& filter, const QString& current = QString(),
                                  const QString& title = QString());
// What an accepted open dialog of several files chose. The toolkit answers
// with the files its list selected, and its list shows only the kinds the
// filter names: a name typed among others of a kind the list does not show,
// or of no file at all, would vanish without a word. Names typed in double
// quotes come back as typed (made whole paths in the dialog's folder), in
// their order, followed by the other files selected in the list, each once.
QStringList ChosenFiles(const QFileDialog& dialog);
// The folder chooser, titled title, opening on current when given. The open
// dialogs and the folder chooser given no place of their own open where the
// last file dialog was, or where a save was just written; never in the
// folder of a save that was not written. Empty when cancelled.
QString ChooseFolderDialog(QWidget* owner, const QString& title, const QString& current = QString());

// The Chinese name of a colour box entry's English name (any case), or the
// text itself when it is not one of the names.
QString ColorNameToChinese(const QString& englishName);
// Replaces the English colour names of the box by their Chinese names,
// keeping the selected entry.
void CorBoxEnglishToChinese(QComboBox* colorBox);
