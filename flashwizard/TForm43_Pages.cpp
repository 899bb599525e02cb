// The enhanced Flash wizard's title, music, playback, mask, embellishment and
// generate pages.
#include "flashwizard/TForm43.h"
#include "platform/WizardRules.h"
#include "platform/ListRowEditors.h"
#include "flash/TitleStyles.h"

#include "album/BalloonTip.h"
#include "dialogs/TForm40.h"
#include "flash/FlashBuild.h"
#include "flash/FlashLength.h"
#include "flash/FlashPictures.h"
#include "album/PathMacros.h"
#include "flash/SwfFlashWriter.h"
#include "flashwizard/TForm44.h"
#include "imaging/kdImageText.h"
#include "media/TForm14.h"
#include "slideshow/MusicPreview.h"
#include "platform/Folders.h"
#include "platform/FontSizeText.h"
#include "platform/MessageBox.h"
#include "platform/WizardControls.h"
#include "platform/WriteFailure.h"
#include "platform/SoundFileCheck.h"
#include "platform/ModalDialog.h"
#include "platform/ListRows.h"
#include "media/LyricLookup.h"
#include "platform/OutputName.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

// Thrown from the build's message pump when the wizard is to close: the build
// takes any exception for a failure that needs no message, frees its movie
// and returns.
struct TBuildStopped {};

// Hands every call on to the movie writer, and refuses to write the movie
// once the wizard is to close; from the moment the file is being written the
// build no longer stops there, so a movie is either whole or not written at
// all (a close meanwhile is seen before it takes its name: the ui's stop).
class TStoppableFlashWriter : public TFlashWriter {
public:
    // Both arguments are kept as references, so the wrapped writer and the flag must outlive this
    // object. The flag is read afresh when the movie is about to be written, so a close asked for
    // long after construction is still seen.
    TStoppableFlashWriter(TFlashWriter& inner, const bool& stop) : Inner(inner), Stop(stop) {}

    // True once the movie file is being written.
    bool Writing = false;

    bool CreateFlash(int width, int height, int photoAreaWidth, int photoAreaHeight, bool jpegCompression,
                     TFlashProgressProc progress) override
    {
        return Inner.CreateFlash(width, height, photoAreaWidth, photoAreaHeight, jpegCompression, std::move(progress));
    }
    bool CreateLoading(TColor backColor, const std::uint8_t* data, std::uint32_t size) override
    {
        return Inner.CreateLoading(backColor, data, size);
    }
    bool CreateTitle(const std::uint8_t* data, std::uint32_t size, int left, int top) override
    {
        return Inner.CreateTitle(data, size, left, top);
    }
    bool CreatePTDH(TColor backColor, const std::uint8_t* data, std::uint32_t size) override
    {
        return Inner.CreatePTDH(backColor, data, size);
    }
    bool CreateBackGround(TColor color1, TColor color2, int gradientKind, const std::uint8_t* data, std::uint32_t size,
                          int pictureMode) override
    {
        return Inner.CreateBackGround(color1, color2, gradientKind, data, size, pictureMode);
    }
    bool AddSound(const QString& musicFile, const QString& lyricsFile, const QString& fontName, int fontSize,
                  TColor color, bool bold, bool italic, bool underline, bool strikeOut, bool outline, int outlineSize,
                  TColor outlineColor) override
    {
        return Inner.AddSound(musicFile, lyricsFile, fontName, fontSize, color, bold, italic, underline, strikeOut,
                              outline, outlineSize, outlineColor);
    }
    bool CreateSound(int musicCount) override { return Inner.CreateSound(musicCount); }
    bool AddSprinkle(const std::uint8_t* data, std::uint32_t size, int posX, const std::uint8_t* record,
                     bool autoZoom, bool autoZoomEx, bool autoHide, int showTime, int showTimeValue, int hideTime,
                     int hideTimeValue, int showEff, int hideEff, int showEffTM, int hideEffTM, bool showWithAlpha,
                     int blendMode, float zoomX, float zoomY) override
    {
        return Inner.AddSprinkle(data, size, posX, record, autoZoom, autoZoomEx, autoHide, showTime, showTimeValue,
                                 hideTime, hideTimeValue, showEff, hideEff, showEffTM, hideEffTM, showWithAlpha,
                                 blendMode, zoomX, zoomY);
    }
    bool AddPhoto(const std::uint8_t* data, std::uint32_t size, int displayMs, int showEffect, int showEffectMs,
                  int hideEffect, int hideEffectMs, bool enlargeSmall, bool showText, const QString& text,
                  const QString& fontName, int fontSize, std::uint32_t fontColorRgb, bool bold, bool italic,
                  bool underline, bool strikeOut, bool outline, int outlineSize, TColor outlineColor) override
    {
        return Inner.AddPhoto(data, size, displayMs, showEffect, showEffectMs, hideEffect, hideEffectMs, enlargeSmall,
                              showText, text, fontName, fontSize, fontColorRgb, bold, italic, underline, strikeOut,
                              outline, outlineSize, outlineColor);
    }
    bool FlashToFile(const QString& fileName) override
    {
        // The test stands before Writing is set and before the inner writer is called, so a stop
        // taken here leaves no part of a movie behind.
        if (Stop)
            throw TBuildStopped{};
        // Set before the call and not after it: if the message pump runs during the write, its
        // hook in MakeFlash must already find Writing true and no longer throw.
        Writing = true;
        return Inner.FlashToFile(fileName);
    }
    void FreeFlashObj() override { Inner.FreeFlashObj(); }
    QString FailureReason() const override { return Inner.FailureReason(); }
    QString WriteFailureReason() const override { return Inner.WriteFailureReason(); }

private:
    TFlashWriter& Inner;
    // In MakeFlash this refers to the form's closeAsked_.
    const bool& Stop;
};

