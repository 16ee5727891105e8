/*
 * Turns an 8-bit palette image into a single-frame GIF and saves it to disk. The encoder writes
 * the header, the colour table padded to a power of two and one image block, whose pixels are
 * LZW-compressed and packed into sub-blocks. An empty byte array is the only failure signal
 * between encoding and saving, so a refused image never touches the target file.
 */
#include "GifWriter.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>

namespace gif {

namespace {

// GIF stores 16-bit numbers low byte first: 300 goes out as 0x2C, 0x01.
void putWord(QByteArray &out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// Collects variable-width LZW codes least significant bit first and cuts them
// into the data sub-blocks of at most 255 bytes.
class CodeStream
{
public:
    void put(int code, int width)
    {
        // At most 7 bits are left over from the last call, so with a code of up to 12 bits the
        // buffer holds 19 of its 32 bits.
        m_bits |= quint32(code) << m_count;
        m_count += width;
        while (m_count >= 8) {
            m_bytes.append(char(m_bits & 0xFF));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    // Call once, after the last put: it flushes the partial byte, padded with zero bits. 300 bytes
    // become a block of 255, a block of 45 and the zero-length block that ends the data.
    QByteArray finish()
    {
        if (m_count > 0)
            m_bytes.append(char(m_bits & 0xFF));
        QByteArray blocks;
        for (qsizetype at = 0; at < m_bytes.size(); at += 255) {
            const QByteArray block = m_bytes.mid(at, 255);
            blocks.append(char(block.size()));
            blocks.append(block);
        }
        blocks.append('\0');
        return blocks;
    }

private:
    quint32 m_bits = 0;
    int m_count = 0;
    QByteArray m_bytes;
};

// Extends the current run while the table knows it, otherwise emits the run's code and stores the
// run plus the new pixel. With minCodeSize 2, the pixels 1 1 1 give 4 (clear), 1, 6 (the new entry
// for "1 1"), 5 (end).
QByteArray compress(const QImage &image, int minCodeSize)
{
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    CodeStream stream;
    QHash<quint32, int> table; // (prefix code << 8 | next index) -> code
    int nextCode = endCode + 1;
    int width = minCodeSize + 1;
    stream.put(clearCode, width);
    int prefix = -1;
    for (int y = 0; y < image.height(); ++y) {
        // Rows are fetched one by one because QImage pads each to a multiple of four bytes.
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            const int index = line[x];
            if (prefix < 0) {
                prefix = index;
                continue;
            }
            const quint32 key = quint32(prefix) << 8 | quint32(index);
            const auto found = table.constFind(key);
            if (found != table.constEnd()) {
                prefix = found.value();
                continue;
            }
            stream.put(prefix, width);
            if (nextCode < 4096) {
                table.insert(key, nextCode);
                // The decoder widens its codes one code later than the encoder
                // adds them: widen once the code just added needs the next bit.
                if (nextCode == (1 << width) && width < 12)
                    ++width;
                ++nextCode;
            } else {
                // A full table starts over, as every decoder expects.
                stream.put(clearCode, width);
                table.clear();
                nextCode = endCode + 1;
                width = minCodeSize + 1;
            }
            // The pixel that broke the run starts the next one, also after a clear.
            prefix = index;
        }
    }
    if (prefix >= 0)
        stream.put(prefix, width);
    stream.put(endCode, width);
    return stream.finish();
}

} // namespace

QByteArray encode(const QImage &indexed)
{
    if (indexed.format() != QImage::Format_Indexed8 || indexed.isNull() || indexed.colorCount() < 1 ||
        indexed.colorCount() > 256 || indexed.width() > 0xFFFF || indexed.height() > 0xFFFF)
        return {};
    // Smallest power of two that holds the colours, at least 2: five colours give 3 bits and 8
    // entries, the last three black.
    int tableBits = 1;
    while ((1 << tableBits) < indexed.colorCount())
        ++tableBits;
    const int tableSize = 1 << tableBits;

    QByteArray out("GIF89a");
    putWord(out, indexed.width());
    putWord(out, indexed.height());
    out.append(char(0x80 | ((tableBits - 1) << 4) | (tableBits - 1))); // global colour table
    out.append('\0'); // background colour index
    out.append('\0'); // square pixels
    const QList<QRgb> colors = indexed.colorTable();
    for (int i = 0; i < tableSize; ++i) {
        const QRgb rgb = i < colors.size() ? colors.at(i) : qRgb(0, 0, 0);
        out.append(char(qRed(rgb)));
        out.append(char(qGreen(rgb)));
        out.append(char(qBlue(rgb)));
    }
    out.append(',');
    putWord(out, 0);
    putWord(out, 0);
    putWord(out, indexed.width());
    putWord(out, indexed.height());
    out.append('\0'); // no local table, not interlaced
    // GIF needs a code size of at least 2, even for a two-colour image.
    const int minCodeSize = qMax(2, tableBits);
    out.append(char(minCodeSize));
    out.append(compress(indexed, minCodeSize));
    out.append(';');
    return out;
}

bool write(const QImage &indexed, const QString &fileName)
{
    const QByteArray data = encode(indexed);
    if (data.isEmpty())
        return false;
    // QSaveFile replaces the target only on commit, which also reports an earlier failed write.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    return file.commit();
}

} // namespace gif
