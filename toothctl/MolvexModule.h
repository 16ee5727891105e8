#pragma once

#include "Dispatch.h"

#include <QString>
#include <QUuid>

class QWidget;

namespace molvex {

// Identifiers under which the library and its classes are known to hosts.
inline constexpr QUuid LIBID_TOOTHBUTTONLib {
    0x45331F38, 0x2B95, 0x4925, 0x9C, 0x39, 0x8F, 0xA0, 0x8D, 0xB3, 0x4F, 0xA3};
inline constexpr QUuid DIID__DToothButton {0x45331F39, 0x2B95, 0x4925, 0x9C, 0x39, 0x8F, 0xA0, 0x8D, 0xB3, 0x4F, 0xA3};
inline constexpr QUuid DIID__DToothButtonEvents {
    0x45331F3A, 0x2B95, 0x4925, 0x9C, 0x39, 0x8F, 0xA0, 0x8D, 0xB3, 0x4F, 0xA3};
inline constexpr QUuid CLSID_ToothButton {0x45331F3B, 0x2B95, 0x4925, 0x9C, 0x39, 0x8F, 0xA0, 0x8D, 0xB3, 0x4F, 0xA3};
inline constexpr QUuid CLSID_CToothButtonPropPage {
    0x6B556067, 0x5DCA, 0x11D2, 0x88, 0x8C, 0xDB, 0xE1, 0x04, 0x76, 0xB3, 0x41};
// The interfaces a class object is asked for.
inline constexpr QUuid IID_IUnknown {0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
inline constexpr QUuid IID_IClassFactory {0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

inline constexpr char kControlProgId[] = "TOOTHBUTTON.ToothButtonCtrl.1";
inline constexpr char kPropPageProgId[] = "TOOTHBUTTON.ToothButtonPropPage.1";

// What the library says of itself, as a file version would.
inline constexpr char kFileDescription[] = "Molvex ActiveX Control Module";
inline constexpr char kFileVersion[] = "2.6.0.6";
inline constexpr char kOriginalFileName[] = "Molvex.OCX";
// The library registers itself (DllRegisterServer), so installers may call it.
inline constexpr bool kOleSelfRegister = true;

// The registry has no classes root here. Class, ProgID, interface and type
// library entries go where Windows keeps the machine-wide part of
// HKEY_CLASSES_ROOT: HKEY_LOCAL_MACHINE\Software\Classes of the program's
// registry store. A host looks a class up under this key.
QString classesRootKey();

// An identifier as the registry spells it: "{45331F3B-2B95-...}".
QString registryGuid(const QUuid &id);

// The library's file, as InprocServer32 names it.
QString moduleFileName();

// A class object: makes the objects of one class. Handed out by
// DllGetClassObject with one reference the caller gives back with release().
class MolvexClassFactory
{
public:
    using Creator = QWidget *(*)(QWidget *parent);

    MolvexClassFactory(const QUuid &classId, const QString &progId, Creator creator);

    QUuid classId() const { return m_classId; }
    QString progId() const { return m_progId; }
    // A new object of the class (a ToothButton or its property page).
    QWidget *createInstance(QWidget *parent = nullptr) const;
    // Keeps the library loaded while locked, as a host does between creations.
    HRESULT lockServer(bool lock);
    quint32 addRef();
    quint32 release();
    quint32 references() const { return m_references; }

private:
    QUuid m_classId;
    QString m_progId;
    Creator m_creator;
    quint32 m_references = 0;
};

// The library's module object: owns the two class objects and counts what
// keeps the library in use.
class CMolvexApp
{
public:
    static CMolvexApp &instance();

    // Nothing to do beyond what construction does.
    bool InitInstance() { return true; }
    int ExitInstance() { return 0; }

    MolvexClassFactory *factory(const QUuid &classId);
    bool canUnload() const;

    void objectCreated() { ++m_objects; }
    void objectDestroyed() { --m_objects; }
    void lock(bool on) { m_locks += on ? 1 : -1; }

private:
    CMolvexApp();

    MolvexClassFactory m_control;
    MolvexClassFactory m_propPage;
    int m_objects = 0;
    int m_locks = 0;
};

void moduleObjectCreated();
void moduleObjectDestroyed();

} // namespace molvex

// The library's exported entry points, resolved by name by a host or installer.
// DllGetClassObject puts a MolvexClassFactory* into *ppv.
extern "C" {
Q_DECL_EXPORT molvex::HRESULT DllRegisterServer();
Q_DECL_EXPORT molvex::HRESULT DllUnregisterServer();
Q_DECL_EXPORT molvex::HRESULT DllGetClassObject(const QUuid &rclsid, const QUuid &riid, void **ppv);
Q_DECL_EXPORT molvex::HRESULT DllCanUnloadNow();
}
