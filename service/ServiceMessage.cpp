#include "service/ServiceMessage.h"

// Every read passes here, most of them a single remote command: one pass over the bytes, one string.
QString frameServiceRead(const QByteArray& read)
{
    const qsizetype firstSemicolon = read.indexOf(';');
    const qsizetype start = firstSemicolon > 0 ? firstSemicolon : 0;
    QString message(read.size() - start, Qt::Uninitialized);
    QChar* out = message.data();
    for (qsizetype i = start; i < read.size(); ++i) {
        const char c = read[i];
        *out++ = c == '\r' ? QChar(u'\n') : QChar::fromLatin1(c);
        // CR LF is one line end.
        if (c == '\r' && i + 1 < read.size() && read[i + 1] == '\n')
            ++i;
    }
    message.truncate(out - message.constData());
    return message;
}

bool isStatusMessage(const QString& message)
{
    return message.startsWith(QLatin1Char(';'));
}

QString statusCodeOf(const QString& message)
{
    return message.mid(1, 3);
}
