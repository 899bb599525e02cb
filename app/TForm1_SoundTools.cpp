// The main window's sound tools: the Tools menu commands that open the sound
// synthesis tool and the music merge, WAV merge, MP3 merge, conversion,
// cutting and MP3-to-WAV dialogs, and the photo sound menu's recorder.
#include "app/TForm1.h"

#include "album/BalloonTip.h"
#include "media/TForm11.h"
#include "media/TForm12.h"
#include "media/TForm15.h"
#include "media/TForm16.h"
#include "media/TForm42.h"
#include "media/TForm48.h"
#include "media/TForm55.h"
#include "media/TqzWaveMix.h"
#include "platform/ModalDialog.h"

#include <QMenu>
#include <QMenuBar>

#include <memory>

namespace {

// Creates the tool form with the application as owner, shows it modally and
// frees it.
template <typename Form>
int ShowTool(QWidget* owner)
{
    HideBalloonTip();
    auto form = std::make_unique<Form>(owner);
    return ExecModal(*form);
}

} // namespace

void TForm1::BuildSoundToolCommands()
{
    Tools1 = new QMenu(QStringLiteral("&Tools"), this);
    Tools1->setObjectName(QStringLiteral("Tools1"));
    if (H1)
        menuBar()->insertMenu(H1->menuAction(), Tools1);
    else
        menuBar()->addMenu(Tools1);
    auto add = [this](const QString& name, const QString& caption, auto handler, bool visible = true) {
        QAction* action = Tools1->addAction(caption);
        action->setObjectName(name);
        action->setVisible(visible);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    N124 = add(QStringLiteral("N124"), QStringLiteral("Merging and mixing sound files ..."), &TForm1::N124Click);
    // The toolbar's tools drop-down takes the same command once it exists.
    N126 = new QAction(N124->text(), this);
    N126->setObjectName(QStringLiteral("N126"));
    connect(N126, &QAction::triggered, this, &TForm1::N124Click);
    N82 = add(QStringLiteral("N82"), QStringLiteral("Merge music files ..."), &TForm1::N82Click);
    N90 = add(QStringLiteral("N90"), QStringLiteral("Convert music file formats ..."), &TForm1::N90Click);
    N94 = add(QStringLiteral("N94"), QStringLiteral("Interception music clips ..."), &TForm1::N94Click);
    Wav1 = add(QStringLiteral("Wav1"), QStringLiteral("WAV 文件合并..."), &TForm1::Wav1Click, false);
    MP31 = add(QStringLiteral("MP31"), QStringLiteral("MP3 文件合并..."), &TForm1::MP31Click);
    MP32 = add(QStringLiteral("MP32"), QStringLiteral("MP3 文件合并..."), &TForm1::MP31Click, false);
    Tools1->addSeparator();
    MP3toWAV1 = add(QStringLiteral("MP3toWAV1"), QStringLiteral("MP3 to WAV..."), &TForm1::MP3toWAV1Click);
    MP3toWAV2 = add(QStringLiteral("MP3toWAV2"), QStringLiteral("MP3转Wav..."), &TForm1::MP3toWAV1Click);

    // The photo sound menu records, between loading and removing.
    if (PopupMenu2) {
        N32 = new QAction(QStringLiteral("录制声音..."), this);
        N32->setObjectName(QStringLiteral("N32"));
        PopupMenu2->insertAction(N36, N32);
        connect(N32, &QAction::triggered, this, &TForm1::N32Click);
    }
}

void TForm1::N124Click()
{
    ShowTool<TqzWaveMix>(this);
}

void TForm1::N82Click()
{
    ShowTool<TForm42>(this);
}

void TForm1::N90Click()
{
    ShowTool<TForm48>(this);
}

void TForm1::N94Click()
{
    ShowTool<TForm55>(this);
}

void TForm1::Wav1Click()
{
    ShowTool<TForm15>(this);
}

void TForm1::MP31Click()
{
    ShowTool<TForm16>(this);
}

void TForm1::MP3toWAV1Click()
{
    ShowTool<TForm11>(this);
}

void TForm1::N32Click()
{
    auto form = std::make_unique<TForm12>(this);
    const int result = form->exec();
    RecordedFromForm(form->RecordedFile, result == QDialog::Accepted);
}

void TForm1::RecordedFromForm(const QString& recordedFile, bool accepted)
{
    // Every recording is ours and goes when the window closes, kept or not.
    if (!recordedFile.isEmpty() && !RecordedSoundFiles.contains(recordedFile))
        RecordedSoundFiles << recordedFile;
    if (accepted && !recordedFile.isEmpty())
        LoadPhotoSound(recordedFile);
}
