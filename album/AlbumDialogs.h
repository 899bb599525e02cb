#pragma once
// The album's small dialogs: properties (TForm2), the password prompt (TForm4)
// and the password setter (TForm5). Each is created by its caller, shown
// modally and freed by the caller.
#include <QDialog>

class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "相册属性": the album's title, owner, photographer, rights notice, date and introduction.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* owner = nullptr);
    QLineEdit* Edit1;       // album name
    QLineEdit* Edit2;       // owner
    QLineEdit* Edit3;       // photographer
    QLineEdit* Edit4;       // rights notice
    QDateTimeEdit* Dt1;     // album date
    QPlainTextEdit* Memo1;  // introduction
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
};

// "Please enter your password".
class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* owner = nullptr);
    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
};

// "Set Password": the password typed twice; an empty one removes the protection.
class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* owner = nullptr);
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
public slots:
    void BitBtn1Click();
};

// The album properties command: fills TForm2 from the header, writes it back on
// OK and marks the album modified. Returns true on OK.
bool EditAlbumProperties(QWidget* owner);
// The set-password command: on OK stores the check value, the flag and the
// password, and marks the album modified so the change is saved. Returns true on OK.
bool SetAlbumPassword(QWidget* owner);
// The password prompt of the album readers; false when cancelled.
bool AskAlbumPassword(QWidget* owner, QString& password);

// What the commands do with the dialogs' values (also used by tests).
void ApplyAlbumProperties(const TForm2& form);
void FillAlbumProperties(TForm2& form);
void ApplyAlbumPassword(const QString& password);
