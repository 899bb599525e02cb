#pragma once
// The photo-open dialog: a file dialog with a preview pane beside the file
// list and a check box that turns the preview on and off.
#include <QFileDialog>

class QCheckBox;
class QLabel;

class TPhotoOpenDialog : public QFileDialog {
    Q_OBJECT
public:
    TPhotoOpenDialog(QWidget* owner, const QString& caption, const QString& directory, const QString& filter);

    QLabel* Image1;        // the preview pane
    QCheckBox* CheckBox1;  // "Preview"

    // Clears the pane and, for an existing file that can be read, draws it
    // fitted into the pane.
    void showfilezoom(const QString& fileName);
    // The file the preview follows (the one last made current in the list).
    QString CurrentFile() const { return currentFile_; }

    // The Add command's dialog: several files at once, names typed among
    // them included whatever their kind (ChosenFiles), for the Add command
    // to take or to refuse by name. Empty when cancelled.
    static QStringList getOpenFileNames(QWidget* owner, const QString& caption, const QString& directory,
                                        const QString& filter);

    // The size of the preview pane.
    static constexpr int PaneSize = 200;

private:
    void CheckBox1Click();
    void FileChanged(const QString& fileName);
    QString currentFile_;
};
