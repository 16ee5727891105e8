#include "Prompt.h"

#include "BlockedWindowKeys.h"
#include "UserInput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QCoreApplication>
#include <QDialog>
#include <QCloseEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QScopedValueRollback>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

namespace platform {

// ---- Keys typed ahead of a box ----------------------------------------------------

namespace {

const char *const kTakesTypedAhead = "kolmTakesTypedAhead";

// The program's own windows (no box, list or tip) in the order they last had
// the focus. The latest one still on the screen is the window the user is
// in, also while no window of the program's has the focus (a box or a
// dialog has just gone, or a helper program's window is up): the one a box
// keeps its keys for.
QList<QPointer<QWindow>> g_focusOrder;

QWindow *userWindow()
{
    for (auto it = g_focusOrder.crbegin(); it != g_focusOrder.crend(); ++it) {
        if (*it && (*it)->isVisible())
            return *it;
    }
    return nullptr;
}
// The innermost box on show.
TypeAheadKeys *g_innermost = nullptr;
// The modal windows (execDialog, inputBox) whose work waits for their answer.
// A window is hidden while the loop that shows it still runs: until that
// loop has handed the answer back, the work has not gone on.
int g_modalWork = 0;

bool isMessageWindow(const QWindow *window)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window && qobject_cast<QMessageBox *>(widget))
            return true;
    }
    return false;
}

// The widget a window hands its keys to.
QWidget *keysWidget(const QWindow *window)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window)
            return widget->focusWidget() ? widget->focusWidget() : widget;
    }
    return nullptr;
}

bool isKey(const QEvent *event)
{
    return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
}

// The keys kept by the boxes, and those typed after them, until the work
// that showed the boxes is over. Then they go on in their order.
class TypedAheadQueue : public QObject
{
public:
    // kept: kept by a box, for the window below; such keys go on only to a
    // widget that takes typed-ahead values.
    void add(QWindow *window, const QEvent &event, bool kept)
    {
        m_keys.push_back({window, std::unique_ptr<QEvent>(event.clone()), kept});
        wake();
    }

    // A box comes up: what still waits was typed before it, and it is kept
    // as the box keeps its own.
    void boxComing()
    {
        for (Key &key : m_keys)
            key.kept = true;
    }

    void wake()
    {
        if (m_keys.empty())
            return;
        if (!m_filtering && QCoreApplication::instance()) {
            QCoreApplication::instance()->installEventFilter(this);
            m_filtering = true;
        }
        if (!m_timer.isActive()) {
            m_timer.setInterval(10);
            m_timer.callOnTimeout(this, &TypedAheadQueue::deliver, Qt::UniqueConnection);
            m_timer.start();
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Keys typed after a box, before its work is over, wait behind the
        // ones it kept; a box, a modal window or a paused work takes its own.
        if (m_delivering || m_keys.empty() || !isKey(event) || !watched->isWindowType() || takesItsOwnKeys())
            return false;
        m_keys.push_back({static_cast<QWindow *>(watched), std::unique_ptr<QEvent>(event->clone()), false});
        return true;
    }

private:
    struct Key
    {
        QPointer<QWindow> window;
        std::unique_ptr<QEvent> event;
        bool kept = false;
    };

    // A box, a modal window or a paused work takes the keys typed meanwhile.
    static bool takesItsOwnKeys() { return g_innermost || userInputHeld() || QGuiApplication::modalWindow(); }

    // Kept keys go on only once the work that showed the box is over. A
    // modal window of that work (a printer's settings after the box) is
    // hidden before the work has its answer: a kept key sent on in between
    // lands before the work reads the grid again, and is wiped by it.
    static bool workRuns() { return takesItsOwnKeys() || g_modalWork > 0; }

    static bool takesTypedAhead(const QWindow *window)
    {
        if (!window || !window->isVisible())
            return false;
        // Only the window the user is in: another window of the program's
        // that the answer turned to (or that stands above it) takes none.
        if (window != userWindow())
            return false;
        const QWidget *widget = keysWidget(window);
        return widget && widget->isEnabled() && widget->property(kTakesTypedAhead).toBool();
    }

    void deliver()
    {
        if (workRuns())
            return;
        m_timer.stop();
        m_delivering = true;
        // One at a time from the front: a key may show a box, which keeps
        // the keys still waiting as typed before it.
        while (!m_keys.empty() && !workRuns()) {
            Key key = std::move(m_keys.front());
            m_keys.erase(m_keys.begin());
            if (!key.window || (key.kept && !takesTypedAhead(key.window)))
                continue;
            QCoreApplication::sendEvent(key.window, key.event.get());
        }
        m_delivering = false;
        if (m_keys.empty()) {
            QCoreApplication::instance()->removeEventFilter(this);
            m_filtering = false;
        } else {
            wake();
        }
    }

    std::vector<Key> m_keys;
    QTimer m_timer;
    bool m_filtering = false;
    bool m_delivering = false;
};

TypedAheadQueue &typedAhead()
{
    static auto *queue = new TypedAheadQueue; // lives as long as the program
    return *queue;
}

} // namespace

