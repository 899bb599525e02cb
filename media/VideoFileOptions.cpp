// The option dialogs of the muxed video outputs.
#include "media/VideoFileOptions.h"

#include "media/TForm46.h"
#include "media/TForm47.h"
#include "media/VideoOptions.h"
#include "platform/ModalDialog.h"

#include <QComboBox>
#include <QPushButton>

bool AskVideoFileOptions(QWidget* owner, TVideoOptionsKind kind, TVideoFileOptions& options, bool wide,
                         bool limitToScreen)
{
    if (kind == TVideoOptionsKind::Phone3gp) {
        TForm46 form(owner);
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
        form.QualityLevel = mpg ? 2 : 1;
        form.Cb3->setCurrentText(mpg ? QStringLiteral("30720") : QStringLiteral("19200"));
        form.Cb5->setCurrentIndex(mpg ? 8 : 5);
    }
    if (wide) {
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
