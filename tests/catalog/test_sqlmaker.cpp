/*
 * Checks that TSqlMaker turns one list of column and value pairs into either an insert or an
 * update for its table, with every value bound as a "?" mark rather than spliced into the SQL
 * text. The first test follows the text and the bound list through mode switches and Clear. The
 * second runs the statements against a catalog opened with open_catalog_file, so hostile text and
 * an update's row id are checked on real rows.
 */
#include "catalog/catalog_schema.h"
#include "catalog/sqlmaker.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

TEST(SqlMaker, BuildsInsertAndUpdateFromTheSameLists)
{
    TSqlMaker maker("tbljob");
    EXPECT_EQ(maker.GetSql(), "insert into tbljob () values ()");
    maker.SetUpdateMode(7);
    // With no columns the update has an empty set clause, which shows as the double space before
    // "where", and the row id is the only thing to bind.
    EXPECT_EQ(maker.GetSql(), "update tbljob  where id=?");

    maker.Clear();
    EXPECT_EQ(maker.GetSql(), "insert into tbljob () values ()");  // Clear returns to insert mode
    maker.AddValue("Name", "O'Neil");
    maker.AddValue("jobtype", -2);
    maker.AddValue("name", "x");  // same column, any case
    maker.AddValue("lastruntime", SqlValue::DateTime(EncodeDate(2020, 4, 4) + EncodeTime(8, 5, 9)));
    // Each column keeps the spelling and position of its first AddValue, and a later call for the
    // same column only replaces the value, so four calls give three columns and three marks, with
    // "x" as the Name value.
    EXPECT_EQ(maker.GetSql(), "insert into tbljob ([Name],[jobtype],[lastruntime]) values (?,?,?)");
    ASSERT_EQ(maker.Values().size(), 3u);
    EXPECT_EQ(maker.Values()[0].text(), "x");
    maker.SetUpdateMode(12);
    EXPECT_EQ(maker.GetSql(), "update tbljob  set [Name]=?,[jobtype]=?,[lastruntime]=? where id=?");
    // The update binds the three column values first and then the id 12, which makes four;
    // SetInsertMode drops the id again, back to three values.
    ASSERT_EQ(maker.Values().size(), 4u);
    EXPECT_EQ(maker.Values()[1].integer(), -2);
    EXPECT_EQ(maker.Values()[3].integer(), 12);  // the row's id comes last
    maker.SetInsertMode();
    EXPECT_EQ(maker.GetSql(), "insert into tbljob ([Name],[jobtype],[lastruntime]) values (?,?,?)");
    EXPECT_EQ(maker.Values().size(), 3u);
}

TEST(SqlMaker, BoundValuesStandAsMarksInColumnOrder)
{
    halvora::test::TempDir dir;
    TSqliteConnection conn;
    CatalogOpenError error;
    ASSERT_TRUE(open_catalog_file(conn, dir.file("catalog.dat"), error)) << error.text();

    TSqlMaker maker("tbljob");
    maker.AddValue("jobname", "first");
    maker.AddValue("jobtype", 0);
    // Text written as an injection is still only a bound value: the insert stores it unchanged, as
    // the read-back below shows, and tbljob is still there to query afterwards.
    maker.AddValue("databases", "'); drop table tbljob; --");
    maker.AddValue("JobName", "O'Neil ?");  // replaces the first column's value in place
    EXPECT_EQ(maker.GetSql(), "insert into tbljob ([jobname],[jobtype],[databases]) values (?,?,?)");
    ASSERT_EQ(maker.Values().size(), 3u);
    EXPECT_EQ(maker.Values()[0].text(), "O'Neil ?");
    conn.Execute(maker.GetSql(), maker.Values());
    const int64_t id = conn.LastInsertId();
    auto q = conn.Query("select * from tbljob where id=?", {id});
    EXPECT_EQ(q->FieldByName("jobname").AsString(), "O'Neil ?");
    EXPECT_EQ(q->FieldByName("databases").AsString(), "'); drop table tbljob; --");

    // An update reaches its own row and no other.
    conn.Execute("insert into tbljob (jobname, databases) values ('other', 'kept')");
    maker.Clear();
    maker.AddValue("databases", "updated");
    maker.SetUpdateMode(id);
    conn.Execute(maker.GetSql(), maker.Values());
    // A change count of 1 shows that "where id=?", bound to this row's id, matched only that row
    // and not the 'other' row inserted just before.
    EXPECT_EQ(conn.Changes(), 1);
    EXPECT_EQ(conn.Query("select databases from tbljob where id=?", {id})->Field(0).AsString(), "updated");
    EXPECT_EQ(conn.Query("select databases from tbljob where jobname='other'")->Field(0).AsString(), "kept");
    maker.Clear();
    EXPECT_TRUE(maker.Values().empty());
}
