#include "DFrmChartDR.h"

#include "ChartPictureError.h"
#include "ChartStrip.h"
#include "ProgramFolder.h"
#include "State.h"

#include <QFile>
#include <QImageReader>
#include <qplatformdefs.h>

namespace {


// A holder without a picture shows its white background.
const QImage &whiteHolder()
{
    static const QImage white = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }();
    return white;
}

const QImage &shown(const QImage &holder)
{
    return holder.isNull() ? whiteHolder() : holder;
}


QString bmpFile(const QString &name)
{
    return platform::appFile(QStringLiteral("\\BMP\\") + name);
}

// The crowns of tooth t in the crown bands of its jaw's two strips.
void paintCrowns(const std::array<platform::Canvas *, 4> &strip, int t, const QImage &headF, const QImage &headB)
{
    const bool mirrored = (t % 16) >= 8;
    const int c = t % 16;
    if (t < 16) {
        PaintStripColumn(*strip[0], shown(headF), c, 130, 200, mirrored, false);
        PaintStripColumn(*strip[1], shown(headB), c, -70, 0, mirrored, true);
    } else {
        PaintStripColumn(*strip[2], shown(headB), c, 130, 200, mirrored, true);
        PaintStripColumn(*strip[3], shown(headF), c, -70, 0, mirrored, false);
    }
}

} // namespace

QImage DFrmChartDR::loadPicture(const QString &path)
{
    // One stat per picture: a file replaced since it was read is read again.
    QT_STATBUF info;
    if (QT_STAT(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        m_pictures.remove(path);
        return QImage();
    }
    const qint64 modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    const auto cached = m_pictures.constFind(path);
    if (cached != m_pictures.constEnd() && cached->modified == modified && cached->size == qint64(info.st_size))
        return cached->image;
    // The content decides the format, whatever the name says.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_RGB32);
    m_pictures.insert(path, {modified, qint64(info.st_size), image});
    return image;
}

void DFrmChartDR::DrawToothImages(qint16 half)
{
    if (half < 0 || half > 1)
        return;
    // The earlier stage decides the first half, the later one the second.
    const TStageData *stage = DecidingStage(tStage, half);

    std::array<platform::Canvas *, 4> strip {};
    for (int k = 0; k < 4; ++k) {
        strip[k] = &PicPocket[half * 4 + k]->canvas();
        // The columns cover the strip, but their stretched edges blend with
        // what lay below; start from white so nothing of a previous case shows.
        strip[k]->cls();
    }
    if (!stage) {
        for (int k = 0; k < 4; ++k)
            PicPocket[half * 4 + k]->update();
        return;
    }

    const ToothStatusWords nBui = stage->nBui;
    for (int t = 0; t < ExamToothCount; ++t) {
        QString headF = bmpFile(gToothImageBH[t]);
        QString rootF = bmpFile(gToothImageBR[t]);
        QString headB = bmpFile(gToothImageLH[t]);
        QString rootB = bmpFile(gToothImageLR[t]);
        const quint16 word = quint16(nBui[t]);
        const bool implant = word & ToothImplant;
        if (implant) {
            rootF = bmpFile(QStringLiteral("imp.gif"));
            rootB = rootF;
        } else if (word & ToothPontic) {
            rootF.clear();
            rootB.clear();
        } else if (word & ToothMissing) {
            headF.clear();
            rootF.clear();
            headB.clear();
            rootB.clear();
        }
        // A name that is empty, or a file that is missing or unreadable,
        // leaves the holder white.
        PicHeadF = headF.isEmpty() ? QImage() : loadPicture(headF);
        PicRootF = rootF.isEmpty() ? QImage() : loadPicture(rootF);
        PicHeadB = headB.isEmpty() ? QImage() : loadPicture(headB);
        PicRootB = rootB.isEmpty() ? QImage() : loadPicture(rootB);

        // The left side of each jaw shows its mirror tooth's pictures mirrored.
        const bool mirrored = (t % 16) >= 8;
        const int c = t % 16;
        paintCrowns(strip, t, PicHeadF, PicHeadB);
        if (t < 16) {
            PaintStripColumn(*strip[0], shown(PicRootF), c, 0, 130, mirrored, implant);
            PaintStripColumn(*strip[1], shown(PicRootB), c, 0, 130, mirrored, !implant);
        } else {
            PaintStripColumn(*strip[2], shown(PicRootB), c, 0, 130, mirrored, true);
            PaintStripColumn(*strip[3], shown(PicRootF), c, 0, 130, mirrored, false);
        }
    }
    for (int k = 0; k < 4; ++k)
        PicPocket[half * 4 + k]->update();
}

void DFrmChartDR::DrawStageToothImages(qint16 half)
{
    const int h = half == 0 ? 0 : 1;
    const TStageData *stage = DecidingStage(tStage, h);
    if (!stage)
        return;
    const ToothStatusWords nBui = stage->nBui;

    std::array<platform::Canvas *, 4> strip {};
    for (int k = 0; k < 4; ++k)
        strip[k] = &PicPocket[h * 4 + k]->canvas();
    // What was painted shows, also when a picture ends the repaint.
    struct Shown
    {
        DFrmChartDR *window;
        int h;
        ~Shown()
        {
            for (int k = 0; k < 4; ++k)
                window->PicPocket[h * 4 + k]->update();
        }
    } shown {this, h};

    // Over what the strips show: crowns only, roots and lines stay.
    const auto crown = [this](const QString &name) {
        if (name.isEmpty())
            return QImage();
        const QString path = bmpFile(name);
        const QImage picture = loadPicture(path);
        if (picture.isNull())
            throw ChartPictureError(path);
        return picture;
    };
    for (int t = 0; t < ExamToothCount; ++t) {
        const bool missing = quint16(nBui[t]) & ToothMissing;
        PicHeadF = crown(missing ? QString() : gToothImageBH[t]);
        PicHeadB = crown(missing ? QString() : gToothImageLH[t]);
        paintCrowns(strip, t, PicHeadF, PicHeadB);
    }
    for (int k = 0; k < 4; ++k) {
        platform::Canvas &canvas = *strip[k];
        canvas.setDrawWidth(1);
        canvas.setDrawStyle(platform::Canvas::vbSolid);
        const float y = (k == 0 || k == 2) ? 130.0f : 0.0f;
        canvas.line(0.0f, y, canvas.scaleWidth(), y, 0);
    }
}
