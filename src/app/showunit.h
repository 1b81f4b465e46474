/*
 * Declares the window as one QWidget whose controls are public pointers, so code outside the class
 * can reach them too. User actions come in through the public slots or the event filter, and the
 * private helpers take paths as arguments. The pointers have no initial value here, so the
 * constructor has to set each one before a handler can use it.
 */
#pragma once

#include <QWidget>

// Only pointers to these types appear below; code that uses a control must include its header.
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMouseEvent;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;

namespace vexilo {

class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class FilterComboBox;
class PictureBox;
class ScrollBox;
class SpinEdit;
class WebBrowser;

// The main window. Its controls hold all of the program's state; each handler
// reads what it needs from them and hands the work to plain code.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    static const QString kCaption;

    // Controls, in declaration order of the window's design.
    QStackedWidget* PageControl1;
    QWidget* TabSheet2;
    QFrame* Panel1;
    QGroupBox* GroupBox1;
    DirectoryListBox* DirectoryListBox1;
    QFrame* Panel2;
    QLabel* Label5;
    QLabel* Label6;
    QToolButton* SpeedButton1;
    SpinEdit* SpinEdit3;
    SpinEdit* SpinEdit4;
    QCheckBox* CheckBox2;
    ScrollBox* ScrollBox1;
    PictureBox* Image1;
    QWidget* TabSheet1;
    WebBrowser* wb2;
    QPlainTextEdit* Memo1;
    QCheckBox* CheckBox1;
    QFrame* Panel3;
    QLabel* Label1;
    QWidget* Panel11;
    QToolButton* SpeedButton7;
    QToolButton* SpeedButton8;
    QToolButton* SpeedButton9;
    QLabel* Label2;
    FileListBox* ListBox1;
    QWidget* Panel4;
    DriveComboBox* DriveComboBox1;
    FilterComboBox* FilterComboBox1;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton3;
    QCheckBox* CheckBox3;

public slots:
    void FormCreate();
    // QFrame has no signal for a mouse press, so the caller passes the event itself.
    void Panel3MouseDown(QMouseEvent* event);
    void SpeedButton7Click();
    void SpeedButton8Click();
    void SpeedButton9Click();
    void ListBox1Click();
    void SpeedButton4Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpinEdit3Change();
    void SpinEdit4Change();
    void CheckBox2Click();
    void CheckBox1Click();

protected:
    // Sees only objects it was installed on; returning true keeps the event from them.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void centreOnScreen();
    void wireEvents();
    void setTabOrder();

    // Paths are bytes because a file name need not be valid text.
    QByteArray listItemPath(int index) const;
    void showBitmap(const QByteArray& path);
    void showWebPicture(const QByteArray& path);
    void showInBrowser(const QByteArray& path);
    bool confirmDelete(const QString& path);
};

} // namespace vexilo
