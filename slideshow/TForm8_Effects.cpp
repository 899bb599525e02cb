// The slideshow wizard's effect pages: each photo's transition, the list of
// transitions a random choice may take with their intervals, the previews of
// both, and effect sets.
#include "slideshow/TForm8.h"
#include "slideshow/TransitionRenderer.h"

#include "album/AlbumModel.h"
#include "album/BalloonTip.h"
#include "album/PictureRoutines.h"
#include "platform/Bitmap.h"
#include "platform/DelphiStrToInt.h"
#include "platform/FormControls.h"
#include "album/Settings.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/WizardControls.h"
#include "platform/WriteFailure.h"
#include "platform/OutputName.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

#include <array>

namespace {

// Selecting a row in either list moves that list's combo onto it, records the row in Lv1Tag or
// Lv3Tag and plays the effect through PlayPreview. Choosing from a combo only rewrites the row's
// text and then runs the same select handler, so the rows hold the settings and the combos merely
// edit them. Effect k sits in row k - 1 of Lv3 and at index k of Cb2, where index 0 is the random
// choice. PlayPreview handles events while it draws, so handlers can re-enter it; previewRun
// decides which run may continue.
const QString EffectSetSection = QStringLiteral("Effects");
const QString EffectSetFilter = QStringLiteral("效果设置 (*.effset)");

// Lets the user interface run for ms milliseconds (at least once).
void PumpFor(qint64 ms)
{
    // With no time left the pending events are still handled, so a preview that lags behind stays
    // responsive.
    if (ms <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    // Any handler may run inside this loop, even one that starts another preview or closes the
    // form, so a caller must check its state again afterwards.
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

void TForm8::BuildEffectPages()
{
    auto* perPhoto = new QGridLayout(Panel3);
    Lv1 = MakeNamed<QTreeWidget>(Panel3, QStringLiteral("Lv1"));
    Lv1->setRootIsDecorated(false);
    Lv1->setUniformRowHeights(true);
    SetColumns(Lv1, {QStringLiteral("Photos"), QStringLiteral("Effects")}, {180});
    Pb1 = MakeNamed<TPaintBox>(Panel3, QStringLiteral("Pb1"));
    // The box takes the size of Image1, so that picture has to be loaded before the pages are
    // built.
    Pb1->setFixedSize(Image1.size());
    Pb1->Picture = Image1;
    perPhoto->addWidget(Lv1, 0, 0);
    perPhoto->addWidget(Pb1, 0, 1, Qt::AlignTop);
    // The combo is a child of the viewport because PlaceInPlaceCombo positions it in viewport
    // coordinates.
    Cb2 = MakeNamed<QComboBox>(Lv1->viewport(), QStringLiteral("Cb2"));
    // The order of the items matters: Lv1SelectItem uses an effect code directly as an index here.
    Cb2->addItem(QStringLiteral("Random"));
    for (int k = 1; k < TransitionCount; ++k)
        Cb2->addItem(QStringLiteral("Effect %1").arg(k));
    Cb2->setCurrentIndex(0);
    Cb2->hide();

    auto* list = new QGridLayout(Panel5);
    Lv3 = MakeNamed<QTreeWidget>(Panel5, QStringLiteral("Lv3"));
    Lv3->setRootIsDecorated(false);
    Lv3->setUniformRowHeights(true);
    SetColumns(Lv3, {QStringLiteral("Effects"), QStringLiteral("Interval")}, {180});
    for (int k = 1; k < TransitionCount; ++k) {
        auto* item = new QTreeWidgetItem(Lv3, {QStringLiteral("Effect %1").arg(k), QStringLiteral("1")});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Effects 20, 133 and 168 to 183 start unchecked, which keeps them out of the random
        // choice until the user ticks them.
        const bool off = k == 20 || k == 133 || (k >= 168 && k <= 183);
        item->setCheckState(0, off ? Qt::Unchecked : Qt::Checked);
    }
    Pb2 = MakeNamed<TPaintBox>(Panel5, QStringLiteral("Pb2"));
    Pb2->setFixedSize(Image1.size());
    Pb2->Picture = Image1;
    Button11 = MakeButton(Panel5, QStringLiteral("Button11"), QStringLiteral("Save effects..."));
    Button12 = MakeButton(Panel5, QStringLiteral("Button12"), QStringLiteral("Load effects..."));
    Button11->hide();
    Button12->hide();
    list->addWidget(Lv3, 0, 0, 3, 1);
    list->addWidget(Pb2, 0, 1, Qt::AlignTop);
    list->addWidget(Button11, 1, 1);
    list->addWidget(Button12, 2, 1);
    Cb4 = MakeNamed<QComboBox>(Lv3->viewport(), QStringLiteral("Cb4"));
    // Each of these values divides 100, so the last step a preview draws is 100, the finished
    // transition.
    for (const char* interval : {"1", "2", "4", "5", "10", "20", "25", "50"})
        Cb4->addItem(QString::fromLatin1(interval));
    Cb4->hide();

    connect(Lv1, &QTreeWidget::itemSelectionChanged, this, &TForm8::Lv1SelectItem);
    connect(Lv3, &QTreeWidget::itemSelectionChanged, this, &TForm8::Lv3SelectItem);
    // Clicking the row previewed last plays it again.
    connect(Lv1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // A click that selects a new row has already started its preview by the time this signal
        // arrives; the Tag test keeps that same click from starting it over.
        if (previewRun == 0 || Lv1->indexOfTopLevelItem(item) != Lv1Tag || Pb1->Tag == 1)
            return;
        Lv1SelectItem();
    });
    connect(Lv3, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (previewRun == 0 || Lv3->indexOfTopLevelItem(item) != Lv3Tag || Pb2->Tag == 1)
            return;
        Lv3SelectItem();
    });
    // The activated signal comes only from a choice by the user, so the setCurrentIndex calls in
    // the select handlers don't lead back into the click handlers.
    connect(Cb2, &QComboBox::activated, this, &TForm8::Cb2Click);
    connect(Cb4, &QComboBox::activated, this, &TForm8::Cb4Click);
    // The in-place combos follow their row while the list scrolls.
    connect(Lv1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceInPlaceCombo(Lv1, Cb2); });
    connect(Lv3->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceInPlaceCombo(Lv3, Cb4); });
    connect(Button11, &QPushButton::clicked, this, &TForm8::Button11Click);
    connect(Button12, &QPushButton::clicked, this, &TForm8::Button12Click);
}

