/*
 * Connects the lyric tools to their dialogs. File names come from the platform's open and save
 * dialogs, or from a replacement chooser whose answer is checked against the refusal afterwards.
 * The editor and the preview are built on the stack, filled from their arguments and run modally,
 * so their controls can still be read once the dialog has closed. The two Install functions hand
 * callbacks to the lookup and preview code, which reach these dialogs only through what was
 * registered.
 */
#include "media/LyricForms.h"

#include "media/FFmpegRunner.h"
#include "media/LyricLookup.h"
#include "media/LyricsPreview.h"
#include "media/TForm14.h"
#include "media/TForm61.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/WizardControls.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSlider>

QString ChooseFileWithDialog(QWidget* owner, const QString& filter, const QString& proposed, bool save,
                             const QString& defaultSuffix, const TSaveRefusal& refuse)
{
    return save ? ChooseSaveFileDialog(owner, filter, defaultSuffix, proposed, TSaveKind::Work, refuse)
                : ChooseOpenFileDialog(owner, filter, proposed);
}

TFileChooser::Full TFileChooser::AskingAfter(Plain plain)
{
    return [plain = std::move(plain)](QWidget* owner, const QString& filter, const QString& proposed, bool save,
                                      const QString& defaultSuffix, const TSaveRefusal& refuse) {
        // The name has to be known before it can be refused, so the plain chooser runs first. The
        // tests then stop early: refuse is called only for a save, with a name that is not empty,
        // and when a refusal was passed at all.
        const QString name = plain(owner, filter, proposed, save, defaultSuffix);
        return save && !name.isEmpty() && refuse && refuse(name) ? QString() : name;
    };
}

bool RefuseKaraokeOverItsLyrics(QWidget* owner, const QString& target, const QString& lyricsText)
{
    if (!IsSameFile(target, lyricsText))
        return false;
    ShowMessage(owner,
                QStringLiteral("The karaoke lyrics were not saved: %1 is the lyrics file they were read from, and "
                               "karaoke lyrics in its place would leave nothing of it. Save them under another "
                               "name, as a \".qzklok\" file.")
                    .arg(QDir::toNativeSeparators(target)),
                MsgIcon::Error);
    return true;
}

TKLOKDrawStyle KaraokeStyle(TColor textColor, TColor textBorder, TColor sungColor, TColor sungBorder)
{
    TKLOKDrawStyle style{};
    style.FontName.Set(QStringLiteral("Tahoma"));
    style.FontHeight = -21;
    style.TextColor = textColor;
    style.SungColor = sungColor;
    style.TextBorder = TKLOKBorder{true, 1, {}, textBorder};
    style.SungBorder = TKLOKBorder{true, 1, {}, sungBorder};
    return style;
}

TKLOKDrawStyle RedYellowKaraokeStyle()
{
    // A TColor holds red in its lowest byte and green in the next, so 0x0000FF is red and 0x00FFFF
    // is yellow.
    return KaraokeStyle(0x0000FF, 0x00FFFF, 0x00FFFF, 0x0000FF);
}

void ShowLyricsEditor(QWidget* parent, const QString& musicFile, const QString& lyricsFile)
{
    TForm14 form(parent);
    if (!musicFile.isEmpty())
        form.OpenMusic(musicFile);
    if (!lyricsFile.isEmpty() && QFileInfo::exists(lyricsFile))
        form.LoadFromFile(lyricsFile);
    ExecModal(form);
}

bool ShowLyricsPreview(QWidget* parent, const QString& musicFile, const QString& lyricsFile, int& startOffset,
                       int& offset)
{
    TForm61 form(parent);
    form.Edit1->setText(musicFile);
    form.Edit2->setText(lyricsFile);
    // On any other result startOffset and offset keep what the caller passed.
    if (ExecModal(form) != QDialog::Accepted)
        return false;
    // The slider's "Tag" property carries the offset the lyrics had at the start, its value the
    // one chosen.
    startOffset = form.Tb2->property("Tag").toInt();
    offset = form.Tb2->value();
    return true;
}

void InstallLyricsPreviewDialog()
{
    RegisterLyricsPreview([](QWidget* owner, const QString& musicFile, const QString& lyricFile,
                             TLyricsPreviewAnswer& answer) {
        return ShowLyricsPreview(owner, musicFile, lyricFile, answer.StartOffsetMs, answer.OffsetMs);
    });
}

void InstallLyricRefusalMessages()
{
    // The report runs on whichever thread called TakeLyricFile, hence the message call that works
    // from any thread.
    RegisterLyricRefusalReport(
        [](const TLyricRefusal& refused) { ShowMessageFromAnyThread(LyricRefusalText(refused), MsgIcon::Warning); });
}
