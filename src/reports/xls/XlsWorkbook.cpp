/*
 * Owns the sheets and the style table and turns them into a saved workbook file. WorkbookStream
 * first serialises every sheet, which fills the style and string tables, then BuildGlobals writes
 * the globals using those tables, with each BOUNDSHEET offset patched to where its sheet will
 * land, and the sheets are appended in order. Save wraps the stream in a compound file and writes
 * it through QSaveFile, throwing EXlsError when anything fails.
 */
#include "XlsWorkbook.h"

#include "CompoundFile.h"
#include "XlsError.h"
#include "XlsSheetWriter.h"
#include "XlsStringTable.h"
#include "app/SystemError.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {
enum : uint16_t {
    kEof = 0x000A,
    kInterfaceHdr = 0x00E1,
    kMms = 0x00C1,
    kInterfaceEnd = 0x00E2,
    kWriteAccess = 0x005C,
    kCodePage = 0x0042,
    kDsf = 0x0161,
    kTabId = 0x013D,
    kFnGroupCount = 0x009C,
    kWindowProtect = 0x0019,
    kProtect = 0x0012,
    kPassword = 0x0013,
    kProt4Rev = 0x01AF,
    kProt4RevPass = 0x01BC,
    kWindow1 = 0x003D,
    kBackup = 0x0040,
    kHideObj = 0x008D,
    kDateMode = 0x0022,
    kPrecision = 0x000E,
    kRefreshAll = 0x01B7,
    kBookBool = 0x00DA,
    kStyle = 0x0293,
    kUseSelfs = 0x0160,
    kBoundSheet = 0x0085,
    kCountry = 0x008C,
    kSupBook = 0x01AE,
    kExternSheet = 0x0017,
    kName = 0x0018,
};

} // namespace

TXlsWorkbook::TXlsWorkbook(const TXlsFont& defaultFont) : m_styles(defaultFont) {}

TXlsWorkbook::~TXlsWorkbook() = default;

namespace {
// At most n UTF-16 units, cut where a character ends: a pair beyond the basic
// plane is kept whole or left out whole.
QString LeftChars(const QString& s, int n)
{
    // "ab" plus one character beyond the basic plane is 4 units; n = 3 ends on the high surrogate,
    // so n drops to 2 and only "ab" is kept.
    if (s.size() <= n)
        return s;
    if (n > 0 && s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n);
}
} // namespace