// The leading whole number of a text (blanks skipped); 0 without digits.
int LeadingNumber(const QString& text)
{
    // "12 秒" gives 12 and "2.5 秒" gives 2. A sign is no digit, so "-5" gives 0, as does a number
    // too large for an int, because toInt then fails.
    const QString t = text.trimmed();
    int i = 0;
    while (i < t.size() && t[i].isDigit())
        ++i;
    return t.left(i).toInt();
}

// Adds the unit unless the text has it anywhere: "3" becomes "3 秒" and "3 秒" stays as it is. The
// row editors are filled with texts that already carry the sign, so without the test each edit
// would add another.
QString WithSecondsSign(const QString& text)
{
    return text.contains(QStringLiteral("秒")) ? text : text + QStringLiteral(" 秒");
}

}  // namespace

// ---- Title -------------------------------------------------------------------------

QString TForm43::GetStylefile() const
{
    // Both ends of the list are special. The first entry, or no choice at all, stands for
    // "null.style" in the program's folder; the last stands for a file the user picked, whose path
    // is kept in the tooltip of Cb3. The entries between are looked up by their text. For both
    // ends the result is empty when the file does not exist.
    const int i = Cb3->currentIndex();
    const QString app = ProgramFolder();
    if (i <= 0) {
        const QString none = app + QStringLiteral("null.style");
        return QFileInfo(none).isFile() ? none : QString();
    }
    if (i < Cb3->count() - 1)
        return TitleStyleFile(Cb3->currentText(), app, ImageEditorExe);
    const QString chosen = Cb3->toolTip();
    return QFileInfo(chosen).isFile() ? chosen : QString();
}

void TForm43::Cb3Click()
{
    // Only the last entry asks for a file. Picking it again asks again, which is how another file
    // is chosen.
    if (Cb3->currentIndex() == Cb3->count() - 1) {
        // The dialog starts beside the style file chosen before.
        const QString before = Cb3->toolTip();
        // Only a tooltip ending in ".style" is taken for an earlier choice; for other text the
        // folder stays empty.
        const QString folder = before.toLower().endsWith(QLatin1String(".style")) ? ExtractFilePath(before) : QString();
        const QStringList chosen =
            ChooseOpenFiles(QStringLiteral("Quorvel图层样式文件 (*.style)|*.style"), folder, false, QString());
        // A cancelled dialog leaves the earlier path in place, and the title is then drawn with it
        // again.
        if (!chosen.isEmpty())
            Cb3->setToolTip(chosen.first());
    }
    RefTextEff();
}

