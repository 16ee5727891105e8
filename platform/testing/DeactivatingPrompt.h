#pragma once

#include "FakePrompt.h"

#include <QTest>
#include <QWidget>

namespace platform {

// A prompt whose box takes the activation while it is up and leaves the
// window inactive when it goes, as under a window manager, which activates
// the window again only a moment later. With hideAfter the box's stand-in
// window goes away with the answer, as the box itself does.
class DeactivatingPrompt : public FakePrompt
{
public:
    explicit DeactivatingPrompt(bool hideAfter = false)
        : m_hideAfter(hideAfter)
    {
    }

    QWidget other;

    int messageBox(const MessageBoxRequest &request) override
    {
        other.show();
        other.activateWindow();
        if (!QTest::qWaitForWindowActive(&other))
            qWarning("the message's window did not become active");
        const int answer = FakePrompt::messageBox(request);
        if (m_hideAfter)
            other.hide();
        return answer;
    }

private:
    bool m_hideAfter;
};

} // namespace platform
