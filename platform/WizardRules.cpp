#include "platform/WizardRules.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QShortcutEvent>
#include <QTimer>

#include <algorithm>
#include <array>

namespace {

// The rows of walk buttons (WizardButtonRow), one a page or one under all
// pages. Each slot is a holder of fixed width; AlignRows gives every holder
// of a slot the width of that slot's widest button on any row of the window.
constexpr int SlotCount = 3;  // Previous, goes on, Cancel

class ButtonRow;
void AlignRows(QWidget* window);

// A slot's holder: a button's caption that changes (a mode renames the
// finishing button) asks its holder for room, and every row follows.
class SlotHolder : public QWidget {
public:
    using QWidget::QWidget;

protected:
    bool event(QEvent* event) override
    {
        const bool done = QWidget::event(event);
        if (event->type() == QEvent::LayoutRequest)
            AlignRows(window());
        return done;
    }
};

class ButtonRow : public QWidget {
public:
    ButtonRow(QWidget* parent, QWidget* page, const WizardButtons& buttons) : QWidget(parent), page_(page)
    {
        setObjectName(QStringLiteral("WizardButtonRow"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        for (QWidget* left : buttons.Left)
            if (left)
                row->addWidget(left);
        row->addStretch(1);
        const QList<QPushButton*>* lists[SlotCount] = {&buttons.Previous, &buttons.GoesOn, &buttons.Cancel};
        for (int slot = 0; slot < SlotCount; ++slot) {
            auto* holder = new SlotHolder(this);
            holder->setObjectName(QStringLiteral("WizardButtonSlot%1").arg(slot));
            auto* inside = new QHBoxLayout(holder);
            inside->setContentsMargins(0, 0, 0, 0);
            for (QPushButton* button : *lists[slot])
                if (button) {
                    inside->addWidget(button);
                    buttons_[slot] << button;
                }
            holders_[slot] = holder;
            row->addWidget(holder);
        }
        if (page_ && page_ != window()) {
            page_->installEventFilter(this);
            setVisible(!page_->isHidden());
        }
    }
    // The widest button of a slot, hidden or not.
    int SlotWidth(int slot) const
    {
        int width = 0;
        for (const QPointer<QPushButton>& button : buttons_[slot])
            if (button)
                width = std::max(width, button->sizeHint().width());
        return width;
    }
    int NaturalHeight() const { return layout()->sizeHint().height(); }
    void Fit(const std::array<int, SlotCount>& widths, int height)
    {
        for (int slot = 0; slot < SlotCount; ++slot) {
            holders_[slot]->setVisible(widths[slot] > 0);
            if (widths[slot] > 0)
                holders_[slot]->setFixedWidth(widths[slot]);
        }
        setMinimumHeight(height);
    }
    // The walk button in sight answering Alt with key, if any.
    QPushButton* WalkButtonFor(const QKeySequence& key) const
    {
        for (const auto& slot : buttons_)
            for (const QPointer<QPushButton>& button : slot)
                if (button && button->isVisible() && button->isEnabled() &&
                    QKeySequence::mnemonic(button->text()) == key)
                    return button;
        return nullptr;
    }

protected:
    // The row shows and hides with its page.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == page_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
            setVisible(event->type() == QEvent::ShowToParent);
        return false;
    }

private:
    QPointer<QWidget> page_;
    std::array<QWidget*, SlotCount> holders_{};
    std::array<QList<QPointer<QPushButton>>, SlotCount> buttons_;
};

QList<ButtonRow*> RowsOf(const QWidget* window)
{
    QList<ButtonRow*> rows;
    if (!window)
        return rows;
    for (QWidget* w : window->findChildren<QWidget*>(QStringLiteral("WizardButtonRow")))
        if (auto* row = dynamic_cast<ButtonRow*>(w); row && row->window() == window)
            rows << row;
    return rows;
}

void AlignRows(QWidget* window)
{
    static bool aligning = false;
    if (aligning)
        return;
    aligning = true;
    const QList<ButtonRow*> rows = RowsOf(window);
    std::array<int, SlotCount> widths{};
    int height = 0;
    for (const ButtonRow* row : rows) {
        for (int slot = 0; slot < SlotCount; ++slot)
            widths[slot] = std::max(widths[slot], row->SlotWidth(slot));
        height = std::max(height, row->NaturalHeight());
    }
    for (ButtonRow* row : rows)
        row->Fit(widths, height);
    aligning = false;
}

// The box layout, inside layout, that holds w; index is w's place in it.
QBoxLayout* HoldingLayout(QLayout* layout, const QWidget* w, int& index)
{
    if (!layout)
        return nullptr;
    if (auto* box = qobject_cast<QBoxLayout*>(layout); box && (index = box->indexOf(w)) >= 0)
        return box;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* inner = layout->itemAt(i)->layout())
            if (QBoxLayout* found = HoldingLayout(inner, w, index))
                return found;
    return nullptr;
}

// In sight, or in sight once its window is shown.
bool InSight(const QWidget* w)
{
    return w && (w->isVisible() || (!w->window()->isVisible() && w->isVisibleTo(w->window())));
}

bool TakesKeys(const QWidget* w)
{
    return InSight(w) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// The rules of one wizard window, installed by its first page shown.
//
// It watches for the keys the toolkit hands on by itself: when the control
// holding them goes out of sight (a page hidden, Next hidden on the last
// page), they move to the next control in the tab order, wherever that is
// (Cancel, as often as not). Such a control was not chosen by the user.
//
// An Alt+letter that no button in sight takes (its button hidden on this
// page, or disabled) does nothing: the toolkit would hand it to the control
// holding the keys as a typed letter, and a text field would take the letter
// into the user's text.
//
// And it watches the pages' layouts: a page that needs more room gives every
// page that room.
class WizardFrame : public QObject {
public:
    explicit WizardFrame(QWidget* window) : QObject(window), window_(window)
    {
        setObjectName(QStringLiteral("WizardFrame"));
        // The button the form itself made its default, before the rules
        // take every default away.
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->window() == window && button->isDefault())
                formDefault_ = button;
        connect(qApp, &QApplication::focusChanged, this, [this, window](QWidget* old, QWidget* now) {
            handedTo_ = old && now && !old->isVisible() && now->window() == window ? now : nullptr;
        });
        // Shortcuts have had their turn when a key press reaches a control;
        // a page's layout asks for room by an event posted to the page.
        qApp->installEventFilter(this);
        refit_.setSingleShot(true);
        refit_.setInterval(0);
        connect(&refit_, &QTimer::timeout, this, [this] { GiveOneSize(); });
    }
    static WizardFrame* Of(QWidget* window)
    {
        auto* frame = window->findChild<WizardFrame*>(QStringLiteral("WizardFrame"), Qt::FindDirectChildrenOnly);
        return frame ? frame : new WizardFrame(window);
    }
    bool HandedTo(const QWidget* w) const { return w && w == handedTo_; }
    bool IsFormDefault(const QPushButton* b) const { return b && b == formDefault_; }
    void SetGoesOn(QPushButton* goesOn) { goesOn_ = goesOn; }

    // The pages shown in the one place; a mode may change which they are.
    void SetPages(const QList<QWidget*>& pages)
    {
        pages_.clear();
        for (QWidget* page : pages)
            if (page)
                pages_ << page;
        GiveOneSize();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest) {
            if (watched->isWidgetType() && pages_.contains(static_cast<QWidget*>(watched)))
                refit_.start();
            return false;
        }
        // One Alt+letter on two buttons in sight: the toolkit moves the keys
        // between them and presses neither; a walk button among them is
        // pressed, as on every other page.
        if (event->type() == QEvent::Shortcut && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_) {
            const auto* shortcut = static_cast<const QShortcutEvent*>(event);
            if (!shortcut->isAmbiguous())
                return false;
            for (const ButtonRow* row : RowsOf(window_))
                if (QPushButton* walk = row->isVisible() ? row->WalkButtonFor(shortcut->key()) : nullptr) {
                    walk->animateClick();
                    return true;
                }
            return false;
        }
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Enter on a button of the window presses it only when it goes on.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && qobject_cast<QPushButton*>(watched) &&
            static_cast<QWidget*>(watched)->window() == window_) {
            if (watched == goesOn_ && goesOn_->isVisible() && goesOn_->isEnabled())
                goesOn_->click();
            return true;
        }
        // Alt with a printable key is a mnemonic; Ctrl+Alt may be a typed
        // character on some keyboards and is left alone.
        if ((key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) != Qt::AltModifier)
            return false;
        if (key->text().isEmpty() || !key->text().at(0).isPrint())
            return false;
        return static_cast<QWidget*>(watched)->window() == window_;
    }