void TForm43::RefTextEff()
{
    // The trimmed text serves only to detect a blank title; the record gets the text with its
    // blanks. For a blank title, or while loading_ is set, the earlier picture stays in the model
    // and in the preview.
    const QString title = Edit1->text().trimmed();
    if (title.isEmpty() || loading_)
        return;
    TTextLayerRcd info{};
    // Texts are cut to fixed lengths before they enter the record: 2000 characters for the title,
    // 100 for the font name.
    SetRecordText(info, Edit1->text().left(2000));
    info.FontName.Set(Cb1->currentText().left(100));
    info.Color = CorBox1->Selected();
    info.Size = CapTextSize(GetFontSizeEx(Cb2->currentText()));
    info.Bold = Ck2->isChecked();
    info.Italic = Ck3->isChecked();
    info.Underline = Ck4->isChecked();
    info.StrikeOut = Ck5->isChecked();
    info.Smooth = 3;
    Bitmap picture;
    // The picture is asked for at no less than Model.SpinEdit1 in width and 200 in height: a
    // preview of 300 by 120 with a SpinEdit1 of 640 gives 640 by 200. If rendering fails, the
    // model keeps its former picture.
    if (!RenderTextPicture(info, std::max(kdImg->width(), Model.SpinEdit1), std::max(kdImg->height(), 200),
                           GetStylefile(), picture))
        return;
    Model.TitlePicture = std::move(picture);
    // Made from the model's picture, because the local one has just been moved from.
    kdImg->setPixmap(QPixmap::fromImage(Model.TitlePicture.ToQImage()));
}

// ---- Music -------------------------------------------------------------------------

void TForm43::Button6Click()
{
    AddMusicFiles(ChooseOpenFiles(QStringLiteral("MP3 文件 (*.mp3)|*.mp3"), QString(), true,
                                  QStringLiteral("添加背景音乐")));
}

void TForm43::AddMusicFiles(const QStringList& chosen)
{
    // An empty list ends here, whether the user cancelled the dialog or no chosen file was kept.
    const QStringList files = KeepSoundFiles(this, chosen, true);
    if (files.isEmpty())
        return;
    // Taken before the rows are added, so it is the index of the first new one: with three pieces
    // listed, the new ones start at row 3, which is selected at the end.
    const int first = static_cast<int>(Model.Lv2.size());
    for (const QString& file : files) {
        // The music's own ".lrc" is the lookup's first candidate.
        QString lyrics;
        // The result is not tested. The text starts out empty, and what it holds after the lookup
        // becomes the row's lyrics, so a piece without lyrics is still added.
        FindLrcFile(file, QString(), lyrics);
        // The caption is the bare file name, sub-item 0 the folder and sub-item 1 the lyric file.
        // SelectedMusicFile joins folder and caption with nothing between them, so the folder has
        // to keep its closing separator.
        Model.Lv2.push_back({ExtractFileName(file), {ExtractFilePath(file), lyrics}});
    }
    // Reset wherever pieces are added, removed or reordered; changing only a row's lyrics leaves
    // it alone.
    Model.Lv2Tag = 0;
    RefreshLv2();
    Lv2->clearSelection();
    Lv2->setCurrentItem(Lv2->topLevelItem(first));
}

void TForm43::Button7Click()
{
    // The callback takes each removed row out of the model too, so that list and model stay in
    // step. A row the model does not have is passed over.
    const QList<int> gone = RemoveSelectedRows(Lv2, [this](int row) {
        if (row < static_cast<int>(Model.Lv2.size()))
            Model.Lv2.erase(Model.Lv2.begin() + row);
    });
    if (gone.isEmpty())
        return;
    Model.Lv2Tag = 0;
    RefreshLv2();
    SelectListRowAfterRemoval(Lv2, gone.first());
}

