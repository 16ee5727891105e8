/*
 * Prints the crown and root pictures of the 32 teeth on the printer page as four rows of sixteen,
 * placed by the shared ChartGeometry, which must be set before the call. For each cell the tooth's
 * status word decides which picture files remain, and the row's select value decides which of
 * those are painted. Files come through the window's own picture loader. The first failure ends
 * the whole print run and is told in a message box, so the caller sees no exception.
 */
#include "DFrmChartDR.h"

#include "ChartPictureError.h"
#include "ChartSheetGeometry.h"
#include "Printers.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "SheetCanvas.h"
#include "State.h"

namespace {

// Crown and root pictures of each printed row: buccal for rows 0 and 3,
// lingual for 1 and 2.
const std::array<QString, 32> &crownTable(int row)
{
    return row == 0 || row == 3 ? gToothImageBH : gToothImageLH;
}

const std::array<QString, 32> &rootTable(int row)
{
    return row == 0 || row == 3 ? gToothImageBR : gToothImageLR;
}

QString bmpFile(const QString &name)
{
    return platform::appFile(QStringLiteral("\\BMP\\") + name);
}

} // namespace

void DFrmChartDR::PrintToothPictures(
    const ToothStatusWords &toothStatus, qint16 select0, qint16 select1, qint16 select2, qint16 select3)
{
    const qint16 select[4] = {select0, select1, select2, select3};
    const TChartGeometry &g = ChartGeometry;
    platform::Canvas &page = platform::printer();

    // The stored pictures show right-side teeth upright with the crown at
    // the top; negative extents mirror (left side) and flip them.
    const auto paint = [&](const QString &path, bool mirrored, bool flipped, float x, float y, float height) {
        // A null image means the file is missing or could not be decoded. Throwing here leaves
        // both loops, so later teeth are not printed either.
        const QImage picture = loadPicture(path);
        if (picture.isNull())
            throw ChartPictureError(path);
        const float width = g.PictureWidth;
        // A negative extent is drawn back from its starting edge, so the start moves to the far
        // side: with x 10 and width 9, a mirrored picture starts at 19 and still covers 10 to 19.
        checkDrawing(page.paintPicture(picture, mirrored ? x + width : x, flipped ? y + height : y,
            mirrored ? -width : width, flipped ? -height : height));
    };

    try {
        for (int row = 0; row < 4; ++row) {
            // Rows 0 and 1 both show teeth 0 to 15, rows 2 and 3 teeth 16 to 31.
            const int first = row < 2 ? 0 : 16;
            const bool rootsAbove = ChartRootsAbove(row);
            const float rowY = g.ChartRowY[size_t(row)];
            for (int t = first; t < first + 16; ++t) {
                const int c = t - first;
                QString crown = bmpFile(crownTable(row)[size_t(t)]);
                QString root = bmpFile(rootTable(row)[size_t(t)]);
                bool implant = false;
                const quint16 word = quint16(toothStatus[size_t(t)]);
                // The order of the tests matters: a word with both the pontic and the missing bit
                // loses its root but keeps its crown, and an implant keeps both pictures whatever
                // else is set.
                if (word & ToothImplant) {
                    root = bmpFile(QStringLiteral("imp.gif"));
                    implant = true;
                } else if (word & ToothPontic) {
                    root.clear();
                } else if (word & ToothMissing) {
                    crown.clear();
                    root.clear();
                }
                const bool mirrored = c >= 8;
                const float x = g.ChartLeft + g.PictureInset + float(c) * g.ChartColumnWidth;
                // A select value of 1 prints crowns, 2 roots and 3 both; with any other value the
                // row stays empty.
                if (!root.isEmpty() && (select[row] == 2 || select[row] == 3)) {
                    // In the upper jaw the implant picture stands the other
                    // way up from a natural root, in the lower jaw the same.
                    bool flipped = row == 1 || row == 2;
                    if (implant && row < 2)
                        flipped = !flipped;
                    // Root and crown meet at rowY: the one above ends there and the one below
                    // begins there.
                    paint(root, mirrored, flipped, x, rootsAbove ? rowY - g.RootPictureHeight : rowY,
                        g.RootPictureHeight);
                }
                if (!crown.isEmpty() && (select[row] == 1 || select[row] == 3)) {
                    paint(crown, mirrored, row == 1 || row == 2, x, rootsAbove ? rowY : rowY - g.CrownPictureHeight,
                        g.CrownPictureHeight);
                }
            }
        }
    } catch (const platform::VbError &error) {
        platform::msgBox(QStringLiteral("エラー発生: ") + QString::number(error.number) + QStringLiteral("\r\n\r\n")
                + error.description,
            platform::vbOKOnly, platform::appTitle());
    } catch (...) {
        platform::msgBox(
            QStringLiteral("エラー発生: 482\r\n\r\nプリンタ エラーです。"), platform::vbOKOnly, platform::appTitle());
    }
}
