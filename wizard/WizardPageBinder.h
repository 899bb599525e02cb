#pragma once
// Ties the wizard pages' controls to the settings model. Each control carries
// its component name; the key of that name (WizardSettingKeys and the photo
// text keys) says which field of TWizardSettings it shows and how. A change
// by the user goes into the model through its setters, so the model's rules
// (mirrored boxes, exclusive pairs, radio groups, presets) apply, and every
// bound control then shows the model again. A value set in the model (by a
// template, a test, a handler) reaches the controls with Refresh.
#include <QObject>
#include <QString>

#include <functional>
#include <map>

class QWidget;
class TWizardSettings;
struct TSettingKey;

class TWizardBinder : public QObject {
    Q_OBJECT
public:
    explicit TWizardBinder(QObject* parent = nullptr);

    void SetSettings(TWizardSettings* settings);
    TWizardSettings* Settings() const { return settings_; }

    // Binds one control by its objectName; false when no key has that name
    // or the control's type does not fit the key's kind. A combo box of a
    // fixed list that is still empty receives the list's items.
    bool Bind(QWidget* control);
    // Binds every named control below root that has a key.
    int BindAll(QWidget* root);
    // The bound control of that name; nullptr when none.
    QWidget* Control(const QString& name) const;

    // Shows the model's values in every bound control without firing the
    // controls' change handlers.
    void Refresh();

    // After a user's change reached the model (and Refresh ran): the name
    // of the control that changed.
    std::function<void(const QString& name)> OnChanged;

private:
    struct Bound {
        QWidget* Control;
        const TSettingKey* Key;
    };
    void ShowValue(const Bound& b);
    void Changed(const QString& name);

    TWizardSettings* settings_ = nullptr;
    std::map<QString, Bound> bound_;
    bool refreshing_ = false;
};
