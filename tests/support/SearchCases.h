#pragma once
// The records of a sample database that the search's table of queries names, with
// their searched texts planted through the program's own writes, and the table:
// each query with the records ("kind:id", sorted) it must find. Shared by the
// core's, the companion's and the window's tests.

#include "db/dbOpt.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

struct TSearchCases {
    struct Query {
        QString text;
        QStringList found;
    };

    static QStringList Ids(TDatabaseOpt& dm, const QString& sql)
    {
        QStringList out;
        TQuery q = dm.RunSQL(sql);
        for (q.First(); !q.Eof(); q.Next())
            out << q.Fields(0).AsString();
        return out;
    }

    void Plant(TDatabaseOpt& dm)
    {
        ASSERT_GE(Ids(dm, "select id from sysgl_sbdwxx_xmzcy").size(), 2);
        ASSERT_GE(Ids(dm, "select id from sysgl_sbdwxx_sbdwzzdcb").size(), 1);
        member = Ids(dm, "select id from sysgl_sbdwxx_xmzcy order by rowid").at(0);
        other = Ids(dm, "select id from sysgl_sbdwxx_xmzcy order by rowid").at(1);
        idNumber = dm.GetFieldValue("sysgl_sbdwxx_xmzcy", "id = ?", "sfzh", {other});
        ASSERT_EQ(idNumber.size(), 18);
        unit = Ids(dm, "select id from sysgl_sbdwxx_sbdwzzdcb order by rowid").at(0);
        entry = Ids(dm, "select id from sysgl_zjps_mljbxx order by rowid").at(0);
        // The member stage's sample holds no projects: two, and an undertaking unit.
        project = TDatabaseOpt::GenGUID();
        project2 = TDatabaseOpt::GenGUID();
        lab = TDatabaseOpt::GenGUID();
        dm.RunSQLNoSel("insert into tjl_xm (XMID, XMMC) values (?, '项目甲'), (?, '项目乙')", {project, project2});
        dm.RunSQLNoSel("insert into tjl_dw (DWID, dwmc) values (?, '单位丙')", {lab});
        dm.RunSQLNoSel("update sysgl_sbdwxx_xmzcy set name = '夔罡' where id = ?", {member});
        dm.RunSQLNoSel("update sysgl_sbdwxx_sbdwzzdcb set tyshxydm = '91350200MA2Y7QXK3R' where id = ?", {unit});
        dm.RunSQLNoSel("update tjl_xm set XMMC = 'Graphene 薄膜传感' where XMID = ?", {project});
        dm.RunSQLNoSel("update tjl_xm set ZTC = 'x\"乙丙' where XMID = ?", {project2});
        dm.RunSQLNoSel("update sysgl_zjps_mljbxx set mlmc = '石墨烯 GRAPHENE 研究' where id = ?", {entry});
        dm.RunSQLNoSel("update tjl_dw set dwmc = 'O''Neil_100%实验室' where DWID = ?", {lab});
        const QString doc = files.filePath("夔罡学位证书.pdf");
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 degree");
        f.close();
        ASSERT_FALSE(dm.AttachFile(member, doc, "RYxlzssmj").isEmpty());
    }

    QVector<Query> Table() const
    {
        QVector<Query> table = {
            {"夔罡", {"成员:" + member, "附件:" + member}}, // a two-character name: a plain scan
            {idNumber, {"成员:" + other}},                  // a full ID number
            {"MA2Y7QXK", {"单位:" + unit}},                 // part of a credit code
            {"gRaPhEnE", {"科研目录:" + entry, "项目:" + project}},
            {"学位证书.PDF", {"附件:" + member}},
            {"l_100%", {"单位:" + lab}},
            {"%", {"单位:" + lab}},
            {"_1", {"单位:" + lab}},
            {"O'Neil", {"单位:" + lab}},
            {"\"乙丙", {"项目:" + project2}},
            {"没有这样的文字", {}},
        };
        for (Query& q : table)
            q.found.sort();
        return table;
    }

    QTemporaryDir files;
    QString member, other, idNumber, unit, project, project2, entry, lab;
};