// Replaces forbidden characters with '_', drops NULs and outer apostrophes, cuts to 31 units,
// falls back to Sheet1 when blank, then appends "(2)", "(3)" and so on until no taken name matches
// ignoring case.
QString TXlsWorkbook::ValidSheetName(const QString& wanted, const QStringList& taken)
{
    QString name = wanted;
    for (QChar bad : {u':', u'\\', u'/', u'?', u'*', u'[', u']'})
        name.replace(bad, u'_');
    name.remove(QChar(0));
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    while (name.endsWith(u'\''))
        name.chop(1);
    name = LeftChars(name, 31);
    // Only the test trims: a name of spaces alone becomes Sheet1, but other names keep their
    // spaces.
    if (name.trimmed().isEmpty())
        name = QStringLiteral("Sheet1");
    auto isTaken = [&](const QString& n) {
        for (const QString& t : taken)
            if (t.compare(n, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    const QString base = name;
    for (int i = 2; isTaken(name); ++i) {
        const QString suffix = QStringLiteral("(%1)").arg(i);
        // The base is shortened to leave room, so a 31-unit base with "(2)" keeps its first 28
        // units and stays at 31.
        name = LeftChars(base, 31 - int(suffix.size())) + suffix;
    }
    return name;
}

// The returned reference points into a unique_ptr's object, so adding later sheets does not move
// it.
TXlsSheet& TXlsWorkbook::AddSheet(const QString& name)
{
    QStringList taken;
    for (const auto& s : m_sheets)
        taken << s->Name();
    m_sheets.push_back(std::make_unique<TXlsSheet>(&m_styles, ValidSheetName(name, taken)));
    return *m_sheets.back();
}

QByteArray TXlsWorkbook::BuildGlobals(const std::vector<QByteArray>& sheets, TXlsStringTable& strings)
{
    TXlsBuffer g;
    g.Bof(0x0005);
    g.U16Record(kInterfaceHdr, 1200);
    g.U16Record(kMms, 0);
    g.Record(kInterfaceEnd, QByteArray());
    {
        TXlsBuffer b;
        b.UnicodeString(QStringLiteral("Kelvara"));
        // The WRITEACCESS body is padded with spaces to 112 bytes.
        b.Bytes(QByteArray(112 - b.Size(), ' '));
        g.Record(kWriteAccess, b);
    }
    g.U16Record(kCodePage, 1200);
    g.U16Record(kDsf, 0);
    {
        TXlsBuffer b;
        // One tab id per sheet, counting from 1.
        for (size_t i = 0; i < sheets.size(); ++i)
            b.U16(uint16_t(i + 1));
        g.Record(kTabId, b);
    }
    g.U16Record(kFnGroupCount, 14);
    for (uint16_t id : {kWindowProtect, kProtect, kPassword, kProt4Rev, kProt4RevPass})
        g.U16Record(id, 0);
    {
        TXlsBuffer b;
        b.U16(0x01E0);
        b.U16(0x005A);
        b.U16(0x3FCF);
        b.U16(0x2A4E);
        b.U16(0x0038);
        b.U16(0); // active sheet
        b.U16(0);
        b.U16(1); // one selected sheet
        b.U16(600);
        g.Record(kWindow1, b);
    }
    g.U16Record(kBackup, 0);
    g.U16Record(kHideObj, 0);
    g.U16Record(kDateMode, 0);
    g.U16Record(kPrecision, 1);
    g.U16Record(kRefreshAll, 0);
    g.U16Record(kBookBool, 0);
    m_styles.WriteFonts(g);
    m_styles.WriteFormats(g);
    m_styles.WriteXfs(g);
    {
        TXlsBuffer b;
        b.U16(0x8000); // built-in style Normal → XF 0
        b.U8(0);
        b.U8(0xFF);
        g.Record(kStyle, b);
    }
    g.U16Record(kUseSelfs, 1);
    QVector<int> sheetOffsetPositions;
    for (const auto& sheet : m_sheets) {
        TXlsBuffer b;
        b.U32(0); // patched below
        b.U8(0);
        b.U8(0);
        b.ShortUnicodeString(sheet->Name());
        // The offset field's place in g is the current size plus the 4-byte record header; the
        // zero written there is patched once the globals' size is known.
        sheetOffsetPositions << g.Size() + 4;
        g.Record(kBoundSheet, b);
    }
    {
        TXlsBuffer b;
        b.U16(1);
        b.U16(86);
        g.Record(kCountry, b);
    }
    // Print titles: a self-reference, one sheet reference each, one built-in name each.
    QVector<int> titled;
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i]->PageSetup().titleRowFirst > 0)
            titled << int(i);
    if (!titled.isEmpty()) {
        TXlsBuffer sup;
        // A self-referencing SUPBOOK carrying the sheet count; each titled sheet then gets one
        // EXTERNSHEET entry, and the x-th NAME refers to entry x.
        sup.U16(uint16_t(m_sheets.size()));
        sup.U8(0x01);
        sup.U8(0x04);
        g.Record(kSupBook, sup);
        TXlsBuffer ext;
        ext.U16(uint16_t(titled.size()));
        for (int i : titled) {
            ext.U16(0);
            ext.U16(uint16_t(i));
            ext.U16(uint16_t(i));
        }
        g.Record(kExternSheet, ext);
        for (int x = 0; x < titled.size(); ++x) {
            const TXlsPageSetup& page = m_sheets[size_t(titled[x])]->PageSetup();
            TXlsBuffer n;
            n.U16(0x0020); // built-in
            n.U8(0);
            n.U8(1);
            n.U16(11);
            n.U16(0);
            // The name is scoped to its sheet by 1-based sheet index.
            n.U16(uint16_t(titled[x] + 1));
            n.U32(0);
            n.U8(0);
            n.U8(0x07); // Print_Titles
            n.U8(0x3B); // tArea3d
            n.U16(uint16_t(x));
            n.U16(uint16_t(page.titleRowFirst - 1));
            // A last row of 0 or above the first row gives a one-row title.
            n.U16(uint16_t(std::max(page.titleRowFirst, page.titleRowLast) - 1));
            n.U16(0);
            // Columns 0 to 0xFF cover all 256 columns, so whole rows repeat.
            n.U16(0x00FF);
            g.Record(kName, n);
        }
    }
    strings.Write(g, 0); // the globals start the stream
    g.Record(kEof, QByteArray());

    // The first sheet starts right after the globals' EOF and each next one where the previous
    // ends: globals of 3000 bytes and sheets of 500 and 800 bytes give offsets 3000 and 3500.
    int offset = g.Size();
    for (size_t i = 0; i < sheets.size(); ++i) {
        g.PatchU32(sheetOffsetPositions[int(i)], uint32_t(offset));
        offset += int(sheets[i].size());
    }
    return g.Data();
}

QByteArray TXlsWorkbook::WorkbookStream()
{
    // An empty workbook gets a Sheet1 so the file always holds a sheet.
    if (m_sheets.empty())
        AddSheet(QStringLiteral("Sheet1"));
    TXlsStringTable strings;
    std::vector<QByteArray> sheets;
    // Sheets are written before the globals because writing them fills the style and string
    // tables; only the first is marked active, matching WINDOW1's active sheet 0.
    for (size_t i = 0; i < m_sheets.size(); ++i)
        sheets.push_back(TXlsSheetWriter::Write(*m_sheets[i], i == 0, m_styles, strings));
    QByteArray stream = BuildGlobals(sheets, strings);
    for (const QByteArray& s : sheets)
        stream += s;
    return stream;
}

void TXlsWorkbook::Save(const QString& fileName)
{
    const QByteArray file = TCompoundFile::Build(WorkbookStream());
    QSaveFile out(fileName);
    // A failed open, a short write or a failed commit all throw; QSaveFile replaces the target
    // only when commit succeeds.
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || !out.commit())
        throw EXlsError(QStringLiteral("无法保存文件（%1）：%2").arg(QFileInfo(fileName).absoluteFilePath(), ChineseSystemError(out.errorString())));
}
