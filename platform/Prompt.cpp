#include "Prompt.h"

#include "UserInput.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCompleter>
#include <QCoreApplication>
#include <QDialog>
#include <QCloseEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QWindow>

namespace platform {

// ---- Keys typed ahead of a box ----------------------------------------------------

namespace {

// The window the keys of the last box went on to: a box that comes up while
// no window has the focus yet (the one before it has just gone, and the
// window below is not active again) passes its keys there.
QPointer<QWindow> g_lastBelow;

bool isMessageWindow(const QWindow *window)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window && qobject_cast<QMessageBox *>(widget))
            return true;
    }
    return false;
}

// The widget a window hands its keys to.
QWidget *focusInWindow(const QObject *window)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window)
            return widget->focusWidget();
    }
    return nullptr;
}

bool takesText(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget);
}

} // namespace

TypeAheadKeys::TypeAheadKeys(const MessageBoxRequest &request)
    : m_notice(request.buttons() == vbOKOnly && request.icon() == vbInformation)
{
    QWindow *focus = QGuiApplication::focusWindow();
    if (focus && !isMessageWindow(focus))
        m_below = focus;
    else if (g_lastBelow && g_lastBelow->isVisible())
        m_below = g_lastBelow;
    if (m_below)
        g_lastBelow = m_below;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

TypeAheadKeys::~TypeAheadKeys()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    // Posted in their order, after what already waits: the window below
    // takes them once the work that showed the box is over. Keys typed for
    // one place never land in a text box that the box's answer sent the
    // focus to (the date after "検査日入力に戻る"): they would overwrite what
    // the user had typed there, so they are dropped instead.
    for (Held &held : m_held) {
        QObject *target = m_below ? static_cast<QObject *>(m_below.data()) : nullptr;
        if (!target && held.receiver && held.receiver->isWindowType()
            && !isMessageWindow(static_cast<QWindow *>(held.receiver.data())))
            target = held.receiver;
        if (!target)
            continue;
        const QPointer<QObject> to = target;
        const QPointer<QWidget> typedFor = held.typedFor;
        const std::shared_ptr<QEvent> event(held.event.release());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [to, typedFor, event] {
                if (!to)
                    return;
                QWidget *now = focusInWindow(to);
                if (now && now != typedFor && takesText(now))
                    return;
                QCoreApplication::sendEvent(to, event.get());
            },
            Qt::QueuedConnection);
    }
}

bool TypeAheadKeys::isValueKey(const QKeyEvent &key)
{
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    return text.size() == 1 && QStringLiteral("0123456789+-./* ").contains(text.at(0));
}

void TypeAheadKeys::boxShown(QWidget *box, std::function<void()> close)
{
    m_box = box;
    m_shown = true;
    m_close = std::move(close);
}

bool TypeAheadKeys::isBoxWindow(const QWindow *window) const
{
    if (m_box && m_box->windowHandle() == window)
        return true;
    // A box or dialog that comes up over this one (a message from a timer)
    // takes its own input, and so do the list and menu pop-ups.
    return window->modality() != Qt::NonModal || window->type() == Qt::Popup || window->type() == Qt::ToolTip;
}

bool TypeAheadKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_shown)
        return false;
    const UserInputKind kind = userInputKind(watched, event);
    // The window system's close request (title bar, Alt+F4).
    if (kind == UserInputKind::Drop && event->type() == QEvent::Close) {
        const auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && widget->windowHandle() && !isBoxWindow(widget->windowHandle())) {
            event->ignore();
            return true;
        }
        return false;
    }
    if (!watched->isWindowType())
        return false;
    const auto *window = static_cast<QWindow *>(watched);
    const bool own = isBoxWindow(window);
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
        // The other windows wait for the box: what would act on them is dropped.
        return !own && kind != UserInputKind::Pass && kind != UserInputKind::Key;
    }
    // Keys for the other windows (typed before the box came up, or after the
    // user turned to them) are theirs; once a key has closed a notice, so is
    // every key after it; a value key is never the box's.
    const bool valueKey = isValueKey(*static_cast<QKeyEvent *>(event));
    if (own && !m_closedByKey && !valueKey)
        return false;
    hold(watched, event);
    if (m_notice && valueKey && type == QEvent::KeyPress && !m_closedByKey) {
        m_closedByKey = true;
        if (m_close)
            m_close();
    }
    return true;
}

void TypeAheadKeys::hold(QObject *receiver, QEvent *event)
{
    QObject *window = m_below ? static_cast<QObject *>(m_below.data()) : receiver;
    m_held.push_back({receiver, std::unique_ptr<QEvent>(event->clone()), focusInWindow(window)});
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
        // Modal to no window of the program's: the window system's input for
        // them (the keys typed on as the box comes up, above all) reaches the
        // program, and the box's TypeAheadKeys judges it instead of Qt
        // dropping it; their clicks and closes it drops.
        setWindowModality(Qt::WindowModal);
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

    void closeEvent(QCloseEvent *event) override
    {
        if (m_answerOnly && !clickedButton()) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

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
        TypeAheadKeys keys(request);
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
        // Closed, when a key closes it, after the keys already there.
        QPushButton *first = buttons.first();
        keys.boxShown(&box, [first] { QMetaObject::invokeMethod(first, &QAbstractButton::click, Qt::QueuedConnection); });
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

int execDialog(QDialog &dialog)
{
    const int result = promptHandler().execDialog(dialog);
    hideCompleterLists(dialog);
    return result;
}

QString inputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    return promptHandler().inputBox(prompt, title.isEmpty() ? appTitle() : title, defaultText);
}

} // namespace platform
