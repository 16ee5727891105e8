/*
 * Provides the COM-style entry points of the control library: registration, class objects and the
 * unload query. DllRegisterServer and DllUnregisterServer handle the type library keys first and
 * the class keys second, through a RegistryWriter that remembers failure. DllGetClassObject asks
 * the single CMolvexApp for one of its two factories, which build the control or its property page
 * through a stored function pointer. The same CMolvexApp holds the counts that DllCanUnloadNow
 * checks.
 */
#include "MolvexModule.h"

#include "CToothButtonPropPage.h"
#include "ToothButton.h"

#include "Registry.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

using platform::Registry;

namespace molvex {

namespace {

constexpr Registry::Hive kHive = Registry::HKEY_LOCAL_MACHINE;
// Used as a key name and as a stored value, so the type library, interface and control entries
// must agree on it.
const QString kTypeLibVersion = QStringLiteral("1.0");
// Locale of the type library (US English), as its registration key names it.
const QString kTypeLibLocale = QStringLiteral("409");
// LIBFLAG_FCONTROL: the type library describes controls.
const QString kTypeLibFlags = QStringLiteral("2");
// The standard marshaller of dispatch interfaces.
const QString kProxyStub = QStringLiteral("{00020420-0000-0000-C000-000000000046}");
// Activate when visible, set client site first, inside-out, cannot link
// inside, recompose on resize.
constexpr quint32 kMiscStatus = 0x20191;

QString typeLibHelpString()
{
    return QStringLiteral("Molvex ActiveX ｺﾝﾄﾛｰﾙ ﾓｼﾞｭｰﾙ");
}

QString controlTypeName()
{
    return QStringLiteral("Molvex Control");
}

QString key(const QString &path)
{
    return classesRootKey() + QLatin1Char('\\') + path;
}

// Collects the writes of one registration step; the step fails as a whole
// when any of them cannot be made.
class RegistryWriter
{
public:
    void value(const QString &path, const QString &name, const QString &text)
    {
        Registry::Value v;
        v.type = Registry::REG_SZ;
        v.text = text;
        // The && chain skips the remaining writes after the first failure. What was written before
        // it stays in the registry; nothing is rolled back.
        m_ok = m_ok && Registry::createKey(kHive, path) && Registry::setValue(kHive, path, name, v);
    }
    void defaultValue(const QString &path, const QString &text) { value(path, QString(), text); }
    void emptyKey(const QString &path) { m_ok = m_ok && Registry::createKey(kHive, path); }
    // Removing what is not there is no failure: unregistering twice is harmless.
    void remove(const QString &path)
    {
        if (Registry::keyExists(kHive, path))
            m_ok = m_ok && Registry::deleteKey(kHive, path);
    }
    bool ok() const { return m_ok; }

private:
    bool m_ok = true;
};

QString typeLibKey()
{
    return key(QStringLiteral("TypeLib\\") + registryGuid(LIBID_TOOTHBUTTONLib));
}

bool RegisterTypeLib()
{
    const QString module = moduleFileName();
    const QString version = typeLibKey() + QLatin1Char('\\') + kTypeLibVersion;
    RegistryWriter w;
    w.defaultValue(version, typeLibHelpString());
    w.defaultValue(version + QStringLiteral("\\FLAGS"), kTypeLibFlags);
    // The path stored for the type library is that of this module itself.
    w.defaultValue(
        version + QLatin1Char('\\') + kTypeLibLocale + QStringLiteral("\\win32"), QDir::toNativeSeparators(module));
    w.defaultValue(version + QStringLiteral("\\HELPDIR"), QDir::toNativeSeparators(QFileInfo(module).absolutePath()));
    const struct
    {
        QUuid id;
        const char *name;
    } interfaces[] = {{DIID__DToothButton, "_DToothButton"}, {DIID__DToothButtonEvents, "_DToothButtonEvents"}};
    for (const auto &item : interfaces) {
        const QString path = key(QStringLiteral("Interface\\") + registryGuid(item.id));
        w.defaultValue(path, QLatin1String(item.name));
        w.defaultValue(path + QStringLiteral("\\ProxyStubClsid"), kProxyStub);
        w.defaultValue(path + QStringLiteral("\\ProxyStubClsid32"), kProxyStub);
        w.defaultValue(path + QStringLiteral("\\TypeLib"), registryGuid(LIBID_TOOTHBUTTONLib));
        w.value(path + QStringLiteral("\\TypeLib"), QStringLiteral("Version"), kTypeLibVersion);
    }
    return w.ok();
}

bool UnRegisterTypeLib()
{
    RegistryWriter w;
    // The version key lies below the library's own key, so it is removed first.
    w.remove(typeLibKey() + QLatin1Char('\\') + kTypeLibVersion);
    // This library has only ever had version 1.0, so its identifier goes too.
    w.remove(typeLibKey());
    w.remove(key(QStringLiteral("Interface\\") + registryGuid(DIID__DToothButton)));
    w.remove(key(QStringLiteral("Interface\\") + registryGuid(DIID__DToothButtonEvents)));
    return w.ok();
}

// Both directions work on the same three top keys: the control's class, its ProgID and the
// property page's class. A new top key has to be added to both branches, or unregistering would
// leave it behind.
bool UpdateRegistryAll(bool registering)
{
    const QString module = QDir::toNativeSeparators(moduleFileName());
    const QString control = key(QStringLiteral("CLSID\\") + registryGuid(CLSID_ToothButton));
    const QString page = key(QStringLiteral("CLSID\\") + registryGuid(CLSID_CToothButtonPropPage));
    const QString progId = key(QLatin1String(kControlProgId));
    RegistryWriter w;
    if (!registering) {
        w.remove(control);
        w.remove(progId);
        w.remove(page);
        return w.ok();
    }

    w.defaultValue(control, controlTypeName());
    w.defaultValue(control + QStringLiteral("\\InprocServer32"), module);
    // Apartment makes COM keep calls to an object on the thread that created it, which suits
    // widgets, since Qt ties them to the GUI thread.
    w.value(
        control + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"), QStringLiteral("Apartment"));
    // The ProgID entry and the CLSID entry under the ProgID point at each other, so either name
    // leads to the other.
    w.defaultValue(control + QStringLiteral("\\ProgID"), QLatin1String(kControlProgId));
    // The key has no value; its presence alone marks the class as a control.
    w.emptyKey(control + QStringLiteral("\\Control"));
    // The number after the comma is the resource number of the toolbox picture, IDB_TOOLBOX in
    // CellBitmaps.h.
    w.defaultValue(control + QStringLiteral("\\ToolboxBitmap32"), module + QStringLiteral(", 1"));
    w.defaultValue(control + QStringLiteral("\\MiscStatus"), QStringLiteral("0"));
    // Subkey 1 is the content aspect; the 0 above it covers the others. The flags are stored as
    // decimal text, so 0x20191 becomes 131473.
    w.defaultValue(control + QStringLiteral("\\MiscStatus\\1"), QString::number(kMiscStatus));
    w.defaultValue(control + QStringLiteral("\\TypeLib"), registryGuid(LIBID_TOOTHBUTTONLib));
    w.defaultValue(control + QStringLiteral("\\Version"), kTypeLibVersion);
    w.defaultValue(progId, controlTypeName());
    w.defaultValue(progId + QStringLiteral("\\CLSID"), registryGuid(CLSID_ToothButton));

    w.defaultValue(page, CToothButtonPropPage::typeName());
    w.defaultValue(page + QStringLiteral("\\InprocServer32"), module);
    w.value(page + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"), QStringLiteral("Apartment"));
    return w.ok();
}

// With a parent, Qt deletes the widget along with it; without one the caller has to delete it.
QWidget *createControl(QWidget *parent)
{
    return new ToothButton(parent);
}

QWidget *createPropPage(QWidget *parent)
{
    return new CToothButtonPropPage(parent);
}

} // namespace

QString classesRootKey()
{
    // HKEY_CLASSES_ROOT is a merged view in Windows; under kHive this path is its machine-wide
    // part.
    return QStringLiteral("Software\\Classes");
}

QString registryGuid(const QUuid &id)
{
    // QUuid writes lower-case hex digits, so the text is raised to the upper-case form used in
    // registry keys, as in kProxyStub.
    return id.toString(QUuid::WithBraces).toUpper();
}

QString moduleFileName()
{
    // dladdr reports which loaded module contains an address. A static of this code yields the
    // library's own path even when another program has loaded it.
    static const char marker = 0;
    Dl_info info;
    if (dladdr(&marker, &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

MolvexClassFactory::MolvexClassFactory(const QUuid &classId, const QString &progId, Creator creator)
    : m_classId(classId)
    , m_progId(progId)
    , m_creator(creator)
{
}

QWidget *MolvexClassFactory::createInstance(QWidget *parent) const
{
    return m_creator(parent);
}

// The lock is counted in CMolvexApp, not per factory, so a lock taken through one factory can be
// undone through the other.
HRESULT MolvexClassFactory::lockServer(bool lock)
{
    CMolvexApp::instance().lock(lock);
    return S_OK;
}

quint32 MolvexClassFactory::addRef()
{
    return ++m_references;
}

quint32 MolvexClassFactory::release()
{
    // The class objects live as long as the library; release only counts.
    if (m_references > 0)
        --m_references;
    return m_references;
}

CMolvexApp::CMolvexApp()
    : m_control(CLSID_ToothButton, QLatin1String(kControlProgId), &createControl)
    , m_propPage(CLSID_CToothButtonPropPage, QLatin1String(kPropPageProgId), &createPropPage)
{
    InitInstance();
}

CMolvexApp &CMolvexApp::instance()
{
    // Built on the first call, which C++ guards against concurrent callers, so both factories
    // exist before one is handed out.
    static CMolvexApp app;
    return app;
}

// The result points at a member of this object, so callers must not delete it.
MolvexClassFactory *CMolvexApp::factory(const QUuid &classId)
{
    if (classId == m_control.classId())
        return &m_control;
    if (classId == m_propPage.classId())
        return &m_propPage;
    return nullptr;
}

bool CMolvexApp::canUnload() const
{
    return m_objects == 0 && m_locks <= 0 && m_control.references() == 0 && m_propPage.references() == 0;
}

void moduleObjectCreated()
{
    CMolvexApp::instance().objectCreated();
}

void moduleObjectDestroyed()
{
    CMolvexApp::instance().objectDestroyed();
}

} // namespace molvex

using namespace molvex;

// The code tells which step failed. If the type library step fails, the class keys are not
// touched.
HRESULT DllRegisterServer()
{
    if (!RegisterTypeLib())
        return SELFREG_E_TYPELIB;
    if (!UpdateRegistryAll(true))
        return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT DllUnregisterServer()
{
    if (!UnRegisterTypeLib())
        return SELFREG_E_TYPELIB;
    if (!UpdateRegistryAll(false))
        return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT DllGetClassObject(const QUuid &rclsid, const QUuid &riid, void **ppv)
{
    // After this check the result is cleared, so the later error returns leave a null pointer
    // behind. The class is checked before the interface.
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    MolvexClassFactory *factory = CMolvexApp::instance().factory(rclsid);
    if (!factory)
        return CLASS_E_CLASSNOTAVAILABLE;
    if (riid != IID_IClassFactory && riid != IID_IUnknown)
        return E_NOINTERFACE;
    // The reference belongs to the caller, who must release it, or canUnload keeps answering no.
    factory->addRef();
    *ppv = factory;
    return S_OK;
}

HRESULT DllCanUnloadNow()
{
    // S_FALSE is 1 and counts as success by sign, so callers have to compare with S_OK.
    return CMolvexApp::instance().canUnload() ? S_OK : S_FALSE;
}