void TForm8::PlaceInPlaceCombo(QTreeWidget* list, QComboBox* combo)
{
    QTreeWidgetItem* item = list->currentItem();
    if (!item || !item->isSelected()) {
        combo->hide();
        return;
    }
    const QRect row = list->visualItemRect(item);
    // The 2 pixels added on the left are taken off the width, which keeps the right edge on the
    // column's: a column at 180 that is 120 wide gives a combo from 182 to 300.
    combo->setGeometry(list->header()->sectionViewportPosition(1) + 2, row.top(), list->header()->sectionSize(1) - 2,
                       std::max(row.height(), combo->sizeHint().height()));
    // A row scrolled out of view hides its combo, and scrolling it back shows it again.
    combo->setVisible(row.top() >= 0 && row.top() < list->viewport()->height());
}

int TForm8::PickPreviewTransition()
{
    std::array<TTransitionEntry, TransitionCount> table{};
    // Row k - 1 fills entry k. The intervals are not copied, since Lv1SelectItem plays whatever is
    // picked here at interval 1.
    for (int k = 1; k < TransitionCount && k <= Lv3->topLevelItemCount(); ++k)
        table[static_cast<size_t>(k)].Enabled = Lv3->topLevelItem(k - 1)->checkState(0) == Qt::Checked ? 1 : 0;
    return PickRandomTransition(table, PicMovie->Random);
}

void TForm8::PlayPreview(TPaintBox* box, int photoIndex, int code, int interval)
{
    if (photoIndex < 0 || photoIndex >= PhotoCount || closing)
        return;
    // An older preview is still waiting in PumpFor further up the call chain; once this run
    // returns, it finds a different number and leaves its loop.
    const int run = ++previewRun;
    const int width = box->width();
    const int height = box->height();
    // The photo is drawn fitted into the box: only that much of it is decoded.
    Bitmap photo;
    if (!DecodeJpegForDrawing(Photos[static_cast<size_t>(photoIndex)].Photo,
                              [&](QSize size) { return FittedPictureSize(size, width, height); }, photo))
        return;
    // Centred and fitted, not tiled, smooth scaling; the background picture's
    // place shows when "Use background image:" is checked.
    PicMovie->PrepareTransitionFrames(Bitmap::FromQImage(Image1, PixelFormat::pf24bit), photo, width, height, true,
                                      true, false, Ck1->isChecked(), 1);
    Bitmap frame(width, height);
    // At least 1, because the loop takes a remainder by it. Interval 25 draws steps 25, 50, 75 and
    // 100, about 120 ms in all, while interval 1 takes about 3 seconds.
    const int step = std::max(1, interval);
    // The form can be destroyed while events are handled, so self is tested before any member is
    // read.
    QPointer<TForm8> self(this);
    box->Tag = 1;
    // Each drawn step stays on screen for one tick of the preview clock, so
    // that the transition runs at the pace the player shows it.
    QElapsedTimer clock;
    clock.start();
    qint64 due = 0;
    for (int progress = 1; progress <= 100; ++progress) {
        if (progress % step != 0)
            continue;
        PicMovie->DrawTransition(progress, frame, code);
        box->Frame = frame.ToQImage();
        box->update();
        due += PreviewStepMs;
        // Waiting until a due time, not for a fixed span, lets later steps catch up after slow
        // drawing: due at 60 ms with 75 elapsed gives -15, so events are handled without a wait.
        PumpFor(due - clock.elapsed());
        // The form may be closing, or a newer preview took over the box.
        if (!self || closing || run != previewRun)
            break;
    }
    // A run that was replaced must not clear the mark, as the newer one may be playing in the same
    // box.
    if (self && run == previewRun)
        box->Tag = 0;
}

