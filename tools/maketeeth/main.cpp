// maketeeth <folder>: writes the chart's tooth pictures as GIF files into the
// folder (the program folder's BMP). A build tool only.
#include "ToothPictures.h"

#include <QTextStream>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        QTextStream(stderr) << "usage: maketeeth <folder>\n";
        return 2;
    }
    const QStringList failed = toothpictures::writeAll(QString::fromLocal8Bit(argv[1]));
    for (const QString &name : failed)
        QTextStream(stderr) << "maketeeth: could not write " << name << "\n";
    return failed.isEmpty() ? 0 : 1;
}
