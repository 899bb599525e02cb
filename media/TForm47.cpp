/*
 * Collects the options of a video: size, frame rate, bit rates and sample rate, picked one by one
 * or filled in by a preset. A pick in a list runs its change slot, which parses the text into
 * ChosenWidth and ChosenHeight, Cb2Tag or Cb4Tag; Cb3 and Cb5 have no such slot. Presets and the
 * size limit change the lists from code, which does not emit activated, so they call the slots
 * themselves. LimitToScreen, QualityLevel and PopupMenu1Tag are read on showing or on applying a
 * preset and must be set before that. Ok checks the parsed size, not the list's text.
 */
#include "media/TForm47.h"

#include "album/AppState.h"
#include "media/TForm84.h"
#include "platform/MenuClicks.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>

#include <algorithm>

namespace {
const QString CustomItem = QStringLiteral("Custom...");
} // namespace

// Ends by running the three change slots once, so that the parsed fields agree with the lists
// before the user touches anything. Everything those slots read must exist by then.
TForm47::TForm47(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form47"));
    setWindowTitle(QStringLiteral("MP4 Video"));
    // Without a primary screen ScreenSize stays a default QSize, which is invalid (-1 x -1).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        ScreenSize = screen->size();

    auto* grid = new QGridLayout(this);
    const auto combo = [this](const char* name, const QStringList& items) {
        auto* box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->addItems(items);
        return box;
    };
    Cb1 = combo("Cb1", VideoSizeTexts());
    Cb2 = combo("Cb2", {QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"),
                        QStringLiteral("25")});
    Cb2->setCurrentText(QStringLiteral("25"));
    Cb3 = combo("Cb3", Mp4VideoKbpsTexts());
    // An editable box also accepts a rate from code that is not among its items. The upper bound
    // below keeps the multiplied rate inside a 32-bit int: 2000000 x 1000 = 2000000000, under
    // 2147483647.
    Cb3->setEditable(true);
    // A typed rate is a whole number of kbps: the caller multiplies it by 1000.
    Cb3->lineEdit()->setValidator(new QIntValidator(1, 2000000, Cb3));
    Cb4 = combo("Cb4", {QStringLiteral("22050 Hz"), QStringLiteral("32000 Hz"), QStringLiteral("44100 Hz"),
                        QStringLiteral("48000 Hz")});
    Cb4->setCurrentText(QStringLiteral("44100 Hz"));
    Cb5 = combo("Cb5", {QStringLiteral("32"), QStringLiteral("48"), QStringLiteral("56"), QStringLiteral("64"),
                        QStringLiteral("80"), QStringLiteral("96"), QStringLiteral("112"), QStringLiteral("128"),
                        QStringLiteral("160"), QStringLiteral("192"), QStringLiteral("224"), QStringLiteral("256")});
    Cb5->setCurrentText(QStringLiteral("128"));
    int row = 0;
    // Fills one grid line and steps row on. row is captured by reference, so the two button
    // layouts further down continue below the last field.
    const auto addRow = [&](const QString& caption, QWidget* field, const QString& after = QString()) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(field, row, 1);
        if (!after.isEmpty())
            grid->addWidget(new QLabel(after, this), row, 2);
        ++row;
    };
    addRow(QStringLiteral("Video size:"), Cb1);
    addRow(QStringLiteral("Fps:"), Cb2);
    addRow(QStringLiteral("Quality:"), Cb3, QStringLiteral("kbps  Data rates, higher the value, the more quality"));
    addRow(QStringLiteral("Audio Sampling rate:"), Cb4);
    addRow(QStringLiteral("Audio Quality:"), Cb5);

    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    BitBtn1 = button("BitBtn1", QStringLiteral("&Ok"));
    BitBtn1->setDefault(true);
    BitBtn2 = button("BitBtn2", QStringLiteral("&Cancel"));
    BitBtn3 = button("BitBtn3", QStringLiteral("HD / FHD video"));
    BitBtn4 = button("BitBtn4", QStringLiteral("Medium setp-video"));
    BitBtn6 = button("BitBtn6", QStringLiteral("SD video"));
    BitBtn5 = button("BitBtn5", QStringLiteral("使用手机设置(&P)"));
    BitBtn5->hide();
    auto* presets = new QHBoxLayout;
    for (QPushButton* b : {BitBtn3, BitBtn4, BitBtn6, BitBtn5})
        presets->addWidget(b);
    presets->addStretch(1);
    grid->addLayout(presets, row++, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, row++, 0, 1, 3);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const auto item = [](QMenu* menu, const char* name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    N43 = item(PopupMenu1, "N43", QStringLiteral("&4:3 aspect ratio"));
    N169 = item(PopupMenu1, "N169", QStringLiteral("&16:9 aspect ratio"));
    FullHD1 = item(PopupMenu1, "FullHD1", QStringLiteral("Full HD 1080P (1920 x 1080)"));
    UltraHD1 = item(PopupMenu1, "UltraHD1",
                    QStringLiteral("Ultra HD 4K &2160P (3840 x 2160) currently rarely used"));
    PopupMenu1->addSeparator();
    Tip1 = item(PopupMenu1, "Tip1",
                QStringLiteral("Tip: you can also use \"video quality\" set of higher, more clear video"));
    // Disabled, so it reads as a line of text in the menu and cannot be picked.
    Tip1->setEnabled(false);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    item(PopupMenu2, "Phone0", QStringLiteral("请首先确认您的手机是否支持MP4格式"))->setEnabled(false);
    PopupMenu2->addSeparator();
    Phone1 = item(PopupMenu2, "Phone1", QStringLiteral("低端手机设置"));
    Phone2 = item(PopupMenu2, "Phone2", QStringLiteral("中端手机设置"));
    Phone3 = item(PopupMenu2, "Phone3", QStringLiteral("高端手机设置"));
    // The preset menus drop down beside "Ok": a click on it while one is
    // open is not lost.
    PassClicksOutside(PopupMenu1);
    PassClicksOutside(PopupMenu2);

    // activated is emitted for the user's picks, not for setCurrentIndex or setCurrentText, so
    // code that sets a list has to call the matching slot.
    connect(Cb1, &QComboBox::activated, this, &TForm47::Cb1Change);
    connect(Cb2, &QComboBox::activated, this, &TForm47::Cb2Change);
    connect(Cb4, &QComboBox::activated, this, &TForm47::Cb4Change);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm47::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm47::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm47::BitBtn4Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TForm47::BitBtn6Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm47::BitBtn5Click);
    connect(N43, &QAction::triggered, this, &TForm47::N43Click);
    connect(N169, &QAction::triggered, this, &TForm47::N169Click);
    connect(FullHD1, &QAction::triggered, this, [this] { ApplyPreset(TVideoPreset::FullHd1080); });
    connect(UltraHD1, &QAction::triggered, this, [this] { ApplyPreset(TVideoPreset::UltraHd2160); });
    connect(Phone1, &QAction::triggered, this, [this] { ApplyPreset(TVideoPreset::PhoneLow); });
    connect(Phone2, &QAction::triggered, this, [this] { ApplyPreset(TVideoPreset::PhoneMid); });
    connect(Phone3, &QAction::triggered, this, [this] { ApplyPreset(TVideoPreset::PhoneHigh); });

    Cb3->setCurrentText(QStringLiteral("19200"));
    // Must stay the last entry: Cb1Change looks for it at count - 1 and FormShow steps over it by
    // position.
    Cb1->addItem(CustomItem);
    // The first of these sizes that the list holds wins; with none of them the selection stays
    // where it was.
    for (const QString& size : {QStringLiteral("960 x 720"), QStringLiteral("800 x 600"), QStringLiteral("640 x 480")})
        if (Cb1->findText(size) >= 0) {
            Cb1->setCurrentText(size);
            break;
        }
    Cb1Change();
    Cb2Change();
    Cb4Change();
}