namespace {

bool ownWindow(const QWindow *window)
{
    return window && window->type() != Qt::Popup && window->type() != Qt::ToolTip && !isMessageWindow(window);
}

} // namespace

void followFocus()
{
    static bool following = false;
    if (following || !qGuiApp)
        return;
    following = true;
    auto focused = [](QWindow *window) {
        if (!ownWindow(window))
            return;
        g_focusOrder.removeAll(nullptr);
        g_focusOrder.removeAll(window);
        g_focusOrder.append(window);
    };
    focused(QGuiApplication::focusWindow());
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, focused);
}

void takeTypedAhead(QWidget *widget)
{
    followFocus();
    widget->setProperty(kTakesTypedAhead, true);
}

TypeAheadKeys::TypeAheadKeys()
    : m_outer(g_innermost)
{
    followFocus();
    m_below = userWindow();
    g_innermost = this;
    if (QCoreApplication::instance()) {
        typedAhead().boxComing();
        QCoreApplication::instance()->installEventFilter(this);
        catchKeysForBlockedWindows(&TypeAheadKeys::keyForBlockedWindow);
    }
}

TypeAheadKeys::~TypeAheadKeys()
{
    g_innermost = m_outer;
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
        typedAhead().wake();
    }
}

bool TypeAheadKeys::isValueKey(const QKeyEvent &key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    return text.size() == 1 && QStringLiteral("0123456789+-./* ").contains(text.at(0));
}

void TypeAheadKeys::boxShown(QWidget *box)
{
    m_box = box;
    m_shown = true;
}

QWindow *TypeAheadKeys::below() const
{
    return m_below;
}

void TypeAheadKeys::takeInputOnTheWay()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // Only the window system's input: no timer or queued work of the
    // program's runs in the middle of the work that shows the box. This
    // filter, installed again, sees that input first. Qt's public roads
    // (processEvents, an event loop) run timers and posted work with the
    // input; only its private window-system interface hands on the input alone.
    QCoreApplication::instance()->removeEventFilter(this);
    QCoreApplication::instance()->installEventFilter(this);
    const QScopedValueRollback<bool> taking(m_takingOnTheWay, true);
    m_downBefore = QGuiApplication::mouseButtons();
    QWindowSystemInterface::sendWindowSystemEvents(QEventLoop::AllEvents);
}

bool TypeAheadKeys::isBoxWindow(const QWindow *window) const
{
    // The list and menu pop-ups take their own keys.
    if (window->type() == Qt::Popup || window->type() == Qt::ToolTip)
        return true;
    // A stand-in without a window: every window is one the box blocks.
    if (!m_box)
        return false;
    // The box, or a modal window over it (a message from a timer).
    return window == m_box->windowHandle() || window == QGuiApplication::modalWindow();
}

bool TypeAheadKeys::keyForBlockedWindow(QWindow *window, const QKeyEvent &key)
{
    TypeAheadKeys *box = g_innermost;
    if (!box || !box->m_shown)
        return false;
    box->judge(window, key, false);
    return true;
}

