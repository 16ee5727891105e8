#include "BlockedWindowKeys.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <memory>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace platform {

namespace {

// X core state bits, as the server reports the modifiers with a key.
constexpr quint16 kShiftMask = 1 << 0;
constexpr quint16 kControlMask = 1 << 2;
constexpr quint16 kMod1Mask = 1 << 3; // Alt
constexpr quint16 kMod4Mask = 1 << 6; // Super

xcb_connection_t *x11Connection()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

class KeyCatcher : public QAbstractNativeEventFilter
{
public:
    explicit KeyCatcher(BlockedKeySink sink)
        : m_sink(sink)
    {
    }

    ~KeyCatcher() override
    {
        if (m_keymap)
            xkb_keymap_unref(m_keymap);
        if (m_context)
            xkb_context_unref(m_context);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        const int kind = event->response_type & 0x7f;
        if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE)
            return false;
        const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
        // Qt hands a key to the window it last gave the focus, else to the
        // window the server named.
        QWindow *target = QGuiApplication::focusWindow();
        if (!target)
            target = windowOf(key->event);
        // A key for no window of the program's (sent as a box left the
        // screen) is dropped by Qt as well.
        if (target && !isBlocked(target))
            return false;
        std::unique_ptr<QKeyEvent> translated = translate(*key, kind == XCB_KEY_PRESS);
        return translated && m_sink(target, *translated);
    }

private:
    static QWindow *windowOf(xcb_window_t id)
    {
        const QWindowList windows = QGuiApplication::allWindows();
        for (QWindow *window : windows) {
            if (window->handle() && window->winId() == id)
                return window;
        }
        return nullptr;
    }

    // Blocked as Qt blocks it: a modal window is up that is not this one,
    // and this one is no pop-up of the program's (a list opened over it).
    static bool isBlocked(const QWindow *window)
    {
        const QWindow *modal = QGuiApplication::modalWindow();
        if (!modal || modal == window || window->type() == Qt::Popup || window->type() == Qt::ToolTip)
            return false;
        for (const QWindow *parent = window->transientParent(); parent; parent = parent->transientParent()) {
            if (parent == modal)
                return false;
        }
        return true;
    }

    bool loadKeymap()
    {
        if (m_keymap)
            return true;
        xcb_connection_t *connection = x11Connection();
        if (!connection)
            return false;
        if (!m_context)
            m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (!m_context)
            return false;
        const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
        if (device < 0)
            return false;
        m_keymap = xkb_x11_keymap_new_from_device(m_context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
        return m_keymap != nullptr;
    }

    // The key as Qt would have delivered it, for the keys a box's
    // type-ahead judges: its text, its key code and its modifiers.
    std::unique_ptr<QKeyEvent> translate(const xcb_key_press_event_t &key, bool press)
    {
        if (!loadKeymap())
            return nullptr;
        xkb_state *state = xkb_state_new(m_keymap);
        if (!state)
            return nullptr;
        // The core state carries the modifiers in its low byte (in the order
        // of the keymap's real modifiers) and the group in bits 13 and 14.
        xkb_state_update_mask(state, key.state & 0xff, 0, 0, 0, 0, (key.state >> 13) & 0x3);
        const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, key.detail);
        char utf8[16] = {};
        xkb_state_key_get_utf8(state, key.detail, utf8, sizeof utf8);
        xkb_state_unref(state);

        Qt::KeyboardModifiers modifiers;
        if (key.state & kShiftMask)
            modifiers |= Qt::ShiftModifier;
        if (key.state & kControlMask)
            modifiers |= Qt::ControlModifier;
        if (key.state & kMod1Mask)
            modifiers |= Qt::AltModifier;
        if (key.state & kMod4Mask)
            modifiers |= Qt::MetaModifier;
        if (sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_9)
            modifiers |= Qt::KeypadModifier;

        const QString text = QString::fromUtf8(utf8);
        int code = Qt::Key_unknown;
        if (text.size() == 1 && text.at(0).unicode() >= 0x20 && text.at(0).unicode() < 0x7f)
            code = text.at(0).toUpper().unicode(); // Qt's codes of the printable ASCII keys
        else if (sym == XKB_KEY_Return || sym == XKB_KEY_KP_Enter)
            code = sym == XKB_KEY_Return ? Qt::Key_Return : Qt::Key_Enter;
        else if (sym == XKB_KEY_Escape)
            code = Qt::Key_Escape;
        else if (sym == XKB_KEY_Tab)
            code = Qt::Key_Tab;
        const QString eventText = code == Qt::Key_Return || code == Qt::Key_Enter ? QStringLiteral("\r")
            : code == Qt::Key_Escape                                              ? QStringLiteral("\x1b")
            : code == Qt::Key_Tab                                                 ? QStringLiteral("\t")
                                                                                  : text;
        return std::make_unique<QKeyEvent>(
            press ? QEvent::KeyPress : QEvent::KeyRelease, code, modifiers, key.detail, sym, key.state, eventText);
    }

    BlockedKeySink m_sink;
    xkb_context *m_context = nullptr;
    xkb_keymap *m_keymap = nullptr;
};

} // namespace

void giveKeyboardTo(QWindow *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window || !window->isVisible() || !window->handle())
        return;
    xcb_set_input_focus(
        connection, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window->winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
}

void catchKeysForBlockedWindows(BlockedKeySink sink)
{
    static KeyCatcher *catcher = nullptr;
    if (catcher || !qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // Lives as long as the application; the application keeps no ownership.
    catcher = new KeyCatcher(sink);
    qGuiApp->installNativeEventFilter(catcher);
}

} // namespace platform
