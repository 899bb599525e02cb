// The main window's Frames command: the add-frame dialog over the selected
// photos; and the decorate-photo form.
#include "app/TForm1.h"

#include "album/BalloonTip.h"
#include "album/kdStatusBar.h"
#include "dialogs/TForm54.h"
#include "dialogs/TForm62.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <utility>

// Adds the Frames tool button and the decorate-photo item and runs their dialogs. The frames
// command hands the selected rows to its form and, once the form is accepted, updates those same
// rows in the main window. ToolBar1 and the E1 menu must exist before the build method runs.
void TForm1::BuildFrameCommands()
{
    ToolButton27 = new QToolButton(ToolBar1);
    ToolButton27->setObjectName(QStringLiteral("ToolButton27"));
    ToolButton27->setText(QStringLiteral("Frames"));
    ToolButton27->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->addWidget(ToolButton27);
    connect(ToolButton27, &QToolButton::clicked, this, &TForm1::ToolButton27Click);
    DecoratePhoto1 = E1->addAction(QStringLiteral("decorate photo"));
    DecoratePhoto1->setObjectName(QStringLiteral("DecoratePhoto1"));
    connect(DecoratePhoto1, &QAction::triggered, this, &TForm1::DecoratePhoto1Click);
}

void TForm1::DecoratePhoto1Click()
{
    TForm54 form(this);
    ExecModal(form);
}

void TForm1::ToolButton27Click()
{
    HideBalloonTip();
    // Read once before the dialog, so the rows given to the form are the rows updated afterwards.
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty()) {
        ShowMessage(this, QStringLiteral("Please select the photos.\r\n\r\nTip: you can select multiple photos at a time."),
                    MsgIcon::Error);
        return;
    }
    TForm62 form(this, FramesFolder);
    form.SelectedPhotos = rows;
    // The callback captures the main window; the form holding it is local and ends with this
    // method.
    form.ShowStatus = [this](const QString& text) { kdStb->SetPanelText(0, text); };
    // A cancelled dialog leaves the rows without an update.
    if (form.exec() != QDialog::Accepted)
        return;
    for (int index : std::as_const(rows))
        updatezoombmp(index);
}
