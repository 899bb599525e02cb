/*
 * Lets the user pick a mask picture by its icon. The constructor ends with FormCreate, which lists
 * "No mask" first and then an entry for each bitmap found in the Mask folder. ChooseMaskDialog
 * both preselects and returns a mask by its caption, the file name without extension. The range
 * controls are built hidden and appear only through ShowRange.
 */
#include "dialogs/TForm52.h"

#include "album/Settings.h"
#include "platform/BmpStream.h"
#include "platform/Folders.h"
#include "platform/FormControls.h"
#include "platform/ModalDialog.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

TForm52::TForm52(QWidget* owner, const QString& programFolder) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form52"));
    setWindowTitle(QStringLiteral("Masks"));
    // Set before FormCreate runs, which joins "Mask/" straight onto it and so needs the closing
    // slash.
    folder_ = programFolder.isEmpty() ? ProgramFolder() : IncludeTrailingSlash(programFolder);
    ListView1 = MakeIconList(this, QStringLiteral("ListView1"), QSize(80, 60));
    Label1 = new QLabel(QStringLiteral("From:"), this);
    Label2 = new QLabel(QStringLiteral("to"), this);
    Label3 = new QLabel(QStringLiteral("幅相片。"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3->setObjectName(QStringLiteral("Label3"));
    SpinEdit1 = MakeSpin(this, QStringLiteral("SpinEdit1"), 1, 1000, 1);
    SpinEdit2 = MakeSpin(this, QStringLiteral("SpinEdit2"), 1, 1000, 2);
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3),
                       static_cast<QWidget*>(SpinEdit1), static_cast<QWidget*>(SpinEdit2)})
        w->hide();
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Ok"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListView1, 1);
    layout->addLayout(MakeRow({Label1, SpinEdit1, Label2, SpinEdit2, Label3}));
    layout->addLayout(OkCancelRow(BitBtn1, BitBtn2));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListView1, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    resize(480, 360);
    FormCreate();
}

void TForm52::FormCreate()
{
    // This white square is the icon of "No mask" and the ground the masks are drawn on. A bitmap
    // that fails to load keeps it and is still listed.
    QImage blank(32, 32, QImage::Format_RGB32);
    blank.fill(Qt::white);
    new QListWidgetItem(QIcon(QPixmap::fromImage(blank)), QStringLiteral("No mask"), ListView1);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList names;
    ListFileNames(folder_ + QStringLiteral("Mask/*.bmp"), FaReadOnly | FaArchive, names);
    for (const QString& name : std::as_const(names)) {
        Bitmap mask;
        QImage icon = blank;
        if (LoadBmpFile(folder_ + QStringLiteral("Mask/") + name, mask)) {
            mask.SetPixelFormat(PixelFormat::pf24bit);
            QPainter painter(&icon);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // The mask is stretched over the whole square, so its icon does not keep its
            // proportions.
            painter.drawImage(QRect(0, 0, 32, 32), mask.ToQImage());
        }
        // Only the last extension goes: "star.big.bmp" becomes "star.big". A name whose only dot
        // comes first stays whole.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        new QListWidgetItem(QIcon(QPixmap::fromImage(icon)), dot > 0 ? name.left(dot) : name, ListView1);
    }
    QGuiApplication::restoreOverrideCursor();
}

void TForm52::ShowRange(int photoCount)
{
    // The boxes start at 1, so an album without photos still gets a top of 1. Lowering the maximum
    // also lowers the value: with one photo, the second box falls from 2 to 1.
    const int top = std::max(1, photoCount);
    SpinEdit1->setMaximum(top);
    SpinEdit2->setMaximum(top);
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3),
                       static_cast<QWidget*>(SpinEdit1), static_cast<QWidget*>(SpinEdit2)})
        w->show();
}

bool ChooseMaskDialog(QWidget* owner, const QString& programFolder, QString& maskName)
{
    TForm52 dialog(owner, programFolder);
    // A name that matches no caption preselects nothing.
    const QList<QListWidgetItem*> current = dialog.ListView1->findItems(maskName, Qt::MatchExactly);
    if (!current.isEmpty())
        dialog.ListView1->setCurrentItem(current.first());
    if (ExecModal(dialog) != QDialog::Accepted)
        return false;
    // An item can be current without being selected, so both are asked. Item 0 exists even when
    // the folder holds no masks, as FormCreate adds "No mask" before it reads the folder.
    const QListWidgetItem* chosen = dialog.ListView1->currentItem();
    if (!chosen || !chosen->isSelected())
        chosen = dialog.ListView1->item(0);
    maskName = chosen->text();
    return true;
}
