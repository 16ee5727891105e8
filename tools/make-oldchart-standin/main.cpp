// Writes a stand-in for the older chart program's database: patients 1 to n
// (3 unless given), each with the given number of examinations (2 unless
// given), plus patient 31, whom the import leaves out. Each examination is
// six rows in the member database's own encodings: depths with bleeding and
// suppuration, mobility, furcation and plaque (OldChartStandIn.h).

#include "OldChartStandIn.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    bool ok = args.size() >= 2 && args.size() <= 4;
    OldChartStandInOptions options;
    if (ok && args.size() >= 3)
        options.patients = args.at(2).toInt(&ok);
    if (ok && args.size() >= 4)
        options.examinations = args.at(3).toInt(&ok);
    if (!ok || options.patients < 0 || options.examinations < 0) {
        err << "usage: make-oldchart-standin <new file> [patients] [examinations each]\n";
        return 2;
    }
    options.otherPatients = {31};
    try {
        makeOldChartStandIn(args.at(1), options);
    } catch (const std::exception &error) {
        err << "make-oldchart-standin: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
