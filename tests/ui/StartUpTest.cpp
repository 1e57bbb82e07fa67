/*
 * Checks that StartUp opens the workspace window chosen by the stage key stored in the database,
 * and that it falls back to the process workspace when the stage row, the stage or the database
 * itself is missing or broken. Each test builds a ProgramFolder, changes its database through
 * Exec, then makes a fresh TDatabaseOpt so the changed rows are read, and passes it to StartUp.
 * Message boxes are recorded, so TMessageBox::Shown tells how many warnings or errors one start
 * produced. Further tests cover the icons of every workspace action, the warning for a work year
 * that is not a year, and the window caption.
 */
#include "ui/StartUp.h"
#include "ProgramFolder.h"
#include "app/uSysEnv.h"
#include "db/dbOpt.h"
#include "ui/common/Actions.h"
#include "ui/common/DataGrid.h"
#include "ui/common/DesktopSetup.h"
#include "ui/common/GridDelegate.h"
#include "ui/common/MessageBox.h"
#include "ui/project/mainUI.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <algorithm>
#include <gtest/gtest.h>

namespace {
// Returns the class name of the started window through Qt's meta-object, so tests compare plain
// strings; a null window gives an empty QString, which matches none of the expected names.
QString StartAndName(TDatabaseOpt& dm)
{
    auto w = StartUp(dm);
    return w ? w->metaObject()->className() : QString();
}
} // namespace

// Key matching is exact: only the four lower-case keys without spaces select their own window,
// while upper case, a leading or trailing space, an unknown key and the empty key all fall back to
// TFrmProjectProcess.
TEST(StartUp, StageKeySelectsTheWorkspaceExactly)
{
    const struct {
        const char* key;
        const char* window;
    } cases[] = {
        {"dwcj", "TfrmOrganizationMain"}, {"cycj", "TfrmPersonMain"},      {"mlps", "TFrmProApply"},        {"lxps", "TmainFrm"},
        {"LXPS", "TFrmProjectProcess"},   {" lxps", "TFrmProjectProcess"}, {"lxps ", "TFrmProjectProcess"}, {"ktbg", "TFrmProjectProcess"},
        {"", "TFrmProjectProcess"},
    };
    ProgramFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // The stage key lives in the tbm_psjd row that sysgl_gcgl_jdcjgl.psjd points at; that row
        // is rewritten in place before each start.
        folder.Exec("update tbm_psjd set dictkey = ? where id = (select psjd from sysgl_gcgl_jdcjgl)", {QString(c.key)});
        // A new TDatabaseOpt for each case, so each start reads the key just written and not one
        // loaded by an earlier case.
        TDatabaseOpt dm;
        EXPECT_EQ(StartAndName(dm), QString(c.window));
        // The key is kept exactly as stored, spaces and case included, even when it chose no
        // workspace of its own.
        EXPECT_EQ(dm.g_jdKey(), QString(c.key));
        // Every case, the fallback ones included, starts without any message box.
        EXPECT_TRUE(TMessageBox::Shown().isEmpty());
    }
}

// Every action of every workspace shows an icon of the icon theme (the desktop's or
// the program's own), never a drawn stand-in; so do the document cells.
TEST(StartUp, EveryWorkspaceActionHasAThemeIcon)
{
    ProgramFolder folder;
    for (const char* key : {"dwcj", "cycj", "mlps", "lxps", "ktbg"}) {
        SCOPED_TRACE(key);
        folder.Exec("update tbm_psjd set dictkey = ? where id = (select psjd from sysgl_gcgl_jdcjgl)", {QString(key)});
        TDatabaseOpt dm;
        auto w = StartUp(dm);
        ASSERT_TRUE(w);
        int actions = 0;
        for (QAction* a : w->findChildren<QAction*>()) {
            // Only named actions without a menu are counted and checked.
            if (a->isSeparator() || a->objectName().isEmpty() || a->menu()) // not the tool bar's own toggle
                continue;
            ++actions;
            // The action's text or the icon name is printed on failure, so the action in question
            // can be found.
            EXPECT_FALSE(a->icon().name().isEmpty()) << a->text().toStdString();
            EXPECT_TRUE(TIcons::Has(a->icon().name())) << a->icon().name().toStdString();
        }
        // At least eight checked actions per workspace, so a workspace whose actions lost their
        // names cannot pass by leaving nothing to check.
        EXPECT_GE(actions, 8);
    }
    // The data grid's cell buttons get their icons through CellButtonIcon; each of the three kinds
    // must map to a name TIcons knows.
    for (TCellButton b : {TCellButton::Ellipsis, TCellButton::Minus, TCellButton::Picture})
        EXPECT_TRUE(TIcons::Has(CellButtonIcon(b)));
    EXPECT_FALSE(QApplication::windowIcon().isNull()) << "the program's own icon";
    // The program's own theme alone holds every name the windows ask for.
    const QStringList own = DesktopSetup::OwnIconNames();
    for (const char* name : {"document-import", "document-save-all", "dialog-ok", "dialog-cancel", "view-list-tree", "edit-clear-all"})
        EXPECT_TRUE(own.contains(name)) << name;
}

