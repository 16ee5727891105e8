#pragma once

#include "Canvas.h"

#include <QList>
#include <QVariant>

namespace platform {

// A canvas that draws nothing and writes down what it was asked to draw, with
// the drawing state at that moment, and every setting made on it. Text
// metrics are those of the real stand-in fonts, so layouts come out as they
// print.
class RecordingCanvas : public Canvas
{
public:
    struct Operation
    {
        enum Kind { Text, Line, NewPage, EndDoc };
        Kind kind = Text;
        // Scale units: a line from (x1, y1) to (x2, y2); a text's box from
        // its top-left corner (x1, y1) to (x1 + width, y1 + height).
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        QString text;
        quint32 color = 0; // a line's colour, a text's fore colour
        QString fontName;
        float fontSize = 0;
        bool fontBold = false;
        bool fontTransparent = true;
        int drawWidth = 1;
        int drawStyle = 0;
        int drawMode = 0;
        int scaleMode = 0;
    };

    // One setter call: the property's VB name, the value asked for and
    // whether the canvas took it.
    struct Setting
    {
        QString name;
        QVariant value;
        bool accepted = false;
    };

    QList<Operation> operations;
    QList<Setting> settings;
    // Settings (by VB name, e.g. "FontName") this canvas refuses (the setter
    // returns false) or fails on with an exception, to test callers' recovery.
    QStringList refused;
    QStringList throwing;

    QList<Operation> texts() const { return ofKind(Operation::Text); }
    QList<Operation> lines() const { return ofKind(Operation::Line); }
    QList<Operation> ofKind(Operation::Kind kind) const;
    void clear();

    bool setScaleMode(int mode) override;
    bool setForeColor(quint32 color) override;
    bool setDrawWidth(int pixels) override;
    bool setDrawMode(int mode) override;
    bool setDrawStyle(int style) override;
    bool setFillColor(quint32 color) override;
    bool setFillStyle(int style) override;
    bool setFontTransparent(bool transparent) override;
    bool setFontName(const QString &name) override;
    bool setFontSize(float points) override;
    bool setFontBold(bool bold) override;
    bool setCurrentX(float x) override;
    bool setCurrentY(float y) override;
    bool setPaperSize(int size) override;
    bool setOrientation(int orientation) override;
    bool setCopies(int copies) override;

protected:
    bool paintText(float x, float y, const QString &text) override;
    bool paintLine(float x1, float y1, float x2, float y2, quint32 color) override;
    bool paintNewPage() override;
    bool paintEndDoc() override;

private:
    Operation current(Operation::Kind kind) const;
    template<typename Apply>
    bool record(const char *name, const QVariant &value, Apply apply);
};

} // namespace platform
