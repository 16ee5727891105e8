/*
 * Checks the module's exported entry points as a host would call them: registration, class
 * objects, and whether the module may unload. The registration tests call DllRegisterServer or
 * DllUnregisterServer and then read the store back under the HKLM classes branch. The class object
 * tests receive a factory through a void pointer, make widgets from it, and follow how references
 * and live objects change the answer of DllCanUnloadNow. The GUID texts are written out as
 * literals, so the expected registry keys do not come from the module's own constants.
 */
#include "CToothButtonPropPage.h"
#include "MolvexModule.h"
#include "ToothButton.h"

#include "Registry.h"
#include "TestProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <memory>

using namespace molvex;
using platform::Registry;

namespace {

constexpr Registry::Hive HKLM = Registry::HKEY_LOCAL_MACHINE;

QString classesKey(const QString &path)
{
    // Keys in the tests are given relative to the classes branch: "TypeLib\\..." becomes
    // "Software\\Classes\\TypeLib\\...".
    return QStringLiteral("Software\\Classes\\") + path;
}

// These texts are used as key names and as stored values, so braces and upper case must match what
// registryGuid() returns; identifiers() ties the two together.
const QString kLib = QStringLiteral("{45331F38-2B95-4925-9C39-8FA08DB34FA3}");
const QString kDispatch = QStringLiteral("{45331F39-2B95-4925-9C39-8FA08DB34FA3}");
const QString kEvents = QStringLiteral("{45331F3A-2B95-4925-9C39-8FA08DB34FA3}");
const QString kControl = QStringLiteral("{45331F3B-2B95-4925-9C39-8FA08DB34FA3}");
const QString kPage = QStringLiteral("{6B556067-5DCA-11D2-888C-DBE10476B341}");

} // namespace

class tst_MolvexModule : public QObject
{
    Q_OBJECT

private slots:
    void identifiers()
    {
        QCOMPARE(registryGuid(LIBID_TOOTHBUTTONLib), kLib);
        QCOMPARE(registryGuid(DIID__DToothButton), kDispatch);
        QCOMPARE(registryGuid(DIID__DToothButtonEvents), kEvents);
        QCOMPARE(registryGuid(CLSID_ToothButton), kControl);
        QCOMPARE(registryGuid(CLSID_CToothButtonPropPage), kPage);
    }