void TForm43::Button8Click()
{
    const int row = SelectedRow(Lv2);
    // Covers both no selection (-1) and the top row, which has nothing above it to change places
    // with.
    if (row <= 0)
        return;
    std::swap(Model.Lv2[static_cast<std::size_t>(row)], Model.Lv2[static_cast<std::size_t>(row - 1)]);
    Model.Lv2Tag = 0;
    Lv2->clearSelection();
    RefreshLv2();
    // The selection follows the moved piece: row 2 changes places with row 1, and row 1 is then
    // selected, so repeated clicks carry the same piece upwards.
    Lv2->setCurrentItem(Lv2->topLevelItem(row - 1));
}

void TForm43::Button9Click()
{
    const int row = SelectedRow(Lv2);
    // The last row cannot move down: with five pieces, row 4 gives 4 + 1 >= 5 and nothing happens.
    if (row < 0 || row + 1 >= static_cast<int>(Model.Lv2.size()))
        return;
    std::swap(Model.Lv2[static_cast<std::size_t>(row)], Model.Lv2[static_cast<std::size_t>(row + 1)]);
    Model.Lv2Tag = 0;
    Lv2->clearSelection();
    RefreshLv2();
    Lv2->setCurrentItem(Lv2->topLevelItem(row + 1));
}

void TForm43::LRC1Click()
{
    const int row = SelectedRow(Lv2);
    if (row < 0) {
        ShowMessage(this, QStringLiteral("请首先选中要移除同步歌词的音乐文件。"), MsgIcon::Error);
        return;
    }
    // Only the row's link to the lyrics is emptied; the lyric file itself is not touched.
    Model.Lv2[static_cast<std::size_t>(row)].SetSubItem(1, QString());
    RefreshLv2();
}

void TForm43::N2Click()
{
    const int row = SelectedRow(Lv2);
    if (row < 0) {
        ShowMessage(this, QStringLiteral("请首先在音乐列表中，选中要添加同步歌词的音乐文件。"), MsgIcon::Error);
        return;
    }
    const QStringList files = ChooseOpenFiles(QStringLiteral("LRC歌词 (*.lrc)|*.lrc"), QString(), false,
                                              QStringLiteral("浏览LRC歌词"));
    // If the dialog is cancelled or the file is not taken, the row keeps the lyrics it had.
    if (files.isEmpty() || !TakeLyricFile(files.first(), TLyricTaking::Chosen))
        return;
    Model.Lv2[static_cast<std::size_t>(row)].SetSubItem(1, files.first());
    RefreshLv2();
}

QString TForm43::SelectedMusicFile() const
{
    const int row = SelectedRow(Lv2);
    // Without a usable selection the result is an empty name, which Button10Click hands on as it
    // is.
    if (row < 0 || row >= static_cast<int>(Model.Lv2.size()))
        return QString();
    const TFlashListRow& r = Model.Lv2[static_cast<std::size_t>(row)];
    return LocalPathText(r.SubItem(0) + r.Caption);
}

void TForm43::Button10Click()
{
    // One button starts and stops: while a piece is playing an empty name is passed, otherwise the
    // selected piece.
    MusicPreview->Toggle(MusicPreview->Listening() ? QString() : SelectedMusicFile());
}

void TForm43::Tb1Change()
{
    MusicPreview->TrackBarChanged();
}

void TForm43::C1Click()
{
    // Listening here and in the editor at once would play two pieces.
    if (MusicPreview->Listening())
        MusicPreview->Stop();
    TForm14 editor(this);
    // Without a selected piece the editor opens empty. Nothing is read back after it closes, so
    // the row's lyrics entry stays as it was.
    const int row = SelectedRow(Lv2);
    if (row >= 0 && row < static_cast<int>(Model.Lv2.size())) {
        const QString music = SelectedMusicFile();
        editor.Edit5->setText(music);
        editor.OpenMusic(music);  // a piece that does not open leaves the editor without sound
        const QString lyrics = LocalPathText(Model.Lv2[static_cast<std::size_t>(row)].SubItem(1));
        // The row may name a lyric file that has since been moved or deleted, so its existence is
        // tested before loading.
        if (!lyrics.isEmpty() && QFileInfo(lyrics).isFile())
            editor.LoadFromFile(lyrics);
    }
    ExecModal(editor);
}

