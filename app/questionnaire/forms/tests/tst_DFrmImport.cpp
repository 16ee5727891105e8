#include <QTest>
class tst_DFrmImport : public QObject { Q_OBJECT private slots: void nothing() {} };
QTEST_MAIN(tst_DFrmImport)
#include "tst_DFrmImport.moc"
