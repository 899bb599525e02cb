// The Flash wizard's links out of the program: the lyrics search page of our
// web site and the image editor that designs further title effects.
#include "flashwizard/TForm43.h"

#include "album/ProductInfo.h"
#include "flash/TitleStyles.h"
#include "platform/ShellOpen.h"

#include <QFileInfo>
#include <QUrl>

void TForm43::D1Click()
{
    ShellOpenUrl(ProductWebPage(LyricsSearchPagePath));
}

void TForm43::Label13Click()
{
    // The editor's program as the registry names it now. A running editor is
    // not looked for: the desktop offers no way to find and raise another
    // program's window, so the program is started and brings itself forward.
    const QString program = ImageEditorProgram();
    if (program.isEmpty() || !QFileInfo(program).isFile()) {
        ShellOpenUrl(QUrl(ProductWebAddress));
        return;
    }
    if (StartEditor)
        StartEditor(program);
}
