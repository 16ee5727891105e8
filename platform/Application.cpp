#include "Application.h"

#include <QByteArray>

namespace platform {

namespace {

const char *const kPlatformVariable = "QT_QPA_PLATFORM";

} // namespace

X11DisplayChoice::X11DisplayChoice()
{
    // An empty value counts as unset, as it does for Qt.
    if (qEnvironmentVariableIsEmpty(kPlatformVariable)) {
        m_wasEmpty = qEnvironmentVariableIsSet(kPlatformVariable);
        qputenv(kPlatformVariable, QByteArrayLiteral("xcb"));
        m_chosen = true;
    }
}

void X11DisplayChoice::release()
{
    if (m_chosen && m_wasEmpty)
        qputenv(kPlatformVariable, QByteArray());
    else if (m_chosen)
        qunsetenv(kPlatformVariable);
    m_chosen = false;
}

Application::Application(int &argc, char **argv)
    : X11DisplayChoice()
    , QApplication(argc, argv)
{
    // Qt has read its platform by now.
    release();
}

} // namespace platform
