#pragma once
// The compound-file container of an .xls file, holding one "Workbook" stream.
//
// The stream is padded to at least 4096 bytes and a whole number of 512-byte
// sectors and declared with its padded size, so it lives in normal sectors and no
// mini stream is needed. Large streams get as many FAT sectors as they need; past
// the 109 the header can name, the rest are listed in DIFAT sectors.

#include <QByteArray>

class TCompoundFile {
public:
    static QByteArray Build(const QByteArray& workbookStream);
};
