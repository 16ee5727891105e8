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

// What the user does while a message box is up. The box takes its own
// input; the program's other windows take none: a click, a turn of the wheel
// or a close request on them is dropped, and their keys are held for them.
// And the keys a user types on while the program works are not typed for
// the box: a key that types a value (a digit, "+", "-", ".", "/", "*" or the
// space between values) never answers it.
// - A notice (OK only, information icon) asks nothing: such a key closes it,
//   and that key and every key after it go on to the window below, in order.
// - A box that warns or asks holds such keys, with every key typed before it
//   appeared, until the user has closed it; then they go on to the window
//   below, in order, unless its answer sent the keys into another text box,
//   which they would overwrite: then they are dropped. Its other keys (Enter,
//   Esc, Tab, ...) are its own.
// Every box on show goes through one, from before it shows until it is closed.
class TypeAheadKeys : public QObject
{
public:
    explicit TypeAheadKeys(const MessageBoxRequest &request);
    // Passes the keys held on to the window below.
    ~TypeAheadKeys() override;
    TypeAheadKeys(const TypeAheadKeys &) = delete;
    TypeAheadKeys &operator=(const TypeAheadKeys &) = delete;

    // The box (none for a stand-in without a window) is about to show; close
    // closes it as its OK button does.
    void boxShown(QWidget *box, std::function<void()> close);
    bool closedByKey() const { return m_closedByKey; }
    // A key that types a value, as above.
    static bool isValueKey(const QKeyEvent &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hold(QObject *receiver, QEvent *event);
    bool isBoxWindow(const QWindow *window) const;

    bool m_notice = false;
    bool m_shown = false;
    bool m_closedByKey = false;
    std::function<void()> m_close;
    QPointer<QWidget> m_box;
    QPointer<QWindow> m_below;
    struct Held
    {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
        // Where the window below had its keys when this one was typed.
        QPointer<QWidget> typedFor;
    };
    std::vector<Held> m_held;
};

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
