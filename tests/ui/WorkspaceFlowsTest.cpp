// The shared workspace flows on a record kind other than projects: the catalog
// entries of the catalog application stage, in a grid of their own.
#include "ui/common/WorkspaceFlows.h"
#include "PackageFixture.h"
#include "db/MemTable.h"
#include "ui/common/DataGrid.h"
#include "ui/common/FileDialog.h"
#include "ui/common/MessageBox.h"

#include <QTest>

namespace {
class WorkspaceFlowsTest : public PackageFixture {
protected:
    void OpenCatalog(ProgramFolder& folder)
    {
        Open(folder);
        entries = std::make_unique<TMemTable>(&dm->UniConn);
        entries->SetSQL("select * from sysgl_zjps_mljbxx order by xh");
        entries->SetUpdateTable("sysgl_zjps_mljbxx", "id");
        entries->Open();
        grid = std::make_unique<TDataGrid>();
        grid->SetColumns({TGridColumn::Field("MLMC", "目录名称", 200), TGridColumn::Field("id", "id", 80)});
        grid->SetKeyField("id");
        grid->SetDataSet(entries.get());
        grid->SetTicksEnabled(true);
        TWorkspaceSetup setup;
        setup.grid = grid.get();
        setup.kind = ERecordKind::Catalog;
        setup.deleteQuestion = "是否删除选中的 %1 个目录？";
        setup.deleteDone = "已删除 %1 个目录！";
        flows = std::make_unique<TWorkspaceFlows>(*dm, setup);
    }
    ~WorkspaceFlowsTest() override
    {
        flows.reset();
        grid.reset();
        entries.reset();
    }
    qint64 Count(const QString& sql) { return CountIn(dm->UniConn.FileName(), sql); }

    std::unique_ptr<TMemTable> entries;
    std::unique_ptr<TDataGrid> grid;
    std::unique_ptr<TWorkspaceFlows> flows;
};
} // namespace

TEST_F(WorkspaceFlowsTest, CatalogEntriesKeepTheirDocumentsAndTravelExactlyAsTicked)
{
    ProgramFolder folder(Sample("mlps", 41));
    OpenCatalog(folder);
    const qint64 docs = Count("select count(*) from tjl_filesMapping");
    ASSERT_GT(docs, 0);

    // Verification does not run the project clean-up on another stage's documents.
    flows->VerifyData();
    EXPECT_EQ(Count("select count(*) from tjl_filesMapping"), docs);

    // Everything ticked, then a filter hides one ticked entry and one shown entry
    // is unticked again: the package and the delete take the other shown ones.
    ASSERT_GE(entries->RecordCount(), 3);
    const QString hidden = entries->Value(0, "id").toString();
    dm->UniConn.Exec("update sysgl_zjps_mljbxx set MLMC = case when id = ? then 'hide' else 'keep ' || MLMC end", {hidden});
    entries->Refresh();
    grid->SelectAll();
    grid->SetFilterText(0, "keep");
    ASSERT_EQ(grid->VisibleRowCount(), entries->RecordCount() - 1);
    const int unticked = grid->DataRowOfView(0);
    grid->SetRowSelected(unticked, false);
    const QStringList keys = flows->SelectedKeys();
    EXPECT_EQ(keys.size(), entries->RecordCount() - 2);
    EXPECT_FALSE(keys.contains(hidden));
    EXPECT_FALSE(keys.contains(entries->Value(unticked, "id").toString()));
    const QString zip = out.filePath("ml.zip");
    TFileDialog::QueueFileName(zip);
    flows->MakePackage();
    QStringList sorted = keys;
    sorted.sort();
    EXPECT_EQ(IdsIn(PackageDb(zip), "select id from sysgl_zjps_mljbxx order by id"), sorted);
    EXPECT_EQ(CountIn(PackageDb(zip), "select count(*) from tjl_filesMapping where id not in (select id from sysgl_zjps_mljbxx)"), 0);
    EXPECT_EQ(CountIn(PackageDb(zip), "select count(*) from tjl_filesMapping"),
              Count(QString("select count(*) from tjl_filesMapping where id in ('%1')").arg(keys.join("','"))));

    // Deleting takes the entries' documents along, all in one go.
    TMessageBox::Reset();
    TMessageBox::SetScripted(true);
    TMessageBox::QueueAnswer(QMessageBox::Yes);
    flows->DeleteSelected();
    EXPECT_EQ(TMessageBox::Shown().at(0).text, QString("是否删除选中的 %1 个目录？").arg(keys.size()));
    EXPECT_EQ(Count(QString("select count(*) from sysgl_zjps_mljbxx where id in ('%1')").arg(keys.join("','"))), 0);
    EXPECT_EQ(Count(QString("select count(*) from tjl_filesMapping where id in ('%1')").arg(keys.join("','"))), 0);
    EXPECT_EQ(Count("select count(*) from tjl_files where FileID not in (select FileID from tjl_filesMapping)"), 0);
}