bool TypeAheadKeys::judge(QWindow *window, const QKeyEvent &key, bool forBox)
{
    // A value key is never the box's: it is kept for the window below. The
    // box's other keys are its own; those for the windows it blocks are
    // dropped, as the platform drops them.
    if (!isValueKey(key))
        return !forBox;
    QWindow *below = m_below;
    if (!below && !forBox && window && !isMessageWindow(window))
        below = window;
    if (below)
        typedAhead().add(below, key, true);
    return true;
}

bool TypeAheadKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (m_takingOnTheWay && !isKey(event)) {
        switch (userInputKind(watched, event)) {
        case UserInputKind::Pass:
        case UserInputKind::Key:
            return false;
        case UserInputKind::Release: {
            // A button pressed before the work began is let go, or it would
            // stay down.
            const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
            if (m_downBefore & button) {
                m_downBefore &= ~button;
                return false;
            }
            return true;
        }
        case UserInputKind::Press:
        case UserInputKind::Drop:
            if (event->type() == QEvent::Close)
                event->ignore();
            return true;
        }
    }
    if (!m_shown || g_innermost != this || !isKey(event) || !watched->isWindowType())
        return false;
    // Keys that reach another window while the box is up (put back by the
    // work's pause, or sent by a test as the window system would) were
    // typed for the window below, as those the platform drops.
    auto *window = static_cast<QWindow *>(watched);
    return judge(window, *static_cast<QKeyEvent *>(event), isBoxWindow(window));
}

QList<int> MessageBoxRequest::answers() const
{
    switch (buttons()) {
    case vbOKCancel:
        return {vbOK, vbCancel};
    case vbAbortRetryIgnore:
        return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel:
        return {vbYes, vbNo, vbCancel};
    case vbYesNo:
        return {vbYes, vbNo};
    case vbRetryCancel:
        return {vbRetry, vbCancel};
    default:
        return {vbOK};
    }
}

int MessageBoxRequest::defaultAnswer() const
{
    const QList<int> all = answers();
    const int index = defaultButton();
    return index < all.size() ? all.at(index) : all.first();
}

int MessageBoxRequest::escapeAnswer() const
{
    const QList<int> all = answers();
    if (all.contains(vbCancel))
        return vbCancel;
    if (all.size() == 1)
        return vbOK;
    return 0;
}

