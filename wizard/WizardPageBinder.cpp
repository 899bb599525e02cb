/*
 * Keeps named controls and the members of TWizardSettings in step, in both directions. Bind looks
 * up a control's object name in the settings' key table and connects its change signal, so that
 * user input goes into the settings. Changed then shows all bound values again and calls
 * OnChanged. Refresh goes the other way and copies settings into controls, with refreshing_ set so
 * that the handlers ignore the signals this causes. Code that writes to the settings directly has
 * to call Refresh itself.
 */
#include "wizard/WizardPageBinder.h"

#include "enhanced/WizardSettings.h"
#include "platform/WizardControls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QWidget>

#include <limits>

TWizardBinder::TWizardBinder(QObject* parent) : QObject(parent) {}

// Only the pointer is kept, so the settings must outlive their use here. With null the controls
// keep what they show and the handlers ignore input.
void TWizardBinder::SetSettings(TWizardSettings* settings)
{
    settings_ = settings;
    Refresh();
}

// Connects one control, chosen by object name, and shows its current value. Returns false and
// connects nothing when the name has no key or the widget is not of the type the key's kind needs.
bool TWizardBinder::Bind(QWidget* control)
{
    if (!control)
        return false;
    const QString name = control->objectName();
    const TSettingKey* key = TWizardSettings::FindKey(name);
    if (!key)
        return false;
    switch (key->Kind) {
    case TSettingKind::Radio:
    case TSettingKind::Check: {
        auto* button = qobject_cast<QAbstractButton*>(control);
        if (!button)
            return false;
        button->setCheckable(true);
        // Input equal to the stored value is ignored, so OnChanged is called only for real
        // changes.
        connect(button, &QAbstractButton::toggled, this, [this, name, key](bool checked) {
            if (refreshing_ || !settings_ || settings_->*key->BoolMember == checked)
                return;
            // A radio button is switched off by its neighbour, never by itself.
            if (key->Kind == TSettingKind::Radio && !checked)
                return;
            settings_->SetChecked(key->BoolMember, checked, true);
            Changed(name);
        });
        break;
    }
    case TSettingKind::Spin: {
        auto* spin = qobject_cast<QSpinBox*>(control);
        if (!spin)
            return false;
        // A QSpinBox starts with the range 0 to 99 and would cut a value such as 1280 down to 99,
        // so a key without bounds gets the whole int range.
        if (key->Bounded())
            spin->setRange(key->MinValue, key->MaxValue);
        else
            spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        connect(spin, &QSpinBox::valueChanged, this, [this, name, key](int value) {
            if (refreshing_ || !settings_ || settings_->*key->IntMember == value)
                return;
            settings_->SetValue(key->IntMember, value);
            Changed(name);
        });
        break;
    }
    case TSettingKind::Color: {
        auto* box = qobject_cast<TColorBox*>(control);
        if (!box)
            return false;
        const auto take = [this, name, key, box] {
            if (refreshing_ || !settings_)
                return;
            settings_->SetColor(key->ColorMember, box->Selected());
            Changed(name);
        };
        // Two signals lead to the same handler: picking a colour, and moving to another entry by
        // any means.
        connect(box, &TColorBox::ColorChosen, this, take);
        connect(box, &QComboBox::currentIndexChanged, this, take);
        break;
    }
    case TSettingKind::Edit: {
        auto* edit = qobject_cast<QLineEdit*>(control);
        if (!edit)
            return false;
        connect(edit, &QLineEdit::textChanged, this, [this, name, key](const QString& text) {
            if (refreshing_ || !settings_ || settings_->*key->TextMember == text)
                return;
            settings_->SetText(key->TextMember, text);
            Changed(name);
        });
        break;
    }
    case TSettingKind::Combo: {
        auto* combo = qobject_cast<QComboBox*>(control);
        // A colour box is a combo box too, so it is turned away here and needs a Color key.
        if (!combo || qobject_cast<TColorBox*>(control))
            return false;
        // Only an empty box is filled, and before the signal is connected, so adding the first
        // item is not taken for a choice.
        if (combo->count() == 0)
            for (const char* item : key->Items)
                combo->addItem(QString::fromUtf8(item));
        connect(combo, &QComboBox::currentIndexChanged, this, [this, name, key, combo](int index) {
            if (refreshing_ || !settings_)
                return;
            // With a fixed item list the index is the value; in a box filled elsewhere, such as a
            // file history, the text is.
            if (!key->Items.empty())
                settings_->SetComboIndex(key->ComboMember, index);
            else
                settings_->SetComboText(key->ComboMember, combo->itemText(index));
            (settings_->*key->ComboMember).ItemIndex = index;
            Changed(name);
        });
        // Tested once, so a combo box must be made editable before it is bound.
        if (combo->isEditable())
            connect(combo, &QComboBox::editTextChanged, this, [this, name, key](const QString& text) {
                if (refreshing_ || !settings_ || (settings_->*key->ComboMember).Text == text)
                    return;
                settings_->SetComboText(key->ComboMember, text);
                Changed(name);
            });
        break;
    }
    }
    bound_[name] = Bound{control, key};
    if (settings_) {
        refreshing_ = true;
        ShowValue(bound_[name]);
        refreshing_ = false;
    }
    return true;
}