// A stage id with no tbm_psjd row, an empty stage table and a dropped stage table each give the
// process workspace and no message.
TEST(StartUp, MissingStageRowOrStageGivesProcessWorkspaceSilently)
{
    ProgramFolder folder;
    // The stage now points at an id absent from tbm_psjd: the work year and stage id are still
    // read from the row, but key and name stay empty.
    folder.Exec("update sysgl_gcgl_jdcjgl set psjd = 'no-such-stage'");
    {
        TDatabaseOpt dm;
        EXPECT_EQ(StartAndName(dm), QString("TFrmProjectProcess"));
        EXPECT_EQ(dm.g_Gznd(), QString("2026"));
        EXPECT_EQ(dm.g_jdid(), QString("no-such-stage"));
        EXPECT_TRUE(dm.g_jdKey().isEmpty());
        EXPECT_TRUE(dm.g_jdname().isEmpty());
    }
    // With no row at all every stage value is empty, yet the date format is still set, so a
    // missing stage does not stop the later start steps.
    folder.Exec("delete from sysgl_gcgl_jdcjgl");
    {
        TDatabaseOpt dm;
        EXPECT_EQ(StartAndName(dm), QString("TFrmProjectProcess"));
        EXPECT_TRUE(dm.g_Gznd().isEmpty() && dm.g_jdid().isEmpty() && dm.g_jdKey().isEmpty() && dm.g_jdname().isEmpty());
        EXPECT_TRUE(dm.g_dtFormat().isSet);
    }
    // Dropping the table makes reading it fail, not just return nothing; the start must still go
    // on to open the project list dataset.
    folder.Exec("drop table sysgl_gcgl_jdcjgl");
    {
        TDatabaseOpt dm;
        EXPECT_EQ(StartAndName(dm), QString("TFrmProjectProcess"));
        EXPECT_TRUE(dm.Sets.MemTblEh_projs.Active());
    }
    EXPECT_TRUE(TMessageBox::Shown().isEmpty());
}

// A database that cannot be used gives exactly one error box and still opens the process
// workspace, in three cases: a missing table, a file that is not a database, and no file at all.
TEST(StartUp, UnusableDatabaseShowsTheErrorAndOpensProcessWorkspace)
{
    ProgramFolder folder;
    // With tbm_xmxz gone, opening the datasets stops at the one that reads it, and the stage and
    // date format steps after it are skipped.
    folder.Exec("drop table tbm_xmxz");
    {
        TDatabaseOpt dm;
        EXPECT_EQ(StartAndName(dm), QString("TFrmProjectProcess"));
        ASSERT_EQ(TMessageBox::Shown().size(), 1);
        EXPECT_TRUE(TMessageBox::Shown().at(0).text.contains("tbm_xmxz"));
        EXPECT_EQ(TMessageBox::Shown().at(0).icon, TMessageBox::Icon::Error);
        // Datasets open in a fixed order: Qry_jb before the failing one and MemTblEh_projs after
        // it, so the two show where the start stopped.
        EXPECT_TRUE(dm.Lookups.Qry_jb.Active()) << "sets before the failing one are open";
        EXPECT_FALSE(dm.Sets.MemTblEh_projs.Active()) << "sets after it stay closed";
        EXPECT_TRUE(dm.g_jdKey().isEmpty()) << "the stage is not read";
        EXPECT_FALSE(dm.g_dtFormat().isSet);
    }
    // Clears the recorded boxes so the next block counts only its own.
    TMessageBox::Reset();

    // The database file is overwritten with plain text; one box is still the whole report.
    QFile db(folder.DbFile());
    ASSERT_TRUE(db.open(QIODevice::WriteOnly | QIODevice::Truncate));
    db.write("this is no database, just text that happens to sit where the database should be");
    db.close();
    {
        TDatabaseOpt dm;
        EXPECT_EQ(StartAndName(dm), QString("TFrmProjectProcess"));
        EXPECT_EQ(TMessageBox::Shown().size(), 1);
    }
    TMessageBox::Reset();

    // With the file removed, the message must name the database file, and the start must not leave
    // an empty file in its place.
    ASSERT_TRUE(QFile::remove(folder.DbFile()));
    {
        TDatabaseOpt dm;
        EXPECT_EQ(StartAndName(dm), QString("TFrmProjectProcess"));
        ASSERT_EQ(TMessageBox::Shown().size(), 1);
        EXPECT_TRUE(TMessageBox::Shown().at(0).text.contains("drovik.db"));
        EXPECT_FALSE(QFile::exists(folder.DbFile())) << "a missing database is not created empty";
    }
}

