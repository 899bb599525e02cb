// The main window's commands that open the video tools.
#include "album/BalloonTip.h"
#include "app/TForm1.h"
#include "app/TForm81.h"
#include "dialogs/TForm53.h"
#include "media/VideoConversionDialogs.h"
#include "platform/ModalDialog.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

// Expects ToolBar1 to exist already, because the Compress button is created inside it.
void TForm1::BuildVideoToolCommands()
{
    // The Tools menu stands before Help; the sound tools may have made it.
    if (!Tools1) {
        Tools1 = new QMenu(QStringLiteral("&Tools"), menuBar());
        Tools1->setObjectName(QStringLiteral("Tools1"));
        // When H1 is null, insertMenu gets a null action and appends the menu at the end of the
        // bar.
        menuBar()->insertMenu(H1 ? H1->menuAction() : nullptr, Tools1);
    }
    N121 = Tools1->addAction(QStringLiteral("Interception video clips ..."));
    N121->setObjectName(QStringLiteral("N121"));
    connect(N121, &QAction::triggered, this, &TForm1::N121Click);
    GIF1 = Tools1->addAction(QStringLiteral("GIF 动画 转 QZV 视频..."));
    GIF1->setObjectName(QStringLiteral("GIF1"));
    GIF1->setVisible(false);
    connect(GIF1, &QAction::triggered, this, &TForm1::GIF1Click);

    ToolButton34 = new QToolButton(ToolBar1);
    ToolButton34->setObjectName(QStringLiteral("ToolButton34"));
    ToolButton34->setText(QStringLiteral("Compress"));
    ToolButton34->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A widget in a toolbar is shown or hidden through the action addWidget returns, so hiding
    // ToolButton34 itself would not work.
    ToolBar1->addWidget(ToolButton34)->setVisible(false);
    connect(ToolButton34, &QToolButton::clicked, this, &TForm1::ToolButton34Click);

    // The embellishment step wizard takes a clip cut here as new material.
    StepWizardHooks().CaptureClip = [](QWidget* owner) { return CaptureVideoClip(owner); };
}

QString TForm1::CaptureVideoClip(QWidget* owner)
{
    TForm81 form(owner);
    // Makes a finished cut close the form with Accepted, which the test below waits for.
    form.CloseWhenDone = true;
    // OutputFile is set when a cut starts, so the name alone proves nothing: the file must also
    // exist on disk.
    if (ExecModal(form) != QDialog::Accepted || !QFileInfo(form.OutputFile).isFile())
        return QString();
    return form.OutputFile;
}

void TForm1::N121Click()
{
    // CloseWhenDone stays false here, so the form remains open for further cuts.
    TForm81 form(this);
    ExecModal(form);
}

void TForm1::GIF1Click()
{
    TForm87 form(this);
    ExecModal(form);
}

void TForm1::ToolButton34Click()
{
    HideBalloonTip();
    TForm96 form(this);
    ExecModal(form);
}
