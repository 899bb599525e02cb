/*
 * Runs the offer to correct lyric timing before a video is made. OfferLyricsSync leaves at the
 * first step that gives it nothing to do: no registered preview, unreadable lyrics, a No, a
 * cancelled dialog or an unchanged offset. Only a changed offset reaches SaveLyricsOffset, and a
 * message follows only when that gives a problem.
 */
#include "media/LyricsPreview.h"

#include "media/LyricLookup.h"
#include "media/MusicPreparation.h"
#include "platform/MessageBox.h"

namespace {

TLyricsPreviewProc& RegisteredPreview()
{
    static TLyricsPreviewProc preview;
    return preview;
}

} // namespace

int TForm60::ShowModal()
{
    const MsgResult answer = ShowMessage(Owner, QStringLiteral("Do you want to lyrics sync preview and correction in advance?"),
                                         MsgIcon::Question, MsgButtons::YesNo);
    // Closing the box in any way other than Yes counts as No.
    return answer == MsgResult::Yes ? mrYes : mrNo;
}

void RegisterLyricsPreview(TLyricsPreviewProc proc)
{
    RegisteredPreview() = std::move(proc);
}

const TLyricsPreviewProc& LyricsPreview()
{
    return RegisteredPreview();
}

void OfferLyricsSync(QWidget* owner, const QString& musicFile, QString& lyricFile)
{
    const TLyricsPreviewProc& preview = LyricsPreview();
    if (!preview)
        return;
    // Lyrics the program does not read are named and neither previewed nor
    // written into.
    if (!TakeLyricFile(lyricFile, TLyricTaking::Chosen))
        return;
    if (TForm60(owner).ShowModal() != TForm60::mrYes)
        return;
    TLyricsPreviewAnswer answer;
    if (!preview(owner, musicFile, lyricFile, answer) || answer.OffsetMs == answer.StartOffsetMs)
        return;
    // Kept because saving can make lyricFile name another file, while the messages must name the
    // user's own.
    const QString userFile = lyricFile;
    // Saved with an empty Reason is full success; Saved with a Reason means a corrected copy is
    // used instead.
    const TLyricsOffsetSave saved = SaveLyricsOffset(lyricFile, answer.OffsetMs);
    if (!saved.Saved)
        ShowMessage(owner,
                    QStringLiteral("The corrected lyrics could not be saved into ") + userFile + QStringLiteral(" (")
                        + saved.Reason + QStringLiteral("); the video uses the lyrics as they were."),
                    MsgIcon::Error);
    else if (!saved.Reason.isEmpty())
        ShowMessage(owner,
                    QStringLiteral("The lyrics file ") + userFile + QStringLiteral(" could not be changed (")
                        + saved.Reason + QStringLiteral("); the corrected timing is used for this video only."),
                    MsgIcon::Warning);
}
