/*
 * Holds the fixed description of the four certificate kinds, built once into a static list that
 * every caller shares. The helpers In, Col, Fields and Messages only shorten Build, which fills
 * each kind field by field in tab order. Lookups return references or pointers into that list,
 * which stay valid for the whole run. FinancialYears and AmountKeyAccepted are free rules that the
 * editor applies to year choices and typed amounts.
 */
#include "CertificateKinds.h"

namespace {

// The parameters take the empty-field message before the dictionary table, but the struct stores
// the dictionary first; the brace list puts each value in its struct slot. Field and control names
// are converted as Latin-1, and captions, messages and units as UTF-8 so the Chinese text
// survives. The group is left empty for callers to set.
TCertInput In(const char* field, const char* control, const char* caption, TCertInputKind kind, int maxLength = 0, const char* empty = "",
              const char* dict = "", const char* unit = "")
{
    return {QString::fromLatin1(field), QString::fromLatin1(control), QString::fromUtf8(caption), kind,     maxLength,
            QString::fromLatin1(dict),  QString::fromUtf8(empty),     QString::fromUtf8(unit),    QString()};
}

TCertColumn Col(const char* field, const char* caption, int width, bool visible = true)
{
    return {QString::fromLatin1(field), QString::fromUtf8(caption), width, visible};
}

// Splits on bare commas only, so "id,zslx" gives "id" and "zslx"; a space after a comma would stay
// part of the next column name.
QStringList Fields(const char* list) { return QString::fromLatin1(list).split(QLatin1Char(',')); }

// The kind's messages; "%1" takes the number of records.
void Messages(TCertificateKind& k, const char* limit, const char* none, const char* question, const char* busy, const char* done, const char* name)
{
    k.limitMessage = QString::fromUtf8(limit);
    k.noneSelected = QString::fromUtf8(none);
    k.deleteQuestion = QString::fromUtf8(question);
    k.deleteBusy = QString::fromUtf8(busy);
    k.deleteDone = QString::fromUtf8(done);
    // The four save texts are built from the kind's name. For the name 营业执照信息, for example, the
    // success text is "新增营业执照信息成功！". The two failure texts end in a carriage return.
    const QString n = QString::fromUtf8(name);
    k.insertDone = QStringLiteral("新增") + n + QStringLiteral("成功！");
    k.insertFailed = QStringLiteral("新增") + n + QStringLiteral("失败，详见：\r");
    k.updateDone = QStringLiteral("修改") + n + QStringLiteral("成功！");
    k.updateFailed = QStringLiteral("修改") + n + QStringLiteral("失败，详见：\r");
}

// Kinds are appended in tab and sheet order, and key lookups and the first-kind fallback depend on
// that order.
QVector<TCertificateKind> Build()
{
    using K = TCertInputKind;
    QVector<TCertificateKind> kinds;

    TCertificateKind yyzz;
    yyzz.key = QStringLiteral("Yyzz");
    yyzz.table = QStringLiteral("sysgl_sbdwxx_yyzz");
    yyzz.tabCaption = QStringLiteral("营业执照信息");
    yyzz.inputs = {In("zslx", "cmbYyzz_zslx", " 证书类型：", K::Dict, 0, "证书类型不能为空！", "Sbdwxx_zslx"),
                   In("yyqx", "edtYyzz_yyqx", "营业期限：", K::Text, 0, "营业期限不能为空！"),
                   In("zczj", "edtYyzz_zczj", "开办资金/注册成本：", K::Amount, 0, "开办资金/注册成本不能为空！", "", "万元"),
                   In("file", "edtYyzz_file", "附    件：", K::Scan, 0, "营业执照材料需要导入！"), In("clrq", "dtYyzz_clrq", "成立日期：", K::Date)};
    // Besides the input fields, this list also names id, sbdwzzdcbId and gznd, which no input of
    // this kind edits.
    yyzz.insertColumns = Fields("id,zslx,yyqx,zczj,clrq,file,sbdwzzdcbId,gznd");
    yyzz.editorColumns = {Col("zslx", "证书类型", 156), Col("yyqx", "营业期限", 141), Col("zczj", "开办资金/注册成本", 141),
                          Col("clrq", "成立日期", 109), Col("file", "附件", 127)};
    yyzz.listColumns = {
        Col("zslx", "证书类型", 191), Col("yyqx", "营业期限", 171), Col("zczj", "开办资金/注册成本", 141),           Col("clrq", "成立日期", 140),
        Col("gznd", "工作年度", 73),  Col("file", "附件", 305),     Col("sbdwzzdcbId", "申报单位资质调查表ID", 150), Col("id", "ID", 168)};
    yyzz.scanButton = QStringLiteral("扫描版证书");
    yyzz.todayOnAdd = QStringLiteral("clrq");
    // The limit message below spells out the number 3 as text, so changing the limit also means
    // changing that message.
    yyzz.limit = 3;
    Messages(yyzz, "至多可录入3条营业执照信息！", "没有选中任何营业执照信息！", "是否删除选中的 %1 个营业执照信息？", "删除选定项目营业执照信息...",
             "已删除 %1 个目录营业执照信息！", "营业执照信息");
    yyzz.subFolder = QStringLiteral("营业执照");
    yyzz.labelColumn = QStringLiteral("zslx");
    kinds << yyzz;

    TCertificateKind bmzz;
    bmzz.key = QStringLiteral("Bmzz");
    bmzz.table = QStringLiteral("sysgl_sbdwxx_bmzzzs");
    bmzz.tabCaption = QStringLiteral("保密资质证书信息");
    bmzz.inputs = {In("zsmc", "cmbBmzz_Zsmc", "证书名称：", K::Dict, 0, "证书名称不能为空！", "Sbdwxx_bmzs"),
                   In("zsbh", "edtBmzz_zsbh", "证书编号：", K::Text, 0, "证书编号不能为空！"),
                   In("zzdj", "cmbBmzz_Zzdj", "资质等级：", K::Dict, 0, "资质等级不能为空！", "Sbdwxx_zzdj"),
                   In("ywzl", "edtBmzz_ywzl", "业务种类：", K::Text, 0, "业务种类不能为空！"),
                   In("file", "edtBmzz_file", "附   件：", K::Scan, 0, "保密材料不能为空！"),
                   In("yxq", "dtBmzz_yxq", "有 效 期：", K::Date)};
    bmzz.insertColumns = Fields("id,zsmc,zsbh,ywzl,zzdj,yxq,file,sbdwzzdcbId,gznd");
    bmzz.editorColumns = {Col("zsmc", "证书名称", 143), Col("zsbh", "编号", 126), Col("ywzl", "业务种类", 148),
                          Col("zzdj", "资质等级", 103), Col("yxq", "有效期", 82), Col("file", "附件", 159)};
    bmzz.listColumns = {
        Col("zsmc", "证书名称", 198), Col("zsbh", "编号", 154),    Col("ywzl", "业务种类", 261), Col("zzdj", "资质等级", 155),
        Col("yxq", "有效期", 82),     Col("gznd", "工作年度", 80), Col("file", "附件", 268),     Col("sbdwzzdcbId", "申报单位资质调查表ID", 150),
        Col("id", "ID", 150)};
    bmzz.scanButton = QStringLiteral("扫描版证书");
    // No date is preset for this kind on add, because todayOnAdd stays empty.
    bmzz.limit = 3;
    Messages(bmzz, "至多可录入3条保密资质证书信息！", "没有选中任何保密资质信息！", "是否删除选中的 %1 个保密资质信息？",
             "删除选定项目保密资质信息...", "已删除 %1 个保密资质信息！", "保密资质信息");
    bmzz.subFolder = QStringLiteral("保密资质证书");
    bmzz.labelColumn = QStringLiteral("zsmc");
    kinds << bmzz;

    TCertificateKind zltx;
    zltx.key = QStringLiteral("Zltx");
    zltx.table = QStringLiteral("sysgl_sbdwxx_zltxrzzs");
    zltx.tabCaption = QStringLiteral("质量管理体系证书信息");
    // Only this kind caps its text inputs: 30 characters for most of them and 80 for the
    // certifying body.
    zltx.inputs = {In("zsmc", "cmbZltx_zsmc", "证书名称：", K::Dict, 0, "证书名称不能为空！", "Sbdwxx_zlzs"),
                   In("zch", "edtZltx_zch", "注 册 号：", K::Text, 30, "注册号不能为空！"),
                   In("syyw", "edtZltx_syyw", "适用业务：", K::Text, 30, "适用业务不能为空！"),
                   In("fhbz", "edtZltx_hhbz", "符合标准：", K::Text, 30, "符合标准不能为空！"),
                   In("rzjg", "edtZltx_Rzjg", "认证机构：", K::Text, 80, "认证机构不能为空！"),
                   In("file", "edtZltx_file", "附    件：", K::Scan, 0, "质量管理体系证书材料需要导入！"),
                   In("fzrq", "dtZltx_Fzrq", "发证日期：", K::Date),
                   In("yxq", "dtZltx_yxq", "有 效 期：", K::Date)};
    zltx.insertColumns = Fields("id,zsmc,zch,fhbz,syyw,fzrq,yxq,file,sbdwzzdcbId,gznd,rzjg");
    zltx.editorColumns = {Col("zsmc", "证书名称", 150), Col("zch", "注册号", 125), Col("fhbz", "符合标准", 210), Col("syyw", "适用业务", 118),
                          Col("fzrq", "发证日期", 100), Col("yxq", "有效期", 78),  Col("rzjg", "认证机构", 159), Col("file", "附  件", 192)};
    zltx.listColumns = {Col("zsmc", "证书名称", 185), Col("zch", "注册号", 161),
                        Col("fhbz", "符合标准", 241), Col("syyw", "适用业务", 208),
                        Col("fzrq", "发证日期", 100), Col("yxq", "有效期", 78),
                        Col("gznd", "工作年度", 80),  Col("rzjg", "认证机构", 129),
                        Col("file", "附  件", 192),   Col("sbdwzzdcbId", "申报单位资质调查表ID", 150),
                        Col("id", "ID", 150)};
    zltx.scanButton = QStringLiteral("扫描版证书");
    zltx.todayOnAdd = QStringLiteral("fzrq");
    zltx.limit = 3;
    Messages(zltx, "至多可录入3条质量管理体系证书信息！", "没有选中任何质量管理体系证书信息！", "是否删除选中的 %1 质量管理体系证书信息？",
             "删除选定项目质量管理体系证书信息...", "已删除 %1 个质量管理体系证书信息！", "质量管理体系证书信息");
    zltx.subFolder = QStringLiteral("质量管理体系证书");
    zltx.labelColumn = QStringLiteral("zsmc");
    kinds << zltx;

    TCertificateKind cwzk;
    cwzk.key = QStringLiteral("Cwzk");
    cwzk.table = QStringLiteral("sysgl_sbdwxx_cwsjbb");
    cwzk.tabCaption = QStringLiteral("近三年的财务审计报表信息");
    // Unlike the other kinds, the year gznd is an input here (Year kind), which is what onePerYear
    // is checked against.
    cwzk.inputs = {In("zcze", "edtCwzk_zcze", "资产总额：", K::Amount, 18, "资产总额不能为空！", "", "万元"),
                   In("fzze", "edtCwzk_Fzze", "负债总额：", K::Amount, 18, "负债总额不能为空！", "", "万元"),
                   In("jzc", "edtCwzk_Jzc", "净资产：", K::Amount, 18, "净资产不能为空！", "", "万元"),
                   In("lrze", "edtCwzk_Lrze", "利润总额：", K::Amount, 18, "利润总额不能为空！", "", "万元"),
                   In("jlr", "edtCwzk_Jlr", "净 利 润：", K::Amount, 18, "净利润不能为空！", "", "万元"),
                   In("zcbzzzl", "edtCwzk_Zcbzzzl", "资产负债率：", K::Amount, 3, "资产负债率不能为空！", "", "%"),
                   In("gyzb", "edtCwzk_Gyzb", "国有资本：", K::Amount, 18, "国有资本不能为空！", "", "万元"),
                   In("sszb", "edtCwzk_Sszb", "实收资本：", K::Amount, 18, "实收资本不能为空！", "", "万元"),
                   In("grzb", "edtCwzk_Grzb", "个人资本：", K::Amount, 18, "个人资本不能为空！", "", "万元"),
                   In("gatzb", "edtCwzk_Gatzb", "港澳台资本：", K::Amount, 18, "港澳台资本不能为空！", "", "万元"),
                   In("wszb", "edtCwzk_Wszb", "外商资本：", K::Amount, 18, "外商资本不能为空！", "", "万元"),
                   In("gznd", "cmbCwnd", "年  度：", K::Year, 0, "年度不能为空！"),
                   In("file", "edtCwzk_file", "附    件：", K::Scan, 0, "附件材料不能为空！"),
                   In("gdzc", "edtCwzk_Gdzc", "固定资产", K::Hidden),
                   In("ldzc", "edtCwzk_Ldzc", "流动资产", K::Hidden),
                   In("frzb", "edtCwzk_Frzb", "法人资本", K::Hidden),
                   In("qyzsr", "edtCwzk_Qyzsr", "企业总收入", K::Hidden),
                   In("sds", "edtCwzk_Sds", "所得税", K::Hidden),
                   In("yylr", "edtCwzk_Yylr", "营业利润", K::Hidden),
                   In("jzcsyl", "edtCwzk_Jzcsyl", "净资产收益率", K::Hidden),
                   In("qyjsnjssr", "edtCwzk_Qyjsnjssr", "企业近三年结算收入", K::Hidden)};
    // Groups are assigned by position: inputs 0–5 (zcze through zcbzzzl) go in one box and 6–10
    // (gyzb through wszb) in the other. Reordering the inputs above moves fields between boxes.
    for (int i = 0; i < 11; ++i)
        cwzk.inputs[i].group = i < 6 ? QStringLiteral("财务状况") : QStringLiteral("资本构成");
    cwzk.insertColumns =
        Fields("id,zcze,gdzc,ldzc,fzze,jzc,sszb,gyzb,frzb,grzb,gatzb,wszb,qyzsr,lrze,sds,jlr,yylr,jzcsyl,zcbzzzl,qyjsnjssr,file,sbdwzzdcbId,gznd");
    cwzk.editorColumns = {Col("gznd", "年度", 52),     Col("zcze", "资产总额", 94), Col("fzze", "负债总额", 80),       Col("jzc", "净资产", 69),
                          Col("lrze", "利润总额", 79), Col("jlr", "净利润", 88),    Col("zcbzzzl", "资产负债率", 113), Col("gyzb", "国有资本", 74),
                          Col("sszb", "实收资本", 72), Col("grzb", "个人资本", 77), Col("gatzb", "港澳台资本", 86),    Col("wszb", "外商资本", 79),
                          Col("file", "附  件", 217)};
    // Each of the eight Hidden inputs is appended after the visible editor columns as an invisible
    // column of width 80, so its value stays in the editor's rows.
    for (const TCertInput& in : std::as_const(cwzk.inputs))
        if (in.kind == K::Hidden)
            cwzk.editorColumns << TCertColumn{in.field, in.caption, 80, false};
    cwzk.listColumns = {Col("gznd", "年度", 52),
                        Col("zcze", "资产总额", 94),
                        Col("fzze", "负债总额", 80),
                        Col("jzc", "净资产", 69),
                        Col("lrze", "利润总额", 79),
                        Col("jlr", "净利润", 88),
                        Col("zcbzzzl", "资产负债率", 113),
                        Col("gyzb", "国有资本", 74),
                        Col("sszb", "实收资本", 72),
                        Col("grzb", "个人资本", 77),
                        Col("gatzb", "港澳台资本", 86),
                        Col("wszb", "外商资本", 79),
                        Col("file", "附  件", 217),
                        Col("sbdwzzdcbId", "申报单位资质调查表ID", 150),
                        Col("id", "ID", 150)};
    cwzk.scanButton = QStringLiteral("扫描版审计报告");
    // The limit stays 0, meaning no count limit, which is why the limit message passed below is
    // empty.
    cwzk.onePerYear = true;
    Messages(cwzk, "", "没有选中任何财务状况信息！", "是否删除选中的 %1 财务状况信息？", "删除选定项目财务状况信息...", "已删除 %1 个财务状况信息！",
             "财务状况信息");
    cwzk.subFolder = QStringLiteral("财务审计报表");
    cwzk.labelColumn = QStringLiteral("zcze");
    // The review folder uses this fixed text as the label in place of the zcze amount.
    cwzk.fixedLabel = QStringLiteral("财务审计报表");
    kinds << cwzk;
    return kinds;
}

} // namespace