private:
    // Every page in the room the largest needs.
    void GiveOneSize()
    {
        QSize room;
        for (QWidget* page : std::as_const(pages_)) {
            if (!page)
                continue;
            page->ensurePolished();
            room = room.expandedTo(page->minimumSizeHint());
        }
        for (QWidget* page : std::as_const(pages_))
            if (page && page->minimumSize() != room.expandedTo(page->minimumSize()))
                page->setMinimumSize(room.expandedTo(page->minimumSize()));
        AlignRows(window_);
    }

    QWidget* window_;
    QPointer<QWidget> handedTo_;
    QPointer<QPushButton> goesOn_;
    QPointer<QPushButton> formDefault_;
    QList<QPointer<QWidget>> pages_;
    QTimer refit_;
};

// The keys onto page: its first field in the window's tab order (not one of
// its buttons, which may go back, cancel or browse: some pages hold their
// own), or, on a page without fields, goesOn, the button that goes on from
// it. Without either, Enter is better doing nothing than pressing a button
// nobody chose.
void PutKeysOnPage(QWidget* page, QWidget* goesOn)
{
    QWidget* window = page ? page->window() : goesOn ? goesOn->window() : nullptr;
    if (!window)
        return;
    if (InSight(page))
        for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
            if (page->isAncestorOf(w) && TakesKeys(w) && !qobject_cast<QPushButton*>(w)) {
                w->setFocus(Qt::TabFocusReason);
                return;
            }
        }
    if (TakesKeys(goesOn))
        goesOn->setFocus(Qt::TabFocusReason);
    else if (QWidget* focus = window->focusWidget())
        focus->clearFocus();
}