// ---- Playback and masks ----------------------------------------------------------------

void TForm43::LV1SelectItem()
{
    // The editors are filled before they are placed. LoadRowEditors notes the row in EditorsRow,
    // so LV1CustomDraw finds it current and does not load it a second time.
    const int row = SelectedRow(LV1);
    for (QWidget* w : std::initializer_list<QWidget*>{SpinEdit4, Cb5, Cb6, Edit5, Edit6})
        w->setVisible(row >= 0);
    if (row < 0 || row >= static_cast<int>(Model.LV1.size()))
        return;
    LoadRowEditors();
    LV1CustomDraw();
}

void TForm43::LoadRowEditors()
{
    const int row = SelectedRow(LV1);
    // Noted even when no row is selected, so that LV1CustomDraw can tell by comparison whether the
    // editors belong to the row now selected.
    EditorsRow = row;
    if (row < 0 || row >= static_cast<int>(Model.LV1.size()))
        return;
    const TFlashListRow& r = Model.LV1[static_cast<std::size_t>(row)];
    // Without the blockers, filling an editor would run its change handler, which writes to the
    // model and refreshes the list while the other editors still hold the previous row's values.
    const QSignalBlocker b1(SpinEdit4), b2(Cb5), b3(Cb6), b4(Edit5), b5(Edit6);
    // A text without digits shows as 1. The model's own text is not changed by this, since signals
    // are blocked.
    SpinEdit4->setValue(std::max(1, LeadingNumber(r.SubItem(0))));
    // A name not in the list gives index -1, which leaves the combo box without a choice.
    Cb5->setCurrentIndex(Cb5->findText(r.SubItem(1)));
    Cb6->setCurrentIndex(Cb6->findText(r.SubItem(2)));
    Edit5->setText(r.SubItem(3));
    Edit6->setText(r.SubItem(4));
}

// Sub-item of the selected playback row; the length display follows times.
void TForm43::SetSelectedPhotoText(int subItem, const QString& text, bool time)
{
    const int row = SelectedRow(LV1);
    if (row < 0 || row >= static_cast<int>(Model.LV1.size()))
        return;
    // The texts live in the model, and the list is filled from it again. Sub-item 0 is the display
    // time, 1 and 2 are the show and hide effects, 3 and 4 their times; the handlers below pass
    // these numbers.
    Model.LV1[static_cast<std::size_t>(row)].SetSubItem(subItem, text);
    RefreshLV1();
    if (time)
        RefVideoInfo();
}

void TForm43::SpinEdit4Change()
{
    // While the user has emptied the box to type a new number, value() still gives the old one, so
    // nothing is written until there is text again.
    if (!SpinEdit4->text().isEmpty())
        SetSelectedPhotoText(0, QString::number(SpinEdit4->value()) + QStringLiteral(" 秒"), true);
}

void TForm43::Cb5Click()
{
    SetSelectedPhotoText(1, Cb5->currentText(), false);
}

void TForm43::Cb6Click()
{
    SetSelectedPhotoText(2, Cb6->currentText(), false);
}

void TForm43::Edit5Change()
{
    SetSelectedPhotoText(3, WithSecondsSign(Edit5->text()), true);
}

void TForm43::Edit6Change()
{
    SetSelectedPhotoText(4, WithSecondsSign(Edit6->text()), true);
}