void TForm47::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimizing, and
    // must not apply the limit and the preset again over the user's choices.
    if (!event->spontaneous())
        FormShow();
}

// Trims the size list first and applies the preset after it, because the preset picks its size
// from the entries that are left.
void TForm47::FormShow()
{
    if (LimitToScreen) {
        // Remembered as text, since clear() drops the selection and the indexes shift once entries
        // are gone.
        const QString chosen = Cb1->currentText();
        QStringList sizes;
        for (int i = 0; i < Cb1->count(); ++i)
            sizes << Cb1->itemText(i);
        const QStringList kept = SizesWithinScreen(sizes, ScreenSize);
        if (kept != sizes) {
            Cb1->clear();
            Cb1->addItems(kept);
            // When the size is gone, count - 2 is the entry just above "Custom...": with 6 entries
            // left that is index 4. This counts on the kept list still ending with "Custom...".
            // The max guards a list of one entry or none.
            const int at = Cb1->findText(chosen);
            // The chosen size gone: the largest that is left.
            Cb1->setCurrentIndex(at >= 0 ? at : std::max(0, Cb1->count() - 2));
            // The selection was set from code, so ChosenWidth and ChosenHeight would still hold
            // the removed size without this call.
            Cb1Change();
        }
    }
    // A tag of 1 stands for the HD menu, whether it was set before showing or left by an earlier
    // opening of that menu.
    if (PopupMenu1Tag == 1)
        N169Click();
}

// A text the list does not hold leaves the selection as it is. ChosenWidth and ChosenHeight are
// not touched; the caller runs Cb1Change afterwards.
void TForm47::SelectSize(const QString& text)
{
    const int at = Cb1->findText(text);
    if (at >= 0)
        Cb1->setCurrentIndex(at);
}

