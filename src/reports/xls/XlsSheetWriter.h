#pragma once
// Serialises one worksheet into its BIFF8 substream (BOF … EOF). Cell styles and
// texts go into the workbook's XF and shared-string tables as they are met.

#include <QByteArray>

class TXlsSheet;
class TXlsStyleTable;
class TXlsStringTable;

class TXlsSheetWriter {
public:
    static QByteArray Write(const TXlsSheet& sheet, bool active, TXlsStyleTable& styles, TXlsStringTable& strings);
};
