/*
 * Extends Qt's file dialog with a column holding a check box and a picture label. A change of the
 * current file is remembered and, while the box is checked, drawn through MakeFilePreview;
 * toggling the box redraws the remembered file or empties the label. The on/off state is shared by
 * all these dialogs, so a new one starts as the last toggle left it.
 */
#include "album/PhotoOpenDialog.h"

#include "album/PhotoPreview.h"
#include "platform/DialogFilter.h"
#include "platform/WizardControls.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {
// The preview's on/off state lasts while the program runs.
bool previewOn = true;
} // namespace

TPhotoOpenDialog::TPhotoOpenDialog(QWidget* owner, const QString& caption, const QString& directory,
                                   const QString& filter)
    : QFileDialog(owner, caption, directory, DialogNameFilters(filter))
{
    setObjectName(QStringLiteral("OPD"));
    // The pane lives inside the dialog, so the platform's own dialog cannot be used.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);

    auto* side = new QWidget(this);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    CheckBox1 = new QCheckBox(QStringLiteral("Preview"), side);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Set before the toggled signal is connected below, so restoring the state does not run
    // CheckBox1Click.
    CheckBox1->setChecked(previewOn);
    Image1 = new QLabel(side);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The frame lies inside this fixed size, so a picture gets slightly less room: with a 1-pixel
    // frame, 198 x 198, where a 400 x 200 picture is drawn 198 x 99.
    Image1->setFixedSize(PaneSize, PaneSize);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFrameShape(QFrame::StyledPanel);
    column->addWidget(CheckBox1);
    column->addWidget(Image1);
    column->addStretch();
    // Needs the non-native option set above, as Qt lays out widgets only for its own dialog.
    // Columns count from 0, so columnCount() is the first free one: with columns 0 to 2 the pane
    // goes into column 3, spanning every row.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(side, 0, grid->columnCount(), grid->rowCount(), 1);
    else if (layout())
        layout()->addWidget(side);

    connect(this, &QFileDialog::currentChanged, this, &TPhotoOpenDialog::FileChanged);
    connect(CheckBox1, &QCheckBox::toggled, this, &TPhotoOpenDialog::CheckBox1Click);
}

// The name is kept even while the preview is off, so that checking the box later can draw the file
// at once.
void TPhotoOpenDialog::FileChanged(const QString& fileName)
{
    currentFile_ = fileName;
    if (CheckBox1->isChecked())
        showfilezoom(fileName);
}

void TPhotoOpenDialog::CheckBox1Click()
{
    previewOn = CheckBox1->isChecked();
    if (previewOn)
        showfilezoom(currentFile_);
    else
        Image1->clear();
}

void TPhotoOpenDialog::showfilezoom(const QString& fileName)
{
    Image1->clear();
    // The name is empty until something becomes current, and a folder can become current too; both
    // leave the pane blank.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return;
    Bitmap preview;
    if (MakeFilePreview(fileName, Image1->contentsRect().size(), preview))
        Image1->setPixmap(QPixmap::fromImage(preview.ToQImage()));
}

// Hides QFileDialog's static function of the same name. The chosen names are collected while the
// local dialog still exists.
QStringList TPhotoOpenDialog::getOpenFileNames(QWidget* owner, const QString& caption, const QString& directory,
                                               const QString& filter)
{
    TPhotoOpenDialog dialog(owner, caption, directory, filter);
    return dialog.exec() == QDialog::Accepted ? ChosenFiles(dialog) : QStringList();
}
