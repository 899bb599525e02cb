/*
 * Plays one chosen effect on one album photo, over and over, inside Panel1. The controls only
 * steer a TEffectsPreviewer: the list sets the effect, the spin box the scaling, the combo box the
 * photo, and Timer1 ticks the playback. The preview starts with the first show and not in the
 * constructor, so the opener sets Settings, Document and a MakeTarget of its own before showing
 * the form. Closing and destruction both go through FormClose, which stops the timer and the
 * previewer before the GL target is freed.
 */
#include "dialogs/TForm50.h"

#include "album/AlbumModel.h"
#include "enhanced/EnhancedDocument.h"
#include "enhanced/WizardSettings.h"
#include "gl/QtWidgetTarget.h"
#include "gl/qzSlideClass.h"
#include "platform/FormControls.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

TForm50::TForm50(QWidget* owner, TqzPlayClock* clock) : QDialog(owner), Previewer(clock)
{
    setObjectName(QStringLiteral("Form50"));
    // The preview's target is made when the form shows.
    QtWidgetTarget::PrepareWindow(this);
    setWindowTitle(QStringLiteral("Effects Previewer - Photo shows the duration are calculated according to 1 seconds"));
    ListBox1 = MakeNamed<QListWidget>(this, QStringLiteral("ListBox1"));
    ComboBoxEx1 = MakeNamed<QComboBox>(this, QStringLiteral("ComboBoxEx1"));
    ScrollBox1 = MakeNamed<QScrollArea>(this, QStringLiteral("ScrollBox1"));
    Panel1 = MakeNamed<QWidget>(ScrollBox1, QStringLiteral("Panel1"));
    ScrollBox1->setWidget(Panel1);
    ScrollBox1->setWidgetResizable(true);
    SpinEdit1 = MakeSpin(this, QStringLiteral("SpinEdit1"), 0, 1000, 100);
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Close"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(30);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Effects"), this), 0, 0);
    grid->addWidget(ListBox1, 1, 0, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Select photo:"), this), 0, 1);
    grid->addWidget(ComboBoxEx1, 0, 2);
    grid->addWidget(ScrollBox1, 1, 1, 1, 2);
    grid->addLayout(MakeRow({new QLabel(QStringLiteral("Scaling:"), this), SpinEdit1,
                             new QLabel(QStringLiteral("%,0 random. Less than 100% from far and near."), this)}),
                    2, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    grid->addLayout(buttons, 3, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    resize(660, 390);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TForm50::ListBox1Click);
    // Filling the combo box moves its index too, from -1 to 0 with the first entry. The guard
    // keeps that from choosing a photo before the form shows; FormShow makes the first choice
    // itself.
    connect(ComboBoxEx1, &QComboBox::currentIndexChanged, this, [this] {
        if (shown_)
            ComboBoxEx1Click();
    });
    connect(SpinEdit1, &QSpinBox::valueChanged, this, [this](int value) { Previewer.Scaling = value; });
    connect(Timer1, &QTimer::timeout, this, &TForm50::Timer1Timer);
    // A photo number outside the album gives empty bytes instead of an index past the table.
    PhotoBytes = [](int photo) {
        return photo >= 0 && photo < static_cast<int>(Photos.size()) ? Photos[static_cast<size_t>(photo)].Photo
                                                                    : QByteArray();
    };
}

TForm50::~TForm50()
{
    FormClose();
}

void TForm50::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!shown_)
        FormShow();
}

void TForm50::done(int r)
{
    FormClose();
    QDialog::done(r);
}

void TForm50::FormShow()
{
    shown_ = true;
    if (ListBox1->count() == 0)
        for (int id = 1; id <= PreviewEffectCount; ++id)
            ListBox1->addItem(QStringLiteral("Effect ") + QString::number(id));
    // Without settings the form still opens with its list filled, but nothing plays.
    if (!Settings)
        return;
    target_ = MakeTarget ? MakeTarget(Panel1) : QtWidgetTarget::CreateInPanel(Panel1);
    if (!target_)
        return;   // no GL here: the form opens without its preview
    QString backgroundError;
    // A failed start drops the target and leaves the timer off. A background error after a
    // successful start is only reported, and the preview plays on.
    if (!Previewer.Start(*target_, *Settings, &backgroundError)) {
        target_.reset();
        return;
    }
    if (!backgroundError.isEmpty())
        ShowMessage(this, backgroundError, MsgIcon::Error);
    Timer1->start();
    ComboBoxEx1Click();
}

void TForm50::FormClose()
{
    Timer1->stop();
    Previewer.Stop();
    target_.reset();
}

void TForm50::ListBox1Click()
{
    // The previewer takes the row, so "Effect 5" is stored as 4. No current row (-1) counts as row
    // 0.
    Previewer.CurrentEffect = std::max(0, ListBox1->currentRow());
}

void TForm50::ComboBoxEx1Click()
{
    if (!Previewer.PreviewEngine)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // No tick falls between the old photo and the new one.
    Timer1->stop();
    const int photo = ComboBoxEx1->currentIndex();
    if (photo >= 0 && PhotoBytes)
        Previewer.ChoosePhoto(photo, PhotoBytes(photo));
    Timer1->start();
    QApplication::restoreOverrideCursor();
}

void TForm50::Timer1Timer()
{
    // Both times stay empty without a document or when the previewer's photo has no row in it.
    QString appear, hide;
    const int row = Previewer.CurrentPhoto;
    if (Document && row >= 0 && row < Document->PhotoCount()) {
        appear = Document->LV1[static_cast<size_t>(row)].ShowTM;
        hide = Document->LV1[static_cast<size_t>(row)].HideTM;
    }
    Previewer.Tick(appear, hide);
}

bool TForm50::LoadBkimage(const QString& fileName, TColor backColor)
{
    // A failure without an error text returns false and shows no message.
    QString error;
    if (Previewer.LoadBkimage(fileName, backColor, &error))
        return true;
    if (!error.isEmpty())
        ShowMessage(this, error, MsgIcon::Error);
    return false;
}