    // One registration, checked entry by entry (each write of the store is synced).
    void registrationWrites()
    {
        platform::TestProgramFolder folder;
        QCOMPARE(DllRegisterServer(), S_OK);
        const QFileInfo module(moduleFileName());
        QVERIFY(module.exists());
        QCOMPARE(module.fileName(), QStringLiteral("libMolvex.so"));
        const QString file = QDir::toNativeSeparators(module.absoluteFilePath());
        const QString dir = QDir::toNativeSeparators(module.absolutePath());

        const QString typeLib = QStringLiteral("TypeLib\\") + kLib + QStringLiteral("\\1.0");
        const QString control = QStringLiteral("CLSID\\") + kControl;
        const QString dispatch = QStringLiteral("Interface\\") + kDispatch;
        const QString events = QStringLiteral("Interface\\") + kEvents;
        const QString page = QStringLiteral("CLSID\\") + kPage;
        const QString progId = QStringLiteral("TOOTHBUTTON.ToothButtonCtrl.1");
        // Each entry is a key, a value name and the expected text; an empty name asks for the
        // key's unnamed value. The numeric-looking entries such as "2" and "131473" are expected
        // as text too.
        const struct
        {
            QString key;
            QString name;
            QString text;
        } entries[] = {
            {typeLib, {}, QStringLiteral("Molvex ActiveX ｺﾝﾄﾛｰﾙ ﾓｼﾞｭｰﾙ")},
            {typeLib + QStringLiteral("\\FLAGS"), {}, QStringLiteral("2")},
            {typeLib + QStringLiteral("\\409\\win32"), {}, file},
            {typeLib + QStringLiteral("\\HELPDIR"), {}, dir},
            {dispatch, {}, QStringLiteral("_DToothButton")},
            {dispatch + QStringLiteral("\\TypeLib"), {}, kLib},
            {dispatch + QStringLiteral("\\TypeLib"), QStringLiteral("Version"), QStringLiteral("1.0")},
            {events, {}, QStringLiteral("_DToothButtonEvents")},
            {events + QStringLiteral("\\TypeLib"), QStringLiteral("Version"), QStringLiteral("1.0")},
            {control, {}, QStringLiteral("Molvex Control")},
            {control + QStringLiteral("\\InprocServer32"), {}, file},
            {control + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"),
                QStringLiteral("Apartment")},
            {control + QStringLiteral("\\ProgID"), {}, progId},
            {control + QStringLiteral("\\ToolboxBitmap32"), {}, file + QStringLiteral(", 1")},
            {control + QStringLiteral("\\MiscStatus"), {}, QStringLiteral("0")},
            {control + QStringLiteral("\\MiscStatus\\1"), {}, QStringLiteral("131473")},
            {control + QStringLiteral("\\TypeLib"), {}, kLib},
            {control + QStringLiteral("\\Version"), {}, QStringLiteral("1.0")},
            {progId, {}, QStringLiteral("Molvex Control")},
            {progId + QStringLiteral("\\CLSID"), {}, kControl},
            {page, {}, QStringLiteral("Molvex Property Page")},
            {page + QStringLiteral("\\InprocServer32"), {}, file},
        };
        for (const auto &entry : entries) {
            const auto value = Registry::queryValue(HKLM, classesKey(entry.key), entry.name);
            // QVERIFY2 leaves the test function when it fails, so the two dereferences below are
            // reached only with a value present.
            QVERIFY2(value.has_value(), qPrintable(entry.key + QLatin1Char(' ') + entry.name));
            QCOMPARE(value->type, Registry::REG_SZ);
            QCOMPARE(value->text, entry.text);
        }
        // Only the presence of this subkey is checked, as no value is expected in it.
        QVERIFY(Registry::keyExists(HKLM, classesKey(control + QStringLiteral("\\Control"))));
    }

    void unregistrationRemovesOnlyItsOwn()
    {
        platform::TestProgramFolder folder;
        // The foreign class sits beside the module's own keys under CLSID, so an unregistration
        // that dropped the whole parent key would be caught.
        const QString foreign = classesKey(QStringLiteral("CLSID\\{00000000-1111-2222-3333-444444444444}"));
        QVERIFY(Registry::createKey(HKLM, foreign));
        QCOMPARE(DllRegisterServer(), S_OK);
        QCOMPARE(DllUnregisterServer(), S_OK);

        // Checking the top key of each branch is enough, because a subkey cannot exist without its
        // parent.
        for (const QString &key : {QStringLiteral("TypeLib\\") + kLib, QStringLiteral("Interface\\") + kDispatch,
                 QStringLiteral("Interface\\") + kEvents, QStringLiteral("CLSID\\") + kControl,
                 QStringLiteral("CLSID\\") + kPage, QStringLiteral("TOOTHBUTTON.ToothButtonCtrl.1")})
            QVERIFY2(!Registry::keyExists(HKLM, classesKey(key)), qPrintable(key));
        QVERIFY(Registry::keyExists(HKLM, foreign));
        // Unregistering what is not registered is harmless.
        QCOMPARE(DllUnregisterServer(), S_OK);
    }

    void unwritableStoreFailsAtTheTypeLibrary()
    {
        platform::TestProgramFolder folder;
        // No file can be created below /proc, so the first write to the store fails. The expected
        // code shows that registration reports the type library step rather than a later one.
        Registry::setHiveFile(HKLM, QStringLiteral("/proc/no-such-place/registry-machine.json"));
        QCOMPARE(DllRegisterServer(), SELFREG_E_TYPELIB);
        // The hive is pointed away from the unwritable path before the look-up, so the check below
        // does not query the store that just failed.
        Registry::setHiveFile(HKLM, QString());
        QVERIFY(!Registry::keyExists(HKLM, classesKey(QStringLiteral("CLSID\\") + kControl)));
    }

