#pragma once

#include "FakePrompt.h"

#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

namespace platform {

// A prompt whose boxes meet the keys typed ahead as the real box does: the
// keys already on their way when a box comes up, and those the test types
// while it is up, go through the same TypeAheadKeys. The boxes are answered
// as FakePrompt answers them.
class TypingPrompt : public FakePrompt
{
public:
    // The characters typed while the box of that title is up, and the window
    // the window system hands them to.
    QHash<QString, QString> typedWhileUp;
    QPointer<QWindow> typedInto;

    // A key typed as the window system delivers it: to a window, posted.
    static void postKeys(QWindow *window, const QString &text)
    {
        for (const QChar c : text) {
            const int key = c == u' ' ? int(Qt::Key_Space) : int(c.unicode());
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c)));
        }
    }

    int messageBox(const MessageBoxRequest &request) override
    {
        TypeAheadKeys keys;
        keys.boxShown(nullptr);
        if (typedInto)
            postKeys(typedInto, typedWhileUp.value(request.title));
        QCoreApplication::processEvents();
        return FakePrompt::messageBox(request);
    }
};

} // namespace platform
