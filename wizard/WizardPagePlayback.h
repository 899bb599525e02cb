#pragma once
// The wizard's playback page (per-photo duration, effects, effect durations,
// scaling, and the album-wide playback options) and its mask page (a mask
// picture per photo). Both lists show the document's rows; the editors of
// the selected playback row and the "Set mask" button sit on the selected
// row. Dialogs are reached through hooks, so tests can answer them.
#include <QHash>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class GlTarget;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class TEnhancedDocument;
class TForm21;
struct TPlaybackRow;

// Writes an editor's text into sub-item sub (0..5) of a playback row the way
// the row editors do: " s" after a duration, " s" after an effect duration
// that lacks it, "%" after a scaling; an empty spin text changes nothing.
void WritePlaybackEditor(TPlaybackRow& row, int sub, const QString& editorText);

// What the batch playback dialog hands back: the values as its controls
// show them (durations without " s", scaling without "%") and the 1-based
// photo range.
struct TPlaybackBatch {
    int From = 1;
    int To = 1;
    QString Duration = QStringLiteral("5");
    QString ShowEffect = QStringLiteral("Random");
    QString HideEffect = QStringLiteral("Random");
    QString ShowTM = QStringLiteral("1.5");
    QString HideTM = QStringLiteral("1.5");
    QString Scaling = QStringLiteral("100");
};
// Sets rows From..To (nothing when To < From) except the photos whose timing
// a scene fixed. Returns how many rows changed.
int BatchSetPlayback(TEnhancedDocument& document, const TPlaybackBatch& batch);

// Masks photos from..to (1-based; nothing when to < from) with the mask of
// chooser row maskRow, except photos a scene uses. Returns how many changed.
int BatchSetMasks(TEnhancedDocument& document, int from, int to, const QString& maskName, int maskRow);

class TWizardPagePlayback : public QWidget {
    Q_OBJECT
public:
    // Builds the playback page into playbackBody and the mask page into maskBody.
    TWizardPagePlayback(TForm21* wizard, QWidget* playbackBody, QWidget* maskBody);

    // ---- Playback page
    QTreeWidget* LV1;
    QLabel* Panel14;          // "Photos of the scene has been set can not be changed"
    QRadioButton *RadioButton1, *RadioButton2;
    QCheckBox *CheckBox13, *CheckBox19, *CheckBox30, *CheckBox40;
    QPushButton* BitBtn70;    // "&Batch set..."
    QLabel* StaticText2;      // the video length line (video mode), as the video page shows it
    QPushButton* Button15;    // "Effects &Previewer"

    // ---- Mask page
    QTreeWidget* LV3;
    QPushButton* BitBtn35;    // "Set mask"
    QListWidget* LV4;         // the mask chooser
    QPushButton* Button16;    // "&Batch set..."
    // Mask names of the chooser after "No mask": Mask*.bmp in the program folder.
    QString ProgramFolder;
    void FillMaskChooser();

    // ---- The batch playback dialog (TForm40): false when cancelled.
    std::function<bool(TPlaybackBatch&, int rowCount)> RunBatchDialog;

    // The 32 x 32 thumbnail of album photo index for the rows of both lists;
    // by default drawn from the photo's bytes (and kept while they stay).
    std::function<QIcon(int photo)> PhotoThumbnail;
    // The GL target of the effects previewer's panel; a window target when unset.
    std::function<std::unique_ptr<GlTarget>(QWidget* panel)> MakePreviewerTarget;

    // Shows the document's rows in both lists.
    void RefreshRows();
    // Shows the texts of the document's playback row in its list row.
    void ShowPlaybackRow(int row);
    // The same, leaving the row's open editors as the user is typing them: a
    // text the document repaired (an emptied time read as "1.5 s") shows in
    // the list only.
    void ShowPlaybackRowBehindEditors(int row);
    // The selected row of LV1 (LV3); -1 when none.
    int SelectedPlaybackRow() const;
    int SelectedMaskRow() const;

    // ---- Handlers
    void LV1SelectItem();
    // An editor of the selected row changed: column 1..6 with its text.
    void EditorChange(int column, const QString& text);
    // The user left an effect time's editor (column 4 or 5): a text that
    // does not read as a time shows the 1.5 s it counts, in the editor and
    // the row.
    void EffectTimeFinished(int column, QLineEdit* edit);
    void CheckBox30Click();
    void BitBtn70Click();
    // Refreshes the video length line when it is shown (video mode).
    void RefreshVideoLength();
    // Opens the effects previewer on the selected photo (the first when none).
    void Button15Click();
    void LV3SelectItem();
    void BitBtn35Click();
    // Applies chooser row k to the selected photo.
    void LV4Click(int k);
    // Masks for a range of photos through the masks dialog (TForm52).
    void Button16Click();
    // A press on the mask page closes the chooser.
    void BkPanel8Click();
    // The mask page's "&Previous": the length line shows the lengths as they are now.
    void BitBtn32Click();

private:
    TEnhancedDocument& Doc() const;
    void BuildPlaybackPage(QWidget* body);
    void BuildMaskPage(QWidget* body);
    void ShowMaskRow(int row);
    void PlaceMaskButton();
    void PlaceNotice();
    TForm21* wizard_;
    int editorsRow_ = -1;
    bool writing_ = false;
    bool loadingEditors_ = false;
    QHash<const void*, QIcon> thumbnails_;   // by the photo bytes they were drawn from
    friend class TPlaybackDelegate;
};
