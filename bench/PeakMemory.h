#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

/// Peak resident set size of this process, in KiB (0 when unknown).
inline qint64 PeakResidentKiB()
{
    QFile l_Status(QStringLiteral("/proc/self/status"));
    if (!l_Status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    for (QByteArray l_Line = l_Status.readLine(); !l_Line.isEmpty(); l_Line = l_Status.readLine())
        if (l_Line.startsWith("VmHWM:"))
            return l_Line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}
