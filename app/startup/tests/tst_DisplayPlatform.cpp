// The display the suite's programs start on. This test runs on a virtual X
// display with the environment of a Wayland desktop (WAYLAND_DISPLAY and
// XDG_SESSION_TYPE set, QT_QPA_PLATFORM unset), as the user's session gives it.

#include "Application.h"
#include "TestProgramFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The X display the test runs on, asked which windows it shows.
class XDisplay
{
public:
    XDisplay()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const QByteArray name("_NET_WM_PID");
        Reply<xcb_intern_atom_reply_t> atom(
            xcb_intern_atom_reply(
                m_connection, xcb_intern_atom(m_connection, 0, name.size(), name.constData()), nullptr),
            &std::free);
        if (atom)
            m_pidAtom = atom->atom;
    }
    ~XDisplay() { xcb_disconnect(m_connection); }

    bool ready() const { return !xcb_connection_has_error(m_connection) && m_pidAtom != XCB_ATOM_NONE; }

    // Whether a window the process made is shown on the display (Qt marks its
    // windows with the process's id).
    bool showsWindowOf(qint64 pid) const
    {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr), &std::free);
        if (!tree)
            return false;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            Reply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(
                    m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr),
                &std::free);
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            Reply<xcb_get_property_reply_t> property(
                xcb_get_property_reply(m_connection,
                    xcb_get_property(m_connection, 0, children[i], m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr),
                &std::free);
            if (property && property->format == 32 && xcb_get_property_value_length(property.get()) == 4
                && *static_cast<const quint32 *>(xcb_get_property_value(property.get())) == quint32(pid))
                return true;
        }
        return false;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
};

} // namespace

class tst_DisplayPlatform : public QObject
{
    Q_OBJECT
private slots:
    // This test's own application object is the programs' one: it came up on
    // X11, and what it started later finds QT_QPA_PLATFORM as the user left it.
    void applicationObjectChoosesX11()
    {
        QVERIFY(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
    }

    // The main program started on a Wayland desktop comes up on the X display
    // (XWayland there) unless the user named a platform: then the user's choice
    // holds, also where it cannot start.
    void mainProgramStartsOn_data()
    {
        QTest::addColumn<bool>("userChose");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("onX11");

        QTest::newRow("nothing chosen") << false << QString() << true;
        QTest::newRow("an empty choice") << true << QString() << true;
        QTest::newRow("the user's xcb") << true << QStringLiteral("xcb") << true;
        QTest::newRow("the user's wayland") << true << QStringLiteral("wayland") << false;
    }
    void mainProgramStartsOn()
    {
        QFETCH(bool, userChose);
        QFETCH(QString, platform);
        QFETCH(bool, onX11);
        XDisplay display;
        QVERIFY(display.ready());

        platform::TestProgramFolder folder;
        QVERIFY(QFile::copy(QStringLiteral(KOLM_TEMPLATE_PATH), folder.file(QStringLiteral("Kolm-DB_ORG.MDB"))));
        QVERIFY(QFile::setPermissions(
            folder.file(QStringLiteral("Kolm-DB_ORG.MDB")), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QString runtime = folder.file(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(
            QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (userChose)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.file(QStringLiteral("home/.config")));

        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(folder.path());
        program.start(QStringLiteral(KOLM_MAIN_PROGRAM), {});
        QVERIFY2(program.waitForStarted(30000), qPrintable(program.errorString()));
        const qint64 pid = program.processId();

        // Until its sign-in shows on the display or the program has ended.
        bool shown = false;
        QElapsedTimer waited;
        waited.start();
        while (
            !(shown = display.showsWindowOf(pid)) && program.state() == QProcess::Running && waited.elapsed() < 120000)
            program.waitForFinished(50);
        if (program.state() == QProcess::Running) {
            program.kill();
            program.waitForFinished(30000);
        }
        const QString errors = QString::fromLocal8Bit(program.readAllStandardError());

        QVERIFY2(shown == onX11, qPrintable(errors));
        if (onX11) {
            // No try at Wayland first.
            QVERIFY2(!errors.contains(QStringLiteral("wayland"), Qt::CaseInsensitive), qPrintable(errors));
        } else {
            QVERIFY(program.exitStatus() == QProcess::CrashExit || program.exitCode() != 0);
            QVERIFY2(errors.contains(QStringLiteral("\"wayland\"")), qPrintable(errors));
        }
    }
};

int main(int argc, char *argv[])
{
    platform::Application app(argc, argv);
    tst_DisplayPlatform test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DisplayPlatform.moc"