namespace {

QString displayText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// A box whose buttons are its only way out (はい/いいえ, 中止/再試行/無視):
// Esc and the title bar's close do nothing, so a stray key never answers a
// question about the user's data. Qt would otherwise take いいえ for them.
class AnswerOnlyMessageBox : public QMessageBox
{
public:
    explicit AnswerOnlyMessageBox(bool answerOnly)
        : m_answerOnly(answerOnly)
    {
        // The program's one window until it is answered: the platform keeps
        // it above the others and drops their clicks and close requests.
        setWindowModality(Qt::ApplicationModal);
        if (m_answerOnly)
            setWindowFlags(
                (windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) & ~Qt::WindowCloseButtonHint);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_answerOnly && event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    void done(int result) override
    {
        // The window below takes the keyboard back before the box leaves
        // the screen, so that no key typed on in that moment is lost.
        giveKeyboardTo(below);
        QMessageBox::done(result);
    }

    void closeEvent(QCloseEvent *event) override
    {
        if (m_answerOnly && !clickedButton()) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

public:
    QPointer<QWindow> below;

private:
    bool m_answerOnly;
};

class WidgetPromptHandler : public PromptHandler
{
public:
    int messageBox(const MessageBoxRequest &request) override
    {
        // Parentless: a window that closes while the box is up (a timed
        // notice) must not take the box with it. The window system still
        // keeps it above the program's windows.
        const int escape = request.escapeAnswer();
        TypeAheadKeys keys;
        AnswerOnlyMessageBox box(escape == 0);
        box.setWindowTitle(request.title);
        box.setText(displayText(request.text));
        switch (request.icon()) {
        case vbCritical:
            box.setIcon(QMessageBox::Critical);
            break;
        case vbQuestion:
            box.setIcon(QMessageBox::Question);
            break;
        case vbExclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case vbInformation:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
        }
        const QList<int> answers = request.answers();
        QList<QPushButton *> buttons;
        for (int answer : answers) {
            QPushButton *button = nullptr;
            switch (answer) {
            case vbOK:
                button = box.addButton(QMessageBox::Ok);
                break;
            case vbCancel:
                button = box.addButton(QMessageBox::Cancel);
                break;
            case vbAbort:
                button = box.addButton(QMessageBox::Abort);
                break;
            case vbRetry:
                button = box.addButton(QMessageBox::Retry);
                break;
            case vbIgnore:
                button = box.addButton(QMessageBox::Ignore);
                break;
            case vbYes:
                button = box.addButton(QMessageBox::Yes);
                break;
            case vbNo:
                button = box.addButton(QMessageBox::No);
                break;
            }
            buttons.append(button);
        }
        const int defaultIndex = qMin(request.defaultButton(), int(buttons.size()) - 1);
        box.setDefaultButton(buttons.at(defaultIndex));
        if (escape != 0)
            box.setEscapeButton(buttons.at(answers.indexOf(escape)));
        keys.boxShown(&box);
        box.below = keys.below();
        keys.takeInputOnTheWay();
        box.exec();
        const int index = buttons.indexOf(static_cast<QPushButton *>(box.clickedButton()));
        if (index < 0)
            return escape != 0 ? escape : request.defaultAnswer();
        return answers.at(index);
    }

    int execDialog(QDialog &dialog) override { return dialog.exec(); }

    QString inputBox(const QString &prompt, const QString &title, const QString &defaultText) override
    {
        bool ok = false;
        const QString text
            = QInputDialog::getText(nullptr, title, displayText(prompt), QLineEdit::Normal, defaultText, &ok);
        return ok ? text : QString();
    }
};

WidgetPromptHandler g_widgetHandler;
PromptHandler *g_handler = nullptr;

} // namespace

void setPromptHandler(PromptHandler *handler)
{
    g_handler = handler;
}

PromptHandler &promptHandler()
{
    return g_handler ? *g_handler : g_widgetHandler;
}

namespace {
QString g_appTitle;
} // namespace

void setAppTitle(const QString &title)
{
    g_appTitle = title;
}

QString appTitle()
{
    if (!g_appTitle.isEmpty())
        return g_appTitle;
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Kolm-DB") : name;
}

int msgBox(const QString &text, int style, const QString &title)
{
    MessageBoxRequest request;
    request.text = text;
    request.style = style;
    request.title = title.isEmpty() ? appTitle() : title;
    return promptHandler().messageBox(request);
}

namespace {

// A name typed into a file dialog opens its completer's list; the dialog
// closed by Enter can leave that list on the screen, over the window below,
// where it takes the user's next click. It goes with its dialog.
void hideCompleterLists(QDialog &dialog)
{
    const auto completers = dialog.findChildren<QCompleter *>();
    for (QCompleter *completer : completers) {
        QAbstractItemView *list = completer->popup();
        if (list && list->isVisible())
            list->hide();
    }
}

} // namespace

namespace {

// The work waits for a modal window's answer while one lives.
class ModalWork
{
public:
    ModalWork() { ++g_modalWork; }
    ~ModalWork() { --g_modalWork; }
    ModalWork(const ModalWork &) = delete;
    ModalWork &operator=(const ModalWork &) = delete;
};

} // namespace

int execDialog(QDialog &dialog)
{
    int result = 0;
    {
        const ModalWork waiting;
        result = promptHandler().execDialog(dialog);
    }
    hideCompleterLists(dialog);
    return result;
}

QString inputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    const ModalWork waiting;
    return promptHandler().inputBox(prompt, title.isEmpty() ? appTitle() : title, defaultText);
}

} // namespace platform
