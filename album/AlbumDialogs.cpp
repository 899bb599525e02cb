/*
 * Builds three modal Qt dialogs and moves their values in and out of the open album's global
 * state: AlbumHeader, AlbumPassword and AlbumModified. The constructors only lay out widgets and
 * wire buttons, while free functions run the forms and apply the result on OK. AskAlbumPassword
 * differs in that it changes no album state and just hands the typed text to its caller. Nothing
 * here writes a file, so an accepted change lasts only once the album is saved.
 */
#include "album/AlbumDialogs.h"

#include "album/AlbumFile.h"
#include "album/AlbumModel.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A maxLength of 0 means no limit is set here, so the edit keeps Qt's own default. The password
// edits use this, so a long password is not cut short while it is typed.
QLineEdit* MakeEdit(QWidget* parent, const QString& name, int maxLength, bool masked = false)
{
    auto* edit = MakeNamed<QLineEdit>(parent, name);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

TForm2::TForm2(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("相册属性"));
    // These limits count characters, while the header's short strings may cut a text further when
    // ApplyAlbumProperties stores it.
    Edit1 = MakeEdit(this, QStringLiteral("Edit1"), 60);
    Edit2 = MakeEdit(this, QStringLiteral("Edit2"), 50);
    Edit3 = MakeEdit(this, QStringLiteral("Edit3"), 50);
    Edit4 = MakeEdit(this, QStringLiteral("Edit4"), 50);
    Dt1 = new QDateTimeEdit(this);
    Dt1->setObjectName(QStringLiteral("Dt1"));
    Dt1->setCalendarPopup(true);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("确定(&T)"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("取消(&C)"));
    BitBtn1->setDefault(true);
    // Created without a parent; adding it to the outer layout below hands over its ownership, so
    // it goes with the dialog.
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("相册名称:"), Edit1);
    form->addRow(QStringLiteral("拥 有 者:"), Edit2);
    form->addRow(QStringLiteral("拍 摄 者:"), Edit3);
    form->addRow(QStringLiteral("版权信息:"), Edit4);
    form->addRow(QStringLiteral("拍摄时间:"), Dt1);
    form->addRow(QStringLiteral("相册简介:"), Memo1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(OkCancelRow(BitBtn1, BitBtn2));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    FitDialogToContent(this);
}

// Accepts whatever was typed, an empty text included. Whether the password is right is decided
// later, by comparing PasswordCheckValue with the header.
TForm4::TForm4(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Please enter your password"));
    Edit1 = MakeEdit(this, QStringLiteral("Edit1"), 0, true);
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Ok"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    BitBtn1->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Edit1);
    layout->addLayout(OkCancelRow(BitBtn1, BitBtn2));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    FitDialogToContent(this);
}

TForm5::TForm5(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Set Password"));
    Edit1 = MakeEdit(this, QStringLiteral("Edit1"), 0, true);
    Edit2 = MakeEdit(this, QStringLiteral("Edit2"), 0, true);
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("确定(&T)"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("取消(&C)"));
    BitBtn1->setDefault(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("请输入相册密码:"), Edit1);
    form->addRow(QStringLiteral("确认输入密码:"), Edit2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("如果输入的密码为空，则会去掉相册原有的密码。"), this));
    layout->addLayout(OkCancelRow(BitBtn1, BitBtn2));
    // OK goes through BitBtn1Click instead of straight to accept, so the dialog stays open while
    // the two entries differ.
    connect(BitBtn1, &QPushButton::clicked, this, &TForm5::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    FitDialogToContent(this);
}

// Closes the dialog only when both entries match. Two empty entries match as well, which is how a
// password gets removed. After a mismatch both are cleared, since the masked text does not show
// which one was mistyped.
void TForm5::BitBtn1Click()
{
    if (Edit1->text() != Edit2->text()) {
        ShowMessage(this, QStringLiteral("两次输入的密码不同，请重新输入密码。"), MsgIcon::Error);
        Edit1->clear();
        Edit2->clear();
        Edit1->setFocus();
        return;
    }
    accept();
}

// The counterpart of ApplyAlbumProperties: a field added to one must be added to the other, or OK
// would lose it or write back a blank.
void FillAlbumProperties(TForm2& form)
{
    form.Edit1->setText(AlbumHeader.Title.Get());
    form.Edit2->setText(AlbumHeader.Owner.Get());
    form.Edit3->setText(AlbumHeader.Photographer.Get());
    form.Edit4->setText(AlbumHeader.RightsNotice.Get());
    form.Dt1->setDateTime(DateTimeToQt(AlbumHeader.AlbumDate));
    form.Memo1->setPlainText(AlbumHeader.Introduction.Get());
}

void ApplyAlbumProperties(const TForm2& form)
{
    // Each text is cut to its field (on a character boundary by the short string).
    AlbumHeader.Title.Set(form.Edit1->text().left(200));
    AlbumHeader.Owner.Set(form.Edit2->text().left(50));
    AlbumHeader.Photographer.Set(form.Edit3->text().left(50));
    AlbumHeader.RightsNotice.Set(form.Edit4->text().left(50));
    AlbumHeader.AlbumDate = DateTimeFromQt(form.Dt1->dateTime());
    // The introduction shares its area with the slideshow's exit flags; it is cut
    // before them.
    AlbumHeader.SetIntroduction(form.Memo1->toPlainText());
    AlbumModified = true;
}

// Flag, check value and password must change together. SaveAlbumToFile scrambles with
// AlbumPassword when the flag is set, and a reader tests the typed password against the check
// value, so a mismatch would give a file whose photos cannot be restored. An empty password still
// gets a check value, but with the flag at 0 the readers do not look at it.
void ApplyAlbumPassword(const QString& password)
{
    AlbumHeader.PasswordCheck = PasswordCheckValue(password);
    AlbumHeader.PasswordProtected = password.isEmpty() ? 0 : 1;
    AlbumPassword = password;
    AlbumModified = true;
}

bool EditAlbumProperties(QWidget* owner)
{
    TForm2 form(owner);
    FillAlbumProperties(form);
    if (form.exec() != QDialog::Accepted)
        return false;
    ApplyAlbumProperties(form);
    return true;
}

bool SetAlbumPassword(QWidget* owner)
{
    TForm5 form(owner);
    if (form.exec() != QDialog::Accepted)
        return false;
    // Reading one edit is enough, because BitBtn1Click accepts only when both are equal.
    ApplyAlbumPassword(form.Edit1->text());
    return true;
}

// On cancel, password keeps the value the caller gave it.
bool AskAlbumPassword(QWidget* owner, QString& password)
{
    TForm4 form(owner);
    if (form.exec() != QDialog::Accepted)
        return false;
    password = form.Edit1->text();
    return true;
}
