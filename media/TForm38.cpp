/*
 * Asks for a lyrics file and closes with OK once the file can be used. The name in Edit1 is the
 * dialog's result, whether it was typed or set by BitBtn1Click. BitBtn2Click judges it: the dialog
 * is accepted when the name is an existing file that TakeLyricFile takes, and otherwise stays open
 * with the focus back in Edit1.
 */
#include "media/TForm38.h"

#include "platform/FormControls.h"
#include "platform/MessageBox.h"
#include "media/LyricLookup.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm38::TForm38(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form38"));
    setWindowTitle(QStringLiteral("Set the lyrics file"));
    auto label = [this](const char* name, const QString& text) {
        auto* control = MakeNamed<QLabel>(this, QString::fromLatin1(name));
        control->setText(text);
        return control;
    };
    Label1 = label("Label1", QStringLiteral("Music file:"));
    // Left empty here: no method of this class fills it, so the music file's name has to be set
    // from outside through the public member.
    Label2 = label("Label2", QString());
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    // Lets a long name run over several lines instead of being cut off or stretching the dialog.
    Label2->setWordWrap(true);
    Label3 = label("Label3", QStringLiteral("Lyric file:"));
    Edit1 = MakeNamed<QLineEdit>(this, QStringLiteral("Edit1"));
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Browse..."));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Ok"));
    BitBtn2->setDefault(true);
    BitBtn3 = MakeButton(this, QStringLiteral("BitBtn3"), QStringLiteral("&Cancel"));
    // Where lyrics can be found on the web: no such page exists for us, so the
    // hints stay hidden.
    Label62 = label("Label62", QStringLiteral("提示："));
    Label61 = label("Label61", QString());
    Label4 = label("Label4", QStringLiteral("可以在:"));
    Label5 = label("Label5", QString());
    Label6 = label("Label6", QStringLiteral("搜索下载歌词文件。"));
    // These labels are not put in the grid below. Qt shows child widgets together with their
    // parent, so without hide() they would appear unplaced on top of the other controls.
    for (QLabel* hint : {Label62, Label61, Label4, Label5, Label6})
        hint->hide();

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Label2, 0, 1, 1, 2);
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(BitBtn1, 1, 2);
    grid->addLayout(OkCancelRow(BitBtn2, BitBtn3), 2, 0, 1, 3);
    resize(520, 160);
    FitDialogToContent(this);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm38::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm38::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    // The name typed is taken as it stands, as Browse sets it; Ok judges it.
    TakeTypedFile(Edit1, {});
}

void TForm38::BitBtn1Click()
{
    // ChooseFile is a replaceable member, so the picker can be swapped without changing this slot.
    // The filter string alternates caption and patterns between bars, three pairs here: all
    // formats, LRC, and karaoke lyrics.
    const QString file = ChooseFile(this,
                                    QStringLiteral("所有支持的格式 (*.lrc;*.qzklok;*.ksc)|*.lrc;*.qzklok;*.ksc|"
                                                   "同步歌词文件 (*.lrc)|*.lrc|卡拉OK歌词 (*.qzklok;*.ksc)|*.qzklok;*.ksc"),
                                    Edit1->text(), false, QStringLiteral(".lrc"));
    // An empty result leaves the name already in Edit1 alone.
    if (!file.isEmpty())
        Edit1->setText(file);
}

void TForm38::BitBtn2Click()
{
    // isFile() is false for a missing path and for a folder, so both end at the message below, as
    // an empty field does.
    if (!Edit1->text().isEmpty() && QFileInfo(Edit1->text()).isFile()) {
        // A file the program cannot read as lyrics is named with the reason.
        if (TakeLyricFile(Edit1->text(), TLyricTaking::Chosen))
            accept();
        else
            Edit1->setFocus();
        // Without this return the request to specify a file would follow even after accept() or
        // after TakeLyricFile had turned the file down.
        return;
    }
    ShowMessage(this, QStringLiteral("Please specify the location of the synchronization LRC lyrics file."),
                MsgIcon::Error);
    Edit1->setFocus();
}