    void classObjects_data()
    {
        QTest::addColumn<QUuid>("clsid");
        QTest::addColumn<QUuid>("iid");
        QTest::addColumn<qint32>("hr");
        QTest::newRow("control factory") << CLSID_ToothButton << IID_IClassFactory << S_OK;
        QTest::newRow("control as unknown") << CLSID_ToothButton << IID_IUnknown << S_OK;
        QTest::newRow("page factory") << CLSID_CToothButtonPropPage << IID_IClassFactory << S_OK;
        // A freshly generated id cannot match a registered class, whereas the next row uses a
        // known class with an interface that its factory does not offer. The two failures have
        // different codes.
        QTest::newRow("unknown class") << QUuid::createUuid() << IID_IClassFactory << CLASS_E_CLASSNOTAVAILABLE;
        QTest::newRow("not a class object interface") << CLSID_ToothButton << DIID__DToothButton << E_NOINTERFACE;
    }

    void classObjects()
    {
        QFETCH(QUuid, clsid);
        QFETCH(QUuid, iid);
        QFETCH(qint32, hr);
        // The pointer starts out non-null on purpose: in the failing rows it can only be null
        // afterwards if DllGetClassObject cleared it.
        void *object = reinterpret_cast<void *>(1);
        QCOMPARE(DllGetClassObject(clsid, iid, &object), hr);
        if (hr != S_OK) {
            QVERIFY(!object);
            return;
        }
        // The cast from void is valid only if the module stored exactly a MolvexClassFactory
        // pointer, also when IUnknown was asked for.
        auto *factory = static_cast<MolvexClassFactory *>(object);
        QCOMPARE(factory->classId(), clsid);
        // A count of zero after one release shows that the call handed out exactly one reference.
        QCOMPARE(factory->release(), 0u);
    }

    void noPlaceForTheObject()
    {
        QCOMPARE(DllGetClassObject(CLSID_ToothButton, IID_IClassFactory, nullptr), E_POINTER);
    }

    void factoriesMakeTheirObjects()
    {
        // This needs a clean start: an object or factory reference left over from an earlier test
        // function would make the module answer S_FALSE here.
        QCOMPARE(DllCanUnloadNow(), S_OK);
        void *object = nullptr;
        QCOMPARE(DllGetClassObject(CLSID_ToothButton, IID_IClassFactory, &object), S_OK);
        auto *factory = static_cast<MolvexClassFactory *>(object);
        QCOMPARE(factory->progId(), QStringLiteral("TOOTHBUTTON.ToothButtonCtrl.1"));
        QCOMPARE(DllCanUnloadNow(), S_FALSE);

        std::unique_ptr<QWidget> cell(factory->createInstance());
        QVERIFY(qobject_cast<ToothButton *>(cell.get()));
        QCOMPARE(factory->release(), 0u);
        // The factory reference is gone, so the living cell alone must keep the module loaded
        // until reset() deletes it.
        QCOMPARE(DllCanUnloadNow(), S_FALSE);
        cell.reset();
        QCOMPARE(DllCanUnloadNow(), S_OK);

        QCOMPARE(factory->lockServer(true), S_OK);
        QCOMPARE(DllCanUnloadNow(), S_FALSE);
        QCOMPARE(factory->lockServer(false), S_OK);
        QCOMPARE(DllCanUnloadNow(), S_OK);

        QCOMPARE(DllGetClassObject(CLSID_CToothButtonPropPage, IID_IClassFactory, &object), S_OK);
        auto *pageFactory = static_cast<MolvexClassFactory *>(object);
        QCOMPARE(pageFactory->progId(), QStringLiteral("TOOTHBUTTON.ToothButtonPropPage.1"));
        std::unique_ptr<QWidget> page(pageFactory->createInstance());
        QVERIFY(qobject_cast<CToothButtonPropPage *>(page.get()));
        QCOMPARE(page->windowTitle(), QStringLiteral("General"));
        // Only the proportion is checked, so the page's exact size may change as long as it stays
        // wider than high.
        QVERIFY(page->width() > page->height());
        pageFactory->release();
        page.reset();
        QCOMPARE(DllCanUnloadNow(), S_OK);
    }
};

// The test creates widgets, so the generated main must set up a widget application. The moc
// include below is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_MolvexModule)
#include "tst_MolvexModule.moc"
