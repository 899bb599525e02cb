/*
 * Shows up to four clickable panels, each describing a kind of album, and returns the number of
 * the one clicked. ChooseAlbumType drives it: OfferOnly hides the kinds not wanted and closes the
 * gaps, then showing the dialog swaps the first two panels, and a click stores the number in Tag
 * and accepts. That order matters, because OfferOnly works from the positions the constructor gave
 * the panels. Panels are told apart by pointer, so moving them does not change their numbers.
 */
#include "flashwizard/TForm58.h"

#include "platform/ModalDialog.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>
#include <map>

namespace {

constexpr int PanelLeft = 24;
constexpr int PanelWidth = 561;

// One line of a panel's text, with its position relative to the panel.
struct LabelText {
    const char* Text;
    int Left, Top;
    const char* Color;  // "" for the default
    bool Bold;
};

}  // namespace

TForm58::TForm58(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Form58"));
    setWindowTitle(QStringLiteral("Please select the type of album"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(12);
    // Set before the panels are made, since their labels start from a copy of this font.
    setFont(tahoma);
    setFixedSize(607, 364);
    Label1 = new QLabel(QStringLiteral("Please select the type of album:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont heading = tahoma;
    heading.setPixelSize(14);
    heading.setBold(true);
    Label1->setFont(heading);
    Label1->move(8, 12);

    // Builds one panel with its labels. Labels are numbered on from firstLabel, so each call must
    // start where the one before ended: Panel1 has six, Label2 to Label7, and Panel2 starts at 8.
    auto panel = [this](const char* name, int top, int height, std::initializer_list<LabelText> labels, int firstLabel,
                        bool chinese) {
        auto* p = new QFrame(this);
        p->setObjectName(QString::fromLatin1(name));
        p->setFrameShape(QFrame::Panel);
        p->setFrameShadow(QFrame::Raised);
        p->setLineWidth(2);
        p->setGeometry(PanelLeft, top, PanelWidth, height);
        p->setCursor(Qt::PointingHandCursor);
        // The panel and each label get the filter, so a click counts wherever it lands in the
        // panel.
        p->installEventFilter(this);
        int n = firstLabel;
        for (const LabelText& t : labels) {
            auto* l = new QLabel(QString::fromUtf8(t.Text), p);
            l->setObjectName(QStringLiteral("Label%1").arg(n++));
            l->setCursor(Qt::PointingHandCursor);
            l->setWordWrap(true);
            // The label runs to 8 pixels before the panel's right edge: from 90 it is 561 - 90 - 8
            // = 463 wide.
            l->setGeometry(t.Left, t.Top, PanelWidth - t.Left - 8, 18);
            QFont f = chinese ? QFont(QStringLiteral("宋体")) : font();
            f.setPixelSize(12);
            f.setBold(t.Bold);
            l->setFont(f);
            if (*t.Color)
                l->setStyleSheet(QStringLiteral("color: %1").arg(QString::fromLatin1(t.Color)));
            l->installEventFilter(this);
        }
        return p;
    };
    Panel1 = panel("Panel1", 40, 122,
                   {{"EXE files (only play on the computer)", 8, 8, "red", true},
                    {"EXE file is an executable file is a program file that can be run on the computer.", 8, 32, "", false},
                    {"Advantages:", 8, 56, "blue", false},
                    {"Small file size, image is very clear.", 90, 56, "", false},
                    {"Disadvantages:", 8, 80, "red", false},
                    {"Can only be opened in the computer, can not be played in the television.", 90, 80, "", false}},
                   2, false);
    Panel2 = panel("Panel2", 177, 121,
                   {{"AVI, MPG, MP4,WMV and other video files", 8, 8, "red", true},
                    {"Video can be played on the computer can also be played on mobile phones, TV, VCD / DVD machines "
                     "and other equipment.",
                     8, 32, "red", true},
                    {"Advantages:", 8, 56, "blue", false},
                    {"Can convert formats to play in a variety of devices, can be uploaded to video sites.", 90, 56, "",
                     false},
                    {"Disadvantages:", 8, 80, "blue", false},
                    {"The larger the file size.", 90, 80, "", false}},
                   8, false);
    Panel3 = panel("Panel3", 313, 105,
                   {{"Flash 动画文件（一般只能在电脑中播放，可在网页中直接播放）", 8, 8, "red", true},
                    {"Flash 动画文件可在电脑中播放，也可上传到网站中在网页中播放（需有网站支持）。", 8, 32, "", false},
                    {"优点：", 8, 56, "blue", false},
                    {"文件体积小，图像清晰。", 60, 56, "", false},
                    {"缺点：", 8, 80, "blue", false},
                    {"一般只能在电脑中打开，且本软件提供的Flash类型相册效果不如上面两种好。", 60, 80, "", false}},
                   14, true);
    // Panel3 and Panel4 both start at 313, so one has to be hidden until OfferOnly gives each its
    // own place.
    Panel3->setVisible(false);
    Panel4 = panel("Panel4", 313, 33, {{"Screensaver (screensaver used in computers)", 8, 8, "red", true}}, 20, false);
}

void TForm58::Choose(int tag)
{
    Tag = tag;
    accept();
}

bool TForm58::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        // Walks up from the object clicked until it meets a panel, so a label gives the number of
        // the panel it lies in. Any mouse button counts.
        for (QObject* o = watched; o; o = o->parent()) {
            const int tag = o == Panel1 ? 1 : o == Panel2 ? 2 : o == Panel3 ? 3 : o == Panel4 ? 4 : 0;
            if (tag) {
                Choose(tag);
                // Ends the event here, so a click on a label is not passed on to its panel and
                // answered twice.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Call it once, before the dialog is shown: it measures from the constructor's layout, and the
// swap in showEvent would put Panel1 in another place.
void TForm58::OfferOnly(const std::array<bool, 4>& offered)
{
    // The space below the last panel, taken before anything moves. QRect's bottom is the last row
    // inside, hence the extra 1: 364 - 345 - 1 = 18.
    const int margin = height() - Panel4->geometry().bottom() - 1;
    QFrame* panels[] = {Panel1, Panel2, Panel3, Panel4};
    int top = Panel1->y();
    int bottom = top;
    for (int i = 0; i < 4; ++i) {
        panels[i]->setVisible(offered[static_cast<std::size_t>(i)]);
        if (!offered[static_cast<std::size_t>(i)])
            continue;
        panels[i]->move(panels[i]->x(), top);
        bottom = top + panels[i]->height();
        // The gap between the constructor's first two panels, 15 pixels. With all four offered the
        // tops become 40, 177, 313 and 433, and the height 466 + 18 = 484.
        top = bottom + (177 - 40 - 122);
    }
    setFixedSize(width(), bottom + margin);
}

void TForm58::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The video choice is put first; with one of the two hidden the stack
    // stays as the creator left it.
    if (!exchanged_ && Panel1->isVisibleTo(this) && Panel2->isVisibleTo(this)) {
        const int t1 = Panel1->y();
        Panel1->move(Panel1->x(), Panel2->y());
        Panel2->move(Panel2->x(), t1);
    }
    // Set even when nothing was swapped, so showing the dialog again never changes the order.
    exchanged_ = true;
}

std::array<int, 4> TForm58::Order() const
{
    // The map sorts by top edge, which gives the order on screen. It relies on no two visible
    // panels sharing a top.
    std::map<int, int> byTop;
    const QFrame* panels[] = {Panel1, Panel2, Panel3, Panel4};
    for (int i = 0; i < 4; ++i)
        if (panels[i]->isVisibleTo(this))
            byTop[panels[i]->y()] = i + 1;
    // Places without a panel stay 0: once shown without Flash, the result is 2, 1, 4, 0.
    std::array<int, 4> order{};
    int n = 0;
    for (const auto& [top, tag] : byTop)
        order[static_cast<std::size_t>(n++)] = tag;
    return order;
}

int ChooseAlbumType(QWidget* owner, const std::array<bool, 4>& offered)
{
    TForm58 form(owner);
    form.OfferOnly(offered);
    // Tag is read only after a click has accepted the dialog; closing it in another way gives 0.
    return ExecModal(form) == QDialog::Accepted ? form.Tag : 0;
}
