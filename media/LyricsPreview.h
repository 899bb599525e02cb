#pragma once
// The lyrics sync preview that the video wizards offer before a video with
// music and lyrics: a Yes/No question first, then the preview dialog, which
// plays the music with its lyrics and lets the user move all lyrics earlier or
// later. The preview dialog is registered by the program that has one; until
// then the wizards go on without offering it.
#include <QString>

#include <functional>

class QWidget;

// The question asked before the preview, as a Yes/No message box.
class TForm60 {
public:
    static constexpr int mrYes = 6;
    static constexpr int mrNo = 7;

    explicit TForm60(QWidget* owner = nullptr) : Owner(owner) {}
    // mrYes or mrNo.
    int ShowModal();

private:
    QWidget* Owner;
};

// What the preview dialog answers when it closes with OK: the offset the
// lyrics had when shown and the offset the user chose, in ms.
struct TLyricsPreviewAnswer {
    int StartOffsetMs = 0;
    int OffsetMs = 0;
};

// Shows the preview of musicFile with lyricFile modally; true when it closed
// with OK, the offsets then in answer.
using TLyricsPreviewProc = std::function<bool(QWidget* owner, const QString& musicFile, const QString& lyricFile,
                                              TLyricsPreviewAnswer& answer)>;

// Registers the preview dialog (an empty function removes it).
void RegisterLyricsPreview(TLyricsPreviewProc proc);
// The registered preview; empty when there is none.
const TLyricsPreviewProc& LyricsPreview();

// Before a video with music and lyrics: asks whether to preview the lyrics
// sync first (TForm60), shows the registered preview, and when the user moved
// the lyrics, writes the corrected offset into the user's lyrics (a KSC file
// gets a ".qzklok" beside it, which lyricFile then names), keeping the old
// file beside it (SaveLyricsOffset). Nothing happens without a registered
// preview. When the user's folder cannot take the change, the video uses a
// corrected copy of ours and the user is told; lyrics that cannot be written
// at all are reported and stay as they were.
void OfferLyricsSync(QWidget* owner, const QString& musicFile, QString& lyricFile);
