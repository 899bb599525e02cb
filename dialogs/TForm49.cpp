/*
 * Builds a message window with a word-wrapped label, left without text here, above a single button
 * that accepts.
 */
#include "dialogs/TForm49.h"

#include "platform/FormControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TForm49::TForm49(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form49"));
    setWindowTitle(QStringLiteral("提示信息"));
    Label1 = MakeNamed<QLabel>(this, QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    QFont font(QStringLiteral("宋体"));
    // The size is in pixels, so it does not follow the screen's font scaling as a point size
    // would.
    font.setPixelSize(16);
    Label1->setFont(font);
    BitBtn1 = MakeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("确定(&T)"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1, 1);
    auto* row = new QHBoxLayout;
    // The stretch pushes the button to the right edge.
    row->addStretch(1);
    row->addWidget(BitBtn1);
    layout->addLayout(row);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    resize(420, 220);
}