// Binds all named descendants of root, not root itself, and returns how many were added. Names
// already bound are skipped, so calling it again does not connect a control twice.
int TWizardBinder::BindAll(QWidget* root)
{
    int count = 0;
    if (!root)
        return 0;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (!w->objectName().isEmpty() && !bound_.count(w->objectName()) && Bind(w))
            ++count;
    return count;
}

QWidget* TWizardBinder::Control(const QString& name) const
{
    const auto it = bound_.find(name);
    return it == bound_.end() ? nullptr : it->second.Control;
}

// The setter may have changed other settings as well, so every control is refreshed before
// OnChanged lets the pages react.
void TWizardBinder::Changed(const QString& name)
{
    Refresh();
    if (OnChanged)
        OnChanged(name);
}

void TWizardBinder::Refresh()
{
    if (!settings_ || refreshing_)
        return;
    refreshing_ = true;
    for (const auto& [name, b] : bound_)
        ShowValue(b);
    refreshing_ = false;
}

// Needs settings_ to be set. The static casts rely on Bind, which stores a control only after
// checking its type against the key's kind.
void TWizardBinder::ShowValue(const Bound& b)
{
    const TSettingKey& key = *b.Key;
    // Keeps listeners outside the binder quiet too. It covers this control only: checking a radio
    // button also switches off its neighbour, whose signal still arrives and is stopped by
    // refreshing_.
    const QSignalBlocker blocker(b.Control);
    switch (key.Kind) {
    case TSettingKind::Radio:
    case TSettingKind::Check: {
        auto* button = static_cast<QAbstractButton*>(b.Control);
        const bool checked = settings_->*key.BoolMember;
        // An exclusive radio button cannot be switched off directly; its
        // checked neighbour does that when it is shown.
        if (checked || !qobject_cast<QRadioButton*>(button) || !button->autoExclusive())
            button->setChecked(checked);
        break;
    }
    case TSettingKind::Spin:
        static_cast<QSpinBox*>(b.Control)->setValue(settings_->*key.IntMember);
        break;
    case TSettingKind::Color:
        static_cast<TColorBox*>(b.Control)->SetSelected(settings_->*key.ColorMember);
        break;
    case TSettingKind::Edit: {
        auto* edit = static_cast<QLineEdit*>(b.Control);
        // setText moves the cursor to the end, so unchanged text is left alone and typing in the
        // middle of a field is not disturbed.
        if (edit->text() != settings_->*key.TextMember)
            edit->setText(settings_->*key.TextMember);
        break;
    }
    case TSettingKind::Combo: {
        auto* combo = static_cast<QComboBox*>(b.Control);
        const TComboState& state = settings_->*key.ComboMember;
        // The text is looked up first. If it is not in the box, the stored index serves, but only
        // for keys with a fixed item list and within range: index 2 in a box of 5 selects the
        // third entry. Failing that, an editable box shows the text itself and any other box shows
        // no selection.
        int index = combo->findText(state.Text);
        if (index < 0 && state.ItemIndex >= 0 && state.ItemIndex < combo->count() && !key.Items.empty())
            index = state.ItemIndex;
        if (index >= 0)
            combo->setCurrentIndex(index);
        else if (combo->isEditable())
            combo->setEditText(state.Text);
        else
            combo->setCurrentIndex(-1);
        break;
    }
    }
}