// No button of the window is its default, nor becomes it by holding the
// keys: Enter typed into a field (a row being edited, a title) never presses
// a button. The window's frame presses goesOn when it holds the keys.
void NoDefaultButton(QWidget* window)
{
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->window() != window)
            continue;
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

} // namespace

void WizardPageShown(const QList<QWidget*>& pages, QWidget* shown, QPushButton* goesOn)
{
    if (!shown)
        return;
    QWidget* window = shown->window();
    WizardFrame* frame = WizardFrame::Of(window);
    frame->SetPages(pages);
    frame->SetGoesOn(goesOn);
    NoDefaultButton(window);
    // A finishing button the form made its default stays so on its page:
    // Enter typed into that page's field finishes, as it goes on.
    if (frame->IsFormDefault(goesOn))
        goesOn->setDefault(true);
    if (!InSight(shown))
        return;
    // Before the window is shown the keys go where they belong at once: the
    // toolkit would give them to the first control that takes them, a browse
    // button as often as not.
    QWidget* focus = window->focusWidget();
    // Keys the user put on a control of this page stay there. On the Next
    // just pressed they would make a second Enter skip the page that came.
    if (window->isVisible() && focus && focus->isVisible() && shown->isAncestorOf(focus) && !frame->HandedTo(focus))
        return;
    PutKeysOnPage(shown, goesOn);
}

QWidget* WizardButtonRow(QWidget* page, const WizardButtons& buttons)
{
    if (!page)
        return nullptr;
    QWidget* holder = page->isWindow() ? page : page->parentWidget();
    auto* row = new ButtonRow(holder, page, buttons);
    int index = -1;
    if (page->isWindow()) {
        if (auto* box = qobject_cast<QBoxLayout*>(page->layout()))
            box->addWidget(row);
    } else if (QBoxLayout* box = HoldingLayout(holder ? holder->layout() : nullptr, page, index)) {
        box->insertWidget(index + 1, row);
    }
    Q_ASSERT_X(row->parentWidget() && row->parentWidget()->layout() &&
                   HoldingLayout(row->parentWidget()->layout(), row, index),
               "WizardButtonRow", "the page stands in no box layout of its window");
    AlignRows(row->window());
    return row;
}

namespace {

// Escape, wherever it is pressed in the window, reaches the window last.
class EscapeKeepsOpen : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent() || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
    }
};

} // namespace

void KeepOpenOnEscape(QDialog* wizard)
{
    wizard->installEventFilter(new EscapeKeepsOpen(wizard));
}

void FocusAfterWork(QWidget* started, QWidget* page)
{
    if (!started)
        return;
    if (TakesKeys(started))
        started->setFocus(Qt::OtherFocusReason);
    else
        PutKeysOnPage(page, nullptr);
}
