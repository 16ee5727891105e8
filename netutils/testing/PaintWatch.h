#pragma once

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace nettest {

// Watches the windows of one kind while it lives: how often their widgets
// painted, and each text their status label showed as it painted (a text
// once, however often it painted).
template <typename Window> class PaintWatch : public QObject
{
public:
    explicit PaintWatch(const QString &statusName = QStringLiteral("LblStatus"))
        : m_statusName(statusName)
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    int paints = 0;
    QStringList statuses;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !qobject_cast<Window *>(widget->window()))
            return false;
        ++paints;
        if (auto *label = qobject_cast<QLabel *>(widget); label && label->objectName() == m_statusName) {
            if (!label->text().isEmpty() && !statuses.contains(label->text()))
                statuses << label->text();
        }
        return false;
    }

private:
    QString m_statusName;
};

} // namespace nettest
