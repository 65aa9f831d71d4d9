/*
 * Finds the first argument whose bytes change when decoded as a file name and encoded again.
 */
#include "common/argumenttext.h"

#include <QFile>

int FirstArgumentNotText(int argc, char *argv[], int from)
{
    for (int i = from; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        if (QFile::encodeName(QFile::decodeName(bytes)) != bytes)
            return i;
    }
    return -1;
}
