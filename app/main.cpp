#include "album/Settings.h"
#include "platform/EndRequests.h"
#include "platform/HeapReuse.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "album/LayerStyleMessages.h"
#include "app/TForm1.h"
#include "album/TForm78.h"
#include "gl/Text3DHook.h"
#include "media/LyricForms.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char** argv)
{
    // Before any thread starts: the next album reuses the memory of the last.
    KeepFreedMemoryForReuse();
    // Before anything can make a GL context: with hardware acceleration
    // switched off, Mesa renders in software.
    EnsureOpenGLDriverKey();
    ApplyOpenGLAccelerationSwitch();

    QApplication app(argc, argv);
    EndEventLoopsOnEndRequests();

    // Simplified Chinese stays as it is; any other locale becomes the system default.
    if (QLocale().language() != QLocale::Chinese || QLocale().territory() != QLocale::China)
        QLocale::setDefault(QLocale::system());

    SetApplicationTitle(QStringLiteral("Quorvel Zeviz Udova Vavud"));

    // 3D text layers are drawn by the presentation engine.
    InstallText3DHook();
    // A layer style file the program cannot read says so wherever it is loaded.
    InstallLayerStyleMessages();
    // The video wizards offer the lyrics preview before they make a video.
    InstallLyricsPreviewDialog();
    // A lyric file that is not one the program reads says so wherever it is
    // found or chosen.
    InstallLyricRefusalMessages();

    // The private temporary folder this copy made goes last, once the window
    // and its files are gone.
    const MadeTempFoldersRemoval removeMadeTempFolders;
    TForm1 window(QApplication::arguments());
    Form1 = &window;
    window.show();
    const int status = QApplication::exec();
    // However the program ends (its window closed, or asked to end from
    // outside with a wizard open), its temporary files go.
    DeleteRegisteredTempFiles();
    return status;
}
