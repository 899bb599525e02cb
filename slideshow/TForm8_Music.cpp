// The slideshow wizard's music page: the music list with each music's lyric
// file, its order, and listening to a music.
#include "slideshow/TForm8.h"

#include "album/BalloonTip.h"
#include "album/Settings.h"
#include "media/LyricsPreview.h"
#include "platform/Folders.h"
#include "media/LyricLookup.h"
#include "platform/MessageBox.h"
#include "platform/SoundFileCheck.h"
#include "platform/ListRows.h"
#include "platform/WizardControls.h"
#include "slideshow/MusicPreview.h"
#include "media/SoundTools.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QTreeWidget>

namespace {

const char* const NoMusicSelectedText = "Please first select the files you want to remove the lyrics of the music.";

} // namespace

QTreeWidgetItem* TForm8::SelectedMusic() const
{
    return SelectedListRow(Lv2);
}

// Each row holds the file name in column 0, its folder in column 1 and its lyric file in column 2.
// Button10Click and MakeExe rebuild the path as column 1 plus column 0 with nothing in between, so
// the folder must keep its closing separator.
void TForm8::AddMusicFiles(const QStringList& files)
{
    for (const QString& file : KeepSoundFiles(this, files)) {
        const QString lyrics = FindLyricsFileAfter(ChangeFileExt(file, QStringLiteral(".lrc")), file, TLyricLookup::Slideshow);
        new QTreeWidgetItem(Lv2, {ExtractFileName(file), ExtractFilePath(file), lyrics});
    }
}

void TForm8::Button6Click()
{
    const QStringList files =
        ChooseOpenFilesDialog(this, QStringLiteral("Music (*.mp3 *.wav *.mid *.rmi *.wma *.asf *.mpg *.mpeg)"));
    AddMusicFiles(files);
}

void TForm8::Button7Click()
{
    RemoveSelectedRows(Lv2);
}

void TForm8::MoveMusic(int step)
{
    MoveListRow(Lv2, SelectedMusic(), step);
}

void TForm8::Button8Click()
{
    MoveMusic(-1);
}

void TForm8::Button9Click()
{
    MoveMusic(1);
}

void TForm8::StopListening()
{
    if (Preview)
        Preview->Stop();
}

void TForm8::Button10Click()
{
    QTreeWidgetItem* item = SelectedMusic();
    // A path goes to the preview only when a row is selected and nothing is being listened to. A
    // press while listening, or with no selection, passes an empty string instead.
    Preview->Toggle(item && !Preview->Listening() ? item->text(1) + item->text(0) : QString());
}

void TForm8::Timer1Timer()
{
    Preview->TimerTick();
}

void TForm8::Tb1Change()
{
    Preview->TrackBarChanged();
}

void TForm8::Button2Click()
{
    PopupMenu1->popup(Button2->mapToGlobal(QPoint(0, Button2->height())));
}

void TForm8::LRC1Click()
{
    QTreeWidgetItem* item = SelectedMusic();
    if (!item) {
        ShowMessage(this, QString::fromUtf8(NoMusicSelectedText), MsgIcon::Warning);
        return;
    }
    item->setText(2, QString());
}

void TForm8::SetMusicLyrics(const QString& lyricFile)
{
    QTreeWidgetItem* item = SelectedMusic();
    if (!item) {
        ShowMessage(this, QString::fromUtf8(NoMusicSelectedText), MsgIcon::Warning);
        return;
    }
    item->setText(2, lyricFile);
}

void TForm8::N2Click()
{
    // The selection is tested before the dialog opens, so nobody picks a lyric file that has no
    // row to go to. SetMusicLyrics tests again because it can be called without this command.
    if (!SelectedMusic()) {
        ShowMessage(this, QString::fromUtf8(NoMusicSelectedText), MsgIcon::Warning);
        return;
    }
    const QString file = ChooseOpenFileDialog(this, QStringLiteral("LRC (*.lrc)"));
    if (TakeLyricFile(file, TLyricTaking::Chosen))
        SetMusicLyrics(file);
}

void TForm8::CheckMusic()
{
    if (!Ck30->isChecked() || !QFileInfo(Edit14->text()).isFile() || !Ck15->isChecked()
        || !IsMusicFile(Edit13->text()))
        return;
    // The check works on a copy of the name, because OfferLyricsSync may put another file in its
    // place. Comparing the copy with the box afterwards shows whether that happened.
    QString lyricFile = Edit14->text();
    OfferLyricsSync(this, Edit13->text(), lyricFile);
    // A corrected copy of ours serves this video alone and goes with it; the
    // lyrics box keeps naming the user's file.
    if (!OwnTempFiles({lyricFile}).isEmpty() && lyricFile != Edit14->text()) {
        // From here VideoLyricsFile returns this copy instead of the box's file, until
        // RunVideoFormat ends the output and calls DropVideoCopies.
        videoCopies.Add(lyricFile);
        frameLyrics = lyricFile;
        return;
    }
    Edit14->setText(lyricFile);
}
