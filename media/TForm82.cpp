/*
 * Lays out five labelled inputs in a grid above an Ok and Cancel row, all in the constructor.
 * Nothing here reads the inputs back: the buttons only end the dialog with accept or reject, and
 * the values stay in the public widgets for the caller.
 */
#include "media/TForm82.h"

#include "platform/FormControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

TForm82::TForm82(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form82"));
    setWindowTitle(QStringLiteral("Add sound"));
    ComboBox1 = MakeNamed<QComboBox>(this, QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // The text can be set only once the box is editable; on a fixed list this call does nothing.
    ComboBox1->setEditText(QStringLiteral("0"));
    ComboBox1->setMinimumContentsLength(30);
    SpinEdit1 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit1"));
    SpinEdit2 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit2"));
    SpinEdit3 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit3"));
    SpinEdit4 = MakeNamed<QSpinBox>(this, QStringLiteral("SpinEdit4"));
    const int values[] = {5, 5, 100, 50};
    int i = 0;
    for (QSpinBox* spin : {SpinEdit1, SpinEdit2, SpinEdit3, SpinEdit4}) {
        // The range must come before the value: a new spin box stops at 99, so the 100 meant for
        // SpinEdit3 would be cut to 99.
        spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        spin->setValue(values[i++]);
    }
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("&Ok"));
    BitBtn2 = MakeButton(this, QStringLiteral("BitBtn2"), QStringLiteral("&Cancel"));
    BitBtn1->setDefault(true);

    auto* grid = new QGridLayout;
    // Editors and labels pair by index, so both arrays must keep the same order: row 3 is
    // SpinEdit3 with "Volume:" and "%".
    QWidget* const editors[] = {ComboBox1, SpinEdit1, SpinEdit2, SpinEdit3, SpinEdit4};
    const char* labels[][2] = {{"Start time:", "s"},
                               {"Start gradient:", "s"},
                               {"End gradient:", "秒"},
                               {"Volume:", "%"},
                               {"Background sound volume:", "%"}};
    for (int row = 0; row < 5; ++row) {
        grid->addWidget(new QLabel(QString::fromUtf8(labels[row][0]), this), row, 0);
        grid->addWidget(editors[row], row, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(labels[row][1]), this), row, 2);
    }
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addLayout(OkCancelRow(BitBtn1, BitBtn2));
    FitDialogToContent(this);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}
