#pragma once

#include <QApplication>

namespace platform {

// Holds QT_QPA_PLATFORM at "xcb" while the application object starts, when the
// user has not named a platform, and takes it away again afterwards.
class X11DisplayChoice
{
protected:
    X11DisplayChoice();
    void release();

private:
    bool m_chosen = false;
    bool m_wasEmpty = false;
};

// The application object of every windowed program of the suite. The program
// runs on the X11 display (through XWayland on a Wayland desktop) unless the
// user has named another platform with QT_QPA_PLATFORM: a message box relies on
// the window manager keeping it above the window it belongs to and on the
// display's own key events (the keys typed as a box comes or goes), which only
// X11 hands a program; where Qt's Wayland plugin is installed, Qt would
// otherwise pick Wayland by itself. The programs it starts (helpers, the
// desktop's opener) find the environment as the user left it.
class Application : private X11DisplayChoice, public QApplication
{
public:
    Application(int &argc, char **argv);
};

} // namespace platform