// Each bad work year still opens the stage; exactly one warning names the bad value and where to
// correct it, and only the actions that count years refuse.
TEST(StartUp, AWorkYearThatIsNoYearIsNamedOnceAndOnlyTheActionsCountingYearsRefuse)
{
    ProgramFolder folder(ProgramFolder::Small("lxps"));
    // Four values that are not four plain digits: digits with a trailing character, Chinese
    // numerals, a letter among digits, and only three digits.
    for (const char* bad : {"2026年", "二〇二六", "20x6", "202"}) {
        SCOPED_TRACE(bad);
        folder.Exec("update sysgl_gcgl_jdcjgl set gznd = ?", {QString::fromUtf8(bad)});
        TDatabaseOpt dm;
        auto w = StartUp(dm);
        ASSERT_NE(w, nullptr) << "the stage opens";
        // The cast must succeed, since the later checks use the TmainFrm grid.
        auto* main = qobject_cast<TmainFrm*>(w.get());
        ASSERT_NE(main, nullptr);
        // Exactly one warning after the window is also shown, so building and showing it do not
        // each warn.
        w->show();
        ASSERT_EQ(TMessageBox::Shown().size(), 1) << "warned once";
        const QString warning = TMessageBox::Shown().at(0).text;
        EXPECT_EQ(TMessageBox::Shown().at(0).icon, TMessageBox::Icon::Warning);
        EXPECT_TRUE(warning.contains(QString::fromUtf8(bad))) << warning.toStdString();
        EXPECT_TRUE(warning.contains("sysgl_gcgl_jdcjgl") && warning.contains("gznd")) << "where to correct it";
        // The budget columns are numbered, not counted from a year that is none.
        const auto columns = main->DBGridEh_projs->ExportColumns();
        EXPECT_TRUE(std::any_of(columns.cbegin(), columns.cend(), [](const auto& c) { return c.caption == "经费安排|第2年度"; }));

        // Each action that counts years refuses with its own message; nothing is written.
        const QStringList exported = QDir(GetExpPath()).entryList(QDir::Files);
        for (const char* action : {"ActProj_New", "ActProj_View", "ActProj_xls", "ActProjs_review"}) {
            SCOPED_TRACE(action);
            // Each action starts with an empty record of boxes, so its single refusal is counted
            // alone.
            TMessageBox::Reset();
            TMessageBox::SetScripted(true);
            auto* a = w->findChild<QAction*>(action);
            ASSERT_NE(a, nullptr);
            // Enabled by hand so trigger reaches the handler even where the window keeps the
            // action disabled; the refusal must come from the handler itself.
            a->setEnabled(true);
            a->trigger();
            ASSERT_EQ(TMessageBox::Shown().size(), 1);
            EXPECT_TRUE(TMessageBox::Shown().at(0).text.contains("暂时不能使用") && TMessageBox::Shown().at(0).text.contains(QString::fromUtf8(bad)))
                << TMessageBox::Shown().at(0).text.toStdString();
            // A refusal leaves no modal dialog open.
            EXPECT_TRUE(QApplication::activeModalWidget() == nullptr);
        }
        EXPECT_EQ(QDir(GetExpPath()).entryList(QDir::Files), exported);
        TMessageBox::Reset();
    }
}

TEST(StartUp, WindowCaptionNamesStageAndYear)
{
    ProgramFolder folder("cycj");
    TDatabaseOpt dm;
    auto w = StartUp(dm);
    // The caption joins the work year with the stage's program title.
    EXPECT_EQ(w->windowTitle(), QString("2026年项目组成员信息采集软件"));
    w->show();
    EXPECT_TRUE(w->isVisible());
}
