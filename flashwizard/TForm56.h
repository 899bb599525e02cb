#pragma once
// The template chooser: built-in templates, the ".templet" files of the
// "templet" folder and a browse entry for any settings file. Choosing one
// opens its generator through the commands the creator hands in.
#include "flash/Templet.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;

// What the chooser asks of the main window.
struct TTempletCommands {
    // The main window's generator commands, by name ("EXE4Click",
    // "N77Click", "Flash4Click", "N72Click", "EXE2Click",
    // "ToolButton15Click", "ToolButton14Click", "EXE3Click", "N44Click").
    std::function<void(const QString& command)> Run;
    // Opens the generator of a kind with a settings file to load when shown,
    // or (settingsFile empty) the enhanced wizard on built-in template 0.
    std::function<void(int kind, const QString& settingsFile)> Open;
    // The free bytes of the temporary folder's file system, and the main
    // window's temporary-folder command.
    std::function<qint64()> TempFolderFree;
    std::function<void()> SetTempFolder;
};

class TForm56 : public QDialog {
    Q_OBJECT
public:
    // templetFolder: where the ".templet" files are listed and their relative
    // paths read; "" for the "templet" folder beside the program.
    explicit TForm56(const TTempletCommands& commands, QWidget* owner = nullptr,
                     const QString& templetFolder = QString());

    // The page the caller opens the chooser on (0 all templates, 1 program,
    // 2 video, 3 Flash, 4 games, 5 screensaver). The list stands on the
    // dialog itself, so every page lists all templates.
    QTabWidget* PageControl1;
    QListWidget* Lv1;
    QPushButton *BitBtn1, *BitBtn2;
    QStringList TempletFiles;
    // The browse dialog of "Other album templates", opened in folder.
    std::function<QString(const QString& folder)> ChooseSettingsFile;
    // Where that dialog starts: a folder that exists.
    QString BrowseFolder() const;

    void BitBtn1Click();
    void ApplyTemplet(int index, std::array<bool, TempletKindCount> wanted, const QString& fileName);
    void CreateTempletEx(int kind);
    // The item of a StateIndex, or null.
    QListWidgetItem* Item(int stateIndex) const;
    // Warns when the temporary folder's drive is low; run on every activation.
    void FormActivate();

protected:
    bool event(QEvent* event) override;

private:
    void SortItems();
    // Opens the window at a size that shows the entries.
    void FitToEntries();
    bool asking_ = false;  // the question's own box activates the chooser again
    TTempletCommands commands_;
    QString templetFolder_;
};
