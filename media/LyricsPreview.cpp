#include "media/LyricsPreview.h"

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