void TForm43::LV1CustomDraw()
{
    const TRowPlace place = SelectedRowPlace(LV1);
    if (!place.Valid)
        return;
    // A row selected without a word (the list filled again) is loaded
    // before its editors are shown over it.
    if (SelectedRow(LV1) != EditorsRow)
        LoadRowEditors();
    const std::initializer_list<QWidget*> editors{SpinEdit4, Cb5, Cb6, Edit5, Edit6};
    // Positions are in the coordinates of the list's parent, which is why the list's own x and y
    // are added. The first editor starts after column 0, which has none.
    int left = LV1->x() + LV1->columnWidth(0) + 2;
    // The editors stay inside the row, so that the next row stays readable.
    const int height = RowEditorHeight(SpinEdit4->sizeHint().height(), place.RowHeight);
    // Centres the editors in the row: a height of 22 in a row of 30 leaves 4 pixels above.
    const int top = place.RowTop + LV1->y() + (place.RowHeight - height) / 2;
    int column = 1;
    for (QWidget* w : editors) {
        // Each editor covers its own column, 2 pixels after the one before.
        w->setGeometry(left, top, std::max(LV1->columnWidth(column++) - 2, 24), height);
        // QRect::right() is the last pixel inside, hence the + 1. With the list at x 10 and
        // columns of 100 and 80, the first editor runs from 112 to 189 and the next starts at 192,
        // again 2 pixels into its column. The real geometry is read back, so an editor held at the
        // least width of 24 pushes the later ones to the right instead of being overlapped.
        left = w->geometry().right() + 1 + 2;
        // A list not on screen draws no rows: the selection alone decides.
        if (LV1->isVisible())
            w->setVisible(place.Shown);
        w->raise();
    }
}

void TForm43::LV3CustomDraw()
{
    const TRowPlace place = SelectedRowPlace(LV3);
    if (!place.Valid)
        return;
    // The selected row is scrolled out of sight, so the button and the open choice list go with
    // it. When the row comes back only the button is shown again; LV4 stays closed.
    if (!place.Shown && LV3->isVisible()) {
        BitBtn35->setVisible(false);
        LV4->setVisible(false);
        return;
    }
    // At the right end of the mask column.
    BitBtn35->move(LV3->x() + LV3->columnWidth(0) + LV3->columnWidth(1) - BitBtn35->width(),
                   place.RowTop + LV3->y() + 2);
    if (LV3->isVisible())
        BitBtn35->setVisible(true);
    BitBtn35->raise();
}

void TForm43::LV4Click()
{
    QTreeWidgetItem* item = LV4->currentItem();
    const int row = SelectedRow(LV3);
    if (!item || row < 0 || row >= static_cast<int>(Model.LV3.size()))
        return;
    // The clicked text becomes the mask of the row selected in LV3. If either list has no usable
    // row, nothing changes and LV4 stays open.
    Model.LV3[static_cast<std::size_t>(row)].SetSubItem(0, item->text(0));
    RefreshLV3();
    LV4->setVisible(false);
}

// The values go in as the dialog's starting state and come back changed only when it is accepted;
// after a cancel the caller's values are untouched.
bool AskFlashBatchValues(QWidget* owner, TFlashBatchValues& values)
{
    TForm40 dialog(owner);
    dialog.SpinEdit1->setValue(values.DisplaySeconds);
    dialog.Cb1->addItems(values.ShowEffects);
    // The entries must be added first, because an index set on an empty combo box has no effect.
    dialog.Cb1->setCurrentIndex(values.ShowIndex);
    dialog.Cb2->addItems(values.HideEffects);
    dialog.Cb2->setCurrentIndex(values.HideIndex);
    dialog.Edit1->setText(values.ShowTime);
    dialog.Edit2->setText(values.HideTime);
    // The photo range and scaling are the enhanced wizard's.
    for (QWidget* unused : {static_cast<QWidget*>(dialog.SpinEdit2), static_cast<QWidget*>(dialog.SpinEdit3),
                            static_cast<QWidget*>(dialog.SpinEdit4)})
        unused->setEnabled(false);
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    values.DisplaySeconds = dialog.SpinEdit1->value();
    values.ShowIndex = dialog.Cb1->currentIndex();
    values.HideIndex = dialog.Cb2->currentIndex();
    values.ShowTime = dialog.Edit1->text();
    values.HideTime = dialog.Edit2->text();
    return true;
}

