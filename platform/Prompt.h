#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QDialog;
class QKeyEvent;
class QWidget;
class QWindow;

namespace platform {

// Message box styles and answers as the programs know them (VB's MsgBox).
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
    vbApplicationModal = 0,
    vbSystemModal = 4096,
};

enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

// What a message box shows, as the program asked for it.
struct MessageBoxRequest
{
    QString text; // line breaks as the program wrote them (CR, CR LF or LF)
    int style = 0;
    QString title;

    int buttons() const { return style & 0x0F; }
    int icon() const { return style & 0x70; }
    // 0 for the first button, 1 for the second, 2 for the third.
    int defaultButton() const { return (style >> 8) & 0x03; }
    // The answers this box can give, in button order.
    QList<int> answers() const;
    // The answer of the default button (what Enter gives).
    int defaultAnswer() const;
    // The answer that Esc or the title bar gives, 0 when the box has no way out
    // but its buttons.
    int escapeAnswer() const;
};

// What the user types while a message box is up. The box is modal to the
// whole program: it is the one window that takes input, and the platform
// drops the clicks, wheel turns and close requests on the others. The keys
// typed on while the program works are not typed for the box: a key that
// types a value (a digit, "+", "-", ".", "/", "*" or the space between
// values) never answers it. The box keeps such keys, with those typed before
// it appeared (which the window system still sends to the window below, for
// the platform to drop), until the user has answered it. Its other keys
// (Enter, Esc, Tab, ...) are its own; those sent to the windows it blocks
// are dropped.
// Kept keys go on in their order, once the work that showed the box is over
// (no box, modal window or paused work is left), and only to a widget that
// takes typed-ahead values (takeTypedAhead: the entry grid). Where the
// answer left the keys anywhere else (a text box, a button, a list, another
// window, a window that has gone) they are dropped. Keys typed after the box
// and before its work is over follow them.
// Every box on show goes through one, from before it shows until it is closed.
class TypeAheadKeys : public QObject
{
public:
    TypeAheadKeys();
    // Hands the keys kept on, to go after the work.
    ~TypeAheadKeys() override;
    TypeAheadKeys(const TypeAheadKeys &) = delete;
    TypeAheadKeys &operator=(const TypeAheadKeys &) = delete;

    // The box (none for a stand-in without a window) is about to show.
    void boxShown(QWidget *box);
    // Takes the input the window system has handed to the program but the
    // program has not yet taken (the keys typed with the click that started
    // the work): once the box blocks the window below, the platform would
    // drop those keys. Keys are judged as typed before the box; a click or
    // close request is dropped, as in any pause of the work.
    void takeInputOnTheWay();
    // The window the keys were typed for.
    QWindow *below() const;
    // A key that types a value, as above.
    static bool isValueKey(const QKeyEvent &key);
    // A key the window system sent to a window that the box on show blocks,
    // met on its way before the platform drops it: true when the box kept it.
    static bool keyForBlockedWindow(QWindow *window, const QKeyEvent &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // True when the key is kept (or dropped) rather than the box's own.
    bool judge(QWindow *window, const QKeyEvent &key, bool forBox);
    bool isBoxWindow(const QWindow *window) const;

    TypeAheadKeys *m_outer = nullptr;
    bool m_shown = false;
    bool m_takingOnTheWay = false;
    Qt::MouseButtons m_downBefore;
    QPointer<QWidget> m_box;
    QPointer<QWindow> m_below;
};

// Starts following which window of the program's the user is in, for the
// keys kept by the boxes (takeTypedAhead and every box start it).
void followFocus();

// Marks a widget that takes the values typed ahead of a box (a grid's cell,
// or the window that stands in for its cells).
void takeTypedAhead(QWidget *widget);

// Answers the program's message boxes and modal windows. The real one shows
// them; a test installs its own so that nothing ever blocks.
class PromptHandler
{
public:
    virtual ~PromptHandler() = default;
    virtual int messageBox(const MessageBoxRequest &request) = 0;
    // A modal window: the handler shows it (or drives it) and returns its result.
    virtual int execDialog(QDialog &dialog) = 0;
    // VB's InputBox: the empty text on Cancel.
    virtual QString inputBox(const QString &prompt, const QString &title, const QString &defaultText) = 0;
};

// Shows a message box and returns the answer (vbOK, vbCancel, ...). The program's
// title stands in when the title is empty.
int msgBox(const QString &text, int style = vbOKOnly, const QString &title = QString());
int execDialog(QDialog &dialog);
QString inputBox(const QString &prompt, const QString &title = QString(), const QString &defaultText = QString());

// The handler in use (not owned); nullptr restores the one that shows the boxes.
void setPromptHandler(PromptHandler *handler);
PromptHandler &promptHandler();

// The caption of boxes that name no title of their own (VB's App.Title):
// the application's name until a title is set; an empty title goes back to it.
QString appTitle();
void setAppTitle(const QString &title);

} // namespace platform
