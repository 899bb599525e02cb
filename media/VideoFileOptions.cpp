// The option dialogs of the muxed video outputs.
#include "media/VideoFileOptions.h"

#include "media/TForm46.h"
#include "media/TForm47.h"
#include "media/VideoOptions.h"
#include "platform/ModalDialog.h"

#include <QComboBox>
#include <QPushButton>
#include <QSize>

#include <algorithm>

namespace {

// Selects the item of box that reads text, when there is one.
void SelectText(QComboBox* box, const QString& text)
{
    // An exact text match is needed. When the list lacks the text, the box keeps its current item
    // instead of being cleared.
    const int at = box->findText(text);
    if (at >= 0)
        box->setCurrentIndex(at);
}

// The phone dialog on options chosen before.
void ShowOptions(TForm46& form, const TVideoFileOptions& shown)
{
    // PhoneSize gives the pixels behind each item. A size that matches none of them leaves the
    // dialog's own selection.
    for (int item = 0; item < form.Cb1->count(); ++item)
        if (PhoneSize(item) == QSize(shown.Width, shown.Height))
            form.Cb1->setCurrentIndex(item);
    SelectText(form.Cb2, QString::number(shown.Fps));
    SelectText(form.Cb3, QString::number(shown.VideoKbps));
    // Any codec value but 1 selects item 0, the narrow band entry.
    form.Cb4->setCurrentIndex(shown.AudioCodec == 1 ? 1 : 0);
    form.Cb1Change();
    form.Cb2Change();
    // Cb4Change runs once the codec is selected and before Cb5 is searched, so the rate is looked
    // up in the list that handler leaves. Comparing numbers lets a stored 5.9 find the item
    // "5.90".
    form.Cb4Change();
    // The codec's rates read "5.90", "12.2": the one of the same value.
    for (int item = 0; item < form.Cb5->count(); ++item)
        if (form.Cb5->itemText(item).toDouble() == shown.AudioKbps)
            form.Cb5->setCurrentIndex(item);
}

// The MP4 dialog on options chosen before; a size the list lacks (a custom
// one) is added before "Custom...".
void ShowOptions(TForm47& form, const TVideoFileOptions& shown)
{
    // The size becomes text in the list's own spelling, such as "1000 x 700". It goes in at count
    // - 1, ahead of the last item, or at 0 when the list is empty, so the selection below can find
    // it.
    const QString size = VideoSizeText(shown.Width, shown.Height);
    if (form.Cb1->findText(size) < 0)
        form.Cb1->insertItem(std::max(0, form.Cb1->count() - 1), size);
    SelectText(form.Cb1, size);
    SelectText(form.Cb2, QString::number(shown.Fps));
    form.Cb3->setCurrentText(QString::number(shown.VideoKbps));
    SelectText(form.Cb4, QStringLiteral("%1 Hz").arg(shown.SampleRate));
    SelectText(form.Cb5, QString::number(shown.AudioKbps));
    form.Cb1Change();
    form.Cb2Change();
    form.Cb4Change();
}

} // namespace

// Runs one modal dialog and copies its choices into options only after it is accepted, so a cancel
// leaves the caller's values as they were. Each branch writes just the fields its dialog offers:
// SampleRate keeps its old value for 3GP, and AudioCodec for the other kinds.
bool AskVideoFileOptions(QWidget* owner, TVideoOptionsKind kind, TVideoFileOptions& options, bool wide,
                         bool limitToScreen, const TVideoFileOptions* shown)
{
    if (kind == TVideoOptionsKind::Phone3gp) {
        TForm46 form(owner);
        if (shown)
            ShowOptions(form, *shown);
        if (ExecModal(form) != QDialog::Accepted)
            return false;
        options.Width = form.ChosenWidth;
        options.Height = form.ChosenHeight;
        options.Fps = form.Cb2Tag;
        options.VideoKbps = LeadingInteger(form.Cb3->currentText());
        options.AudioKbps = form.Cb5->currentText().toDouble();
        options.AudioCodec = form.Cb4->currentIndex();
        return true;
    }
    TForm47 form(owner);
    form.LimitToScreen = limitToScreen;
    if (kind == TVideoOptionsKind::Mpg || kind == TVideoOptionsKind::Wmv) {
        const bool mpg = kind == TVideoOptionsKind::Mpg;
        form.setWindowTitle(mpg ? QStringLiteral("MPG Video") : QStringLiteral("WMV Video"));
        form.BitBtn5->hide();
        form.BitBtn6->show();
        // The level picks the column of VideoKbps and AudioKbps in TVideoPresetValues.
        form.QualityLevel = mpg ? 2 : 1;
        form.Cb3->setCurrentText(mpg ? QStringLiteral("30720") : QStringLiteral("19200"));
        form.Cb5->setCurrentIndex(mpg ? 8 : 5);
    }
    // Earlier options come after the format's starting rates and replace them. They also take
    // precedence over wide, which counts only when shown is null.
    if (shown) {
        ShowOptions(form, *shown);
    } else if (wide) {
        form.PopupMenu1Tag = 1;
        form.N169Click();
    }
    if (ExecModal(form) != QDialog::Accepted)
        return false;
    options.Width = form.ChosenWidth;
    options.Height = form.ChosenHeight;
    options.Fps = form.Cb2Tag;
    options.VideoKbps = LeadingInteger(form.Cb3->currentText());
    options.AudioKbps = form.Cb5->currentText().toDouble();
    options.SampleRate = form.Cb4Tag;
    return true;
}

bool TChosenVideoOptions::Ask(QWidget* owner, TVideoOptionsKind kind, TVideoFileOptions& options, bool wide,
                              bool limitToScreen)
{
    // The pointer into the map stays valid while the dialog is open, and the entry is overwritten
    // only after a confirmed choice.
    const auto last = chosen_.find(kind);
    if (!AskVideoFileOptions(owner, kind, options, wide, limitToScreen, last != chosen_.end() ? &last->second : nullptr))
        return false;
    chosen_[kind] = options;
    return true;
}