void TForm43::BitBtn70Click()
{
    if (Model.LV1.empty())
        return;
    // The starting values are read from the row editors, which show the selected row, so a row has
    // to be selected first.
    if (SelectedRow(LV1) < 0) {
        LV1->setCurrentItem(LV1->topLevelItem(0));
        LV1->topLevelItem(0)->setSelected(true);
    }
    TFlashBatchValues values;
    values.ShowEffects = Model.Cb5;
    values.HideEffects = Model.Cb6;
    values.ShowIndex = Cb5->currentIndex();
    values.HideIndex = Cb6->currentIndex();
    values.DisplaySeconds = SpinEdit4->value();
    if (!BatchSettings(values))
        return;
    // An index outside the list, such as -1 for no choice, gives an empty text, which then goes
    // into every row.
    const QString show = values.ShowEffects.value(values.ShowIndex);
    const QString hide = values.HideEffects.value(values.HideIndex);
    // The settings go to every photo, whichever rows are selected.
    for (TFlashListRow& row : Model.LV1) {
        row.SetSubItem(0, QString::number(values.DisplaySeconds) + QStringLiteral(" 秒"));
        row.SetSubItem(1, show);
        row.SetSubItem(2, hide);
        row.SetSubItem(3, values.ShowTime + QStringLiteral(" 秒"));
        row.SetSubItem(4, values.HideTime + QStringLiteral(" 秒"));
    }
    RefreshLV1();
    // Loads the editors again; they would otherwise still show the selected row's former values.
    LV1SelectItem();
    RefVideoInfo();
}

// The free function of the same name does the work on the model, and the :: is needed because this
// method hides it. The lists and both texts are then shown from the model. It has to be called
// after any change of a time, as SetSelectedPhotoText and BitBtn70Click do.
void TForm43::RefVideoInfo()
{
    ::RefVideoInfo(Model, this);
    RefreshLv2();
    RefreshLV1();
    StaticText1->setText(Model.StaticText1);
    StaticText2->setText(Model.StaticText2);
}

// ---- Embellishments -------------------------------------------------------------------------

bool TForm43::RunSprinkleDialog(int row, TFlashSprinkleDialogValues& values)
{
    TForm44 dialog(this);
    // The size comes from the spin boxes as they stand now, not from the model.
    dialog.WindowWidth = SpinEdit1->value();
    dialog.WindowHeight = SpinEdit2->value();
    // A negative row means a new embellishment, and the dialog keeps its own starting values. The
    // picture list may be shorter than the rows; the icon is then made from the caption.
    if (row >= 0)
        dialog.LoadValues(values, row < static_cast<int>(ImageList3.size()) ? ImageList3[static_cast<std::size_t>(row)]
                                                                            : SprinkleIcon(values.ItemCaption));
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    values = dialog.Values(values);
    // An accepted dialog without a caption counts as cancelled. By then the values have already
    // been overwritten, so a caller must not use them after false.
    return !values.ItemCaption.isEmpty();
}

void TForm43::BitBtn58Click()
{
    TFlashSprinkleDialogValues values;
    if (!EditSprinkle(-1, values))
        return;
    AddFlashSprinkle(Model, values);
    RefreshListView3();
}

void TForm43::BitBtn59Click()
{
    const int row = SelectedRow(ListView3);
    if (row < 0 || row >= Model.FlashSprinkleCount) {
        ShowMessage(this, QStringLiteral("请首先选中要设置的点缀。"), MsgIcon::Error);
        return;
    }
    // The record and its list row are read with the same index, so FlashSprinkles and ListView3
    // must stay in the same order.
    TFlashSprinkleDialogValues values = FlashSprinkleDialogValues(Model.FlashSprinkles[static_cast<std::size_t>(row)],
                                                                  Model.ListView3[static_cast<std::size_t>(row)]);
    if (!EditSprinkle(row, values))
        return;
    ChangeFlashSprinkle(Model, row, values);
    RefreshListView3();
}

void TForm43::BitBtn60Click()
{
    const int row = SelectedRow(ListView3);
    if (row < 0 || row >= Model.FlashSprinkleCount) {
        ShowMessage(this, QStringLiteral("请首先选中要删除的点缀。"), MsgIcon::Error);
        return;
    }
    // Takes out all the selected rows, not only the one tested above. The count is read anew for
    // each row, since it belongs to the model being changed.
    const QList<int> gone = RemoveSelectedRows(ListView3, [this](int row) {
        if (row < Model.FlashSprinkleCount)
            RemoveFlashSprinkle(Model, row);
    });
    RefreshListView3();
    if (!gone.isEmpty())
        SelectListRowAfterRemoval(ListView3, gone.first());
}