void TForm8::Lv1SelectItem()
{
    PlaceInPlaceCombo(Lv1, Cb2);
    QTreeWidgetItem* item = Lv1->currentItem();
    if (!item || !item->isSelected())
        return;
    const int effect = EffectOfText(item->text(1));
    Cb2->setCurrentIndex(effect);
    // Recorded before playing, because the itemClicked handler compares against it while the
    // preview runs.
    Lv1Tag = Lv1->indexOfTopLevelItem(item);
    // A random row keeps its text and gets a fresh pick at each replay. The call stays last, since
    // the form may be gone when it returns.
    PlayPreview(Pb1, Lv1Tag, effect == 0 ? PickPreviewTransition() : effect, 1);
}

void TForm8::Cb2Click()
{
    QTreeWidgetItem* item = Lv1->currentItem();
    if (!item || !item->isSelected())
        return;
    // The text has to change first: Lv1SelectItem reads the effect back from the row.
    item->setText(1, Cb2->currentText());
    Lv1SelectItem();
}

void TForm8::Lv3SelectItem()
{
    PlaceInPlaceCombo(Lv3, Cb4);
    QTreeWidgetItem* item = Lv3->currentItem();
    if (!item || !item->isSelected())
        return;
    const int index = Cb4->findText(item->text(1));
    // An interval that isn't among the combo's items, such as a loaded "3", leaves the combo as it
    // was, yet the preview below still plays with it.
    if (index >= 0)
        Cb4->setCurrentIndex(index);
    Lv3Tag = Lv3->indexOfTopLevelItem(item);
    // The random draw below needs at least one photo, as it picks from 0 to PhotoCount - 1.
    if (PhotoCount < 1)
        return;
    const int photo = static_cast<int>(QRandomGenerator::global()->bounded(PhotoCount));
    PlayPreview(Pb2, photo, Lv3Tag + 1, DelphiStrToIntDef(item->text(1), 1));
}

void TForm8::Cb4Click()
{
    QTreeWidgetItem* item = Lv3->currentItem();
    if (!item || !item->isSelected())
        return;
    item->setText(1, Cb4->currentText());
    Lv3SelectItem();
}

bool TForm8::SaveEffectSet(const QString& fileName, QString* errorText)
{
    // Written once, whole: a file that cannot be written says so once.
    IniFile ini(fileName, IniDuplicates::FirstWins, IniWriteMode::Buffered);
    bool ok = true;
    for (int k = 1; k < TransitionCount && k <= Lv3->topLevelItemCount(); ++k) {
        const QTreeWidgetItem* item = Lv3->topLevelItem(k - 1);
        // The write stands before "&& ok", so the remaining entries are still written after one
        // has failed. A checked first row with interval 5 gives Effect1Space=5 and Effect1Use=1.
        ok = ini.WriteString(EffectSetSection, QStringLiteral("Effect%1Space").arg(k), item->text(1)) && ok;
        ok = ini.WriteInteger(EffectSetSection, QStringLiteral("Effect%1Use").arg(k),
                              item->checkState(0) == Qt::Checked ? 1 : 0) &&
             ok;
    }
    // The writes are buffered, so this call is the one that puts them into the file, and its
    // result counts as well.
    ok = ini.UpdateFile() && ok;
    if (!ok && errorText)
        *errorText = WriteFailureText(ini.ErrorText, fileName, QString());
    return ok;
}

void TForm8::LoadEffectSet(const QString& fileName)
{
    for (int k = 1; k < TransitionCount && k <= Lv3->topLevelItemCount(); ++k) {
        QTreeWidgetItem* item = Lv3->topLevelItem(k - 1);
        QString interval;
        ReadIniString(EffectSetSection, QStringLiteral("Effect%1Space").arg(k), QStringLiteral("1"), interval, fileName);
        // Only a usable step count is taken: a preview divides by it.
        if (DelphiStrToIntDef(interval, 0) < 1)
            interval = QStringLiteral("1");
        item->setText(1, interval);
        // A missing entry reads as -1 and so counts as checked, even for an effect that
        // BuildEffectPages leaves unchecked.
        const int use = ReadIniInt(EffectSetSection, QStringLiteral("Effect%1Use").arg(k), -1, fileName);
        item->setCheckState(0, use != 0 ? Qt::Checked : Qt::Unchecked);
    }
}

void TForm8::Button11Click()
{
    const QString fileName = TakeOutputName(this, TWriter::TransitionSet,
                                            ChooseSaveFile(EffectSetFilter, QStringLiteral(".effset")),
                                            QStringLiteral(".effset"), EffectSetFilter);
    QString error;
    // An empty name means there is no target, so nothing is written and no failure is reported.
    if (!fileName.isEmpty() && !SaveEffectSet(fileName, &error))
        ShowWriteFailure(this, TWriter::TransitionSet, error);
}

void TForm8::Button12Click()
{
    const QString fileName = ChooseOpenFileDialog(this, EffectSetFilter);
    if (!fileName.isEmpty())
        LoadEffectSet(fileName);
}
