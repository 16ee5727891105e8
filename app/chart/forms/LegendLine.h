#pragma once

#include <QWidget>

// A short horizontal line in one colour: the colour sample of a stage.
class LegendLine : public QWidget
{
    Q_OBJECT

public:
    LegendLine(quint32 borderColor, QWidget *parent = nullptr);

    // &H00BBGGRR.
    quint32 BorderColor() const { return m_borderColor; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    quint32 m_borderColor;
};