// ---- Generate -----------------------------------------------------------------------

void TForm43::BitBtn55Click()
{
    HideBalloonTip();
    // The per-photo text overlay is never part of the movie.
    Model.CheckBox16 = false;
    const QString filter = QStringLiteral("Flash 影片 (*.swf)|*.swf");
    // A movie named as a page ("album.html") is written as "album.html.swf",
    // beside the page named after it, never over it.
    const QString file = TakeOutputName(this, TWriter::FlashMovie,
                                        ChooseSaveFile(filter, QStringLiteral(".swf"), QString()),
                                        QStringLiteral(".swf"), filter);
    // An empty name means there is nothing to write to, as after a cancelled dialog.
    if (file.isEmpty())
        return;
    // Its page goes beside it under a name the user did not choose.
    if (!ConfirmReplaceMadeNames(this, TWriter::FlashMovie, {FlashPageFile(file)}))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool made = MakeFlash(file);
    QApplication::restoreOverrideCursor();
    // The wizard closes itself only after a finished movie. If the user asked to close during the
    // build, MakeFlash has already ended the dialog and returns false, so it is not ended twice.
    if (made)
        accept();
}

bool TForm43::MakeFlash(const QString& fileName)
{
    // The build lets events through while it runs, so this method could be entered again before it
    // has returned; the second call does nothing.
    if (building_)
        return false;
    // Comes before the build, which works from the model and not from the controls.
    ReadControls();
    building_ = true;
    // Nothing starts another build while this one runs. Closing the wizard
    // (Esc, the title bar) stops it at the next photo: the build ends without
    // a message and writes nothing, and then the wizard closes.
    BitBtn55->setEnabled(false);
    BitBtn54->setEnabled(false);
    closeAsked_ = false;
    // NewWriter, when set, supplies another writer. The pointer is declared before the wrapper and
    // so is destroyed after it, as the wrapper's reference needs.
    std::unique_ptr<TFlashWriter> inner = NewWriter ? NewWriter() : std::make_unique<TSwfFlashWriter>();
    TStoppableFlashWriter writer(*inner, closeAsked_);
    TFlashBuildUi ui;
    ui.Owner = this;
    ui.Status = [this](const QString& text) { Label55->setText(text); };
    ui.Progress = [this](int max, int position) {
        // A QProgressBar whose least and greatest values are both 0 shows a busy animation, so the
        // maximum is at least 1. The position is held in range: 12 of 10 shows as 10.
        Pb1->setMaximum(std::max(max, 1));
        Pb1->setValue(std::clamp(position, 0, std::max(max, 1)));
    };
    ui.ProcessMessages = [this, &writer] {
        QCoreApplication::processEvents();
        // Thrown after processEvents has returned, so the exception passes through the build and
        // not through Qt's event handling.
        if (closeAsked_ && !writer.Writing)
            throw TBuildStopped{};
    };
    // A close that comes while the movie is written still stops it: the
    // movie and its page do not take their names.
    ui.Stop = TOutputStop([this] {
        // Events are let through first, so that a waiting Esc or click on the title bar can set
        // the flag before it is read.
        QCoreApplication::processEvents();
        return closeAsked_;
    });
    TFlashBuild build(Model, writer, ui);
    if (OpenPage)
        build.OpenPage = OpenPage;
    const bool made = build.MakeFlash(fileName);
    building_ = false;
    BitBtn55->setEnabled(true);
    BitBtn54->setEnabled(true);
    // Has to follow the re-enabling above, since a disabled button cannot take the focus.
    FocusAfterWork(BitBtn55, Panels.back());
    // The status line and the bar are left as the page first shows them.
    Label55->setText(QStringLiteral("状态"));
    Pb1->setValue(0);
    // The close put off during the build is carried out now, with the result it was asked with.
    // False is returned even if the movie was made.
    if (closeAsked_) {
        closeAsked_ = false;
        done(closeResult_);
        return false;
    }
    return made;
}
