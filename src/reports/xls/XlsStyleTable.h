#pragma once
// Fonts, number formats and cell XFs of a workbook. The first 16 XFs are the fixed
// style XFs and the default cell XF (15); every distinct cell style after that gets
// one cell XF, in first-use order.

#include "XlsBuffer.h"
#include "XlsStyle.h"

#include <QHash>
#include <QVector>

struct TXlsFont {
    QString name;
    double points = 11;
    bool bold = false;
};

class TXlsStyleTable {
public:
    explicit TXlsStyleTable(const TXlsFont& defaultFont);

    int AddFont(const TXlsFont& font); // index for TXlsStyle::font
    // Font ids 0–3 and 5 upwards are valid; id 4 does not exist in BIFF.
    bool ValidFont(int id) const { return id >= 0 && id != 4 && id <= m_fonts.size(); }

    uint16_t NumberFormatId(const QString& format);

    // XF index of a cell style, adding a cell XF on first use.
    uint16_t XfIndex(const TXlsStyle& style);
    int XfCount() const { return 16 + int(m_cellXfs.size()); }

    void WriteFonts(TXlsBuffer& out) const;
    void WriteFormats(TXlsBuffer& out) const;
    void WriteXfs(TXlsBuffer& out) const;

private:
    QVector<TXlsFont> m_fonts;
    QVector<QPair<uint16_t, QString>> m_userFormats;
    QHash<uint64_t, uint16_t> m_xfOfStyle;
    QVector<TXlsStyle> m_cellXfs;
};
