#include "service/ServiceMessage.h"

QString frameServiceRead(const QByteArray& read)
{
    QString message = QString::fromLatin1(read);
    message.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    message.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const qsizetype firstSemicolon = message.indexOf(QLatin1Char(';'));
    return firstSemicolon > 0 ? message.mid(firstSemicolon) : message;
}

bool isStatusMessage(const QString& message)
{
    return message.startsWith(QLatin1Char(';'));
}

QString statusCodeOf(const QString& message)
{
    return message.mid(1, 3);
}