// Returns a pointer into this kind's own inputs, or null when no input has that field.
const TCertInput* TCertificateKind::Input(const QString& field) const
{
    for (const TCertInput& in : inputs)
        if (in.field == field)
            return &in;
    return nullptr;
}

// For Yyzz this gives "select zslx,yyqx,zczj,clrq,gznd,file,sbdwzzdcbId,id from sysgl_sbdwxx_yyzz
// ". The trailing space keeps any text appended directly as a separate token.
QString TCertificateKind::ListSelect() const
{
    QStringList fields;
    for (const TCertColumn& c : listColumns)
        fields << c.field;
    return QStringLiteral("select ") + fields.join(QLatin1Char(',')) + QStringLiteral(" from ") + table + QLatin1Char(' ');
}

const QVector<TCertificateKind>& CertificateKinds()
{
    // As a function-local static, the list is built by the first call only, and C++ makes that
    // initialisation happen once.
    static const QVector<TCertificateKind> kinds = Build();
    return kinds;
}

const TCertificateKind& CertificateKind(const QString& key)
{
    for (const TCertificateKind& k : CertificateKinds())
        if (k.key == key)
            return k;
    // An unknown key yields the first kind (Yyzz) rather than failing.
    return CertificateKinds().first();
}

QStringList FinancialYears(const QString& workYear, int currentYear)
{
    // Surrounding spaces are ignored. Example: " 2024 " gives 2020 to 2024, and "abc" with
    // currentYear 2025 gives 2021 to 2025.
    bool ok = false;
    int year = workYear.trimmed().toInt(&ok);
    if (!ok)
        year = currentYear;
    QStringList years;
    for (int y = year - 4; y <= year; ++y)
        years << QString::number(y);
    return years;
}

bool AmountKeyAccepted(const QString& text, int caret, QChar key)
{
    const QChar backspace(8);
    if (key == backspace)
        return true;
    // isDigit also accepts digits from other scripts, so the following check rejects anything
    // outside ASCII.
    if (!key.isDigit() && key != QLatin1Char('.') && key != QLatin1Char('-'))
        return false;
    if (key.unicode() > 127) // full-width digits are no amount
        return false;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    // At most two decimals, and one decimal point.
    if (dot >= 0 && text.size() - dot > 2)
        return false;
    if (dot >= 0 && key == QLatin1Char('.'))
        return false;
    // A minus is accepted only into empty text or with the caret at the very start.
    if (key == QLatin1Char('-') && !text.isEmpty() && caret != 0)
        return false;
    // The search starts at index 1, so a leading minus is allowed, but a minus anywhere after the
    // first character blocks every further key.
    const qsizetype minus = text.indexOf(QLatin1Char('-'), 1);
    return minus < 0;
}