// Turns the selected entry into ChosenWidth and ChosenHeight. On "Custom..." it first asks for a
// size and moves the selection to a real entry, so that both cases end in the same parsing.
void TForm47::Cb1Change()
{
    const int custom = Cb1->count() - 1;
    if (Cb1->currentIndex() == custom && Cb1->currentText() == CustomItem) {
        TForm84 form(this);
        if (ExecModal(form) == QDialog::Accepted) {
            const QString text = VideoSizeText(form.SpinEdit1->value(), form.SpinEdit2->value());
            // Inserting at the index of "Custom..." pushes that entry one down and keeps it last:
            // with "Custom..." at 8, the new size takes 8 and "Custom..." moves to 9. Index custom
            // then selects the new size.
            Cb1->insertItem(custom, text);
            Cb1->setCurrentIndex(custom);
        } else {
            // A cancelled size dialog does not return to the earlier choice: it falls back to 800
            // x 600 or, if that is not offered, to the entry above "Custom...".
            const int fallback = Cb1->findText(QStringLiteral("800 x 600"));
            Cb1->setCurrentIndex(fallback >= 0 ? fallback : std::max(0, custom - 1));
        }
    }
    // A text that is no size leaves the last parsed width and height in force.
    if (const std::optional<QSize> size = ParseVideoSize(Cb1->currentText())) {
        ChosenWidth = size->width();
        ChosenHeight = size->height();
    }
}

void TForm47::Cb2Change()
{
    Cb2Tag = LeadingInteger(Cb2->currentText());
}

void TForm47::Cb4Change()
{
    // The items carry a unit, as in "44100 Hz", which QString::toInt would refuse as a whole.
    Cb4Tag = LeadingInteger(Cb4->currentText());
}

// Writes a preset into the lists and then runs the change slots. A size that is not among the
// offered entries comes back empty and leaves the current size chosen.
void TForm47::ApplyPreset(TVideoPreset preset)
{
    const TVideoPresetValues& values = VideoPresetValues(preset);
    QStringList sizes;
    for (int i = 0; i < Cb1->count(); ++i)
        sizes << Cb1->itemText(i);
    const QString size = PresetSizeIn(values, sizes);
    if (!size.isEmpty())
        SelectSize(size);
    // The level indexes the rate tables, so it is held to 0..2; a QualityLevel of 5 would read
    // entry 2.
    const int level = std::clamp(QualityLevel, 0, 2);
    // Cb2, Cb4 and Cb5 are not editable: a value missing from their items changes nothing, so 30
    // fps would leave the old rate selected. The editable Cb3 takes whatever number it is given.
    Cb2->setCurrentText(QString::number(values.Fps));
    Cb3->setCurrentText(QString::number(values.VideoKbps[level]));
    Cb4->setCurrentText(QStringLiteral("%1 Hz").arg(values.SampleRate));
    Cb5->setCurrentText(QString::number(values.AudioKbps[level]));
    Cb1Change();
    Cb2Change();
    Cb4Change();
}

void TForm47::N43Click()
{
    // The tag tells which of the three buttons opened the shared menu, and so which group of
    // presets the aspect ratio is looked up in.
    ApplyPreset(AspectPreset(PopupMenu1Tag, false));
}

void TForm47::N169Click()
{
    ApplyPreset(AspectPreset(PopupMenu1Tag, true));
}

// One menu serves three buttons. The tag has to be stored before the menu opens, as its entries
// read it when clicked, and the entries are shown or hidden first because DropMenu places the menu
// by its size.
void TForm47::OpenPresetMenu(int tag, QPushButton* button)
{
    PopupMenu1Tag = tag;
    // The action's present visibility is an input here, so it is read before setVisible changes
    // it.
    const TPresetMenuItems items = PresetMenuItems(tag, LimitToScreen, ScreenSize, UltraHD1->isVisible());
    FullHD1->setVisible(items.FullHd);
    UltraHD1->setVisible(items.UltraHd);
    DropMenu(PopupMenu1, button);
}

void TForm47::DropMenu(QMenu* menu, QPushButton* button)
{
    // Down from the button's lower left; up from its top when it would lie
    // over "Ok" or "Cancel", which must stay in reach while it is open.
    const QSize size = menu->sizeHint();
    const QRect below(button->mapToGlobal(QPoint(0, button->height())), size);
    bool covers = false;
    for (const QPushButton* b : {BitBtn1, BitBtn2})
        covers = covers || below.intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()));
    // With a button at (100, 500), 30 high, and a menu 200 high, the menu opens at (100, 530), or
    // at (100, 300) when it would cover a button. popup returns at once; the picked entry arrives
    // through its signal.
    menu->popup(covers ? button->mapToGlobal(QPoint(0, -size.height())) : below.topLeft());
}

void TForm47::BitBtn3Click()
{
    OpenPresetMenu(1, BitBtn3);
}

void TForm47::BitBtn4Click()
{
    OpenPresetMenu(2, BitBtn4);
}

void TForm47::BitBtn6Click()
{
    OpenPresetMenu(3, BitBtn6);
}

void TForm47::BitBtn5Click()
{
    DropMenu(PopupMenu2, BitBtn5);
}

// An empty text means the size passed. Otherwise the dialog stays open with its choices, so the
// user can pick another size.
void TForm47::BitBtn1Click()
{
    const QString error = CheckVideoSizeSupported(QSize(ChosenWidth, ChosenHeight), ScreenSize, MaxVideoSize);
    if (!error.isEmpty()) {
        ShowMessage(this, error, MsgIcon::Error);
        return;
    }
    accept();
}
