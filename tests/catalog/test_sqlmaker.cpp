#include "catalog/catalog_schema.h"
#include "catalog/sqlmaker.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

TEST(SqlMaker, BuildsInsertAndUpdateFromTheSameLists)
{
    TSqlMaker maker("tbljob", 0);
    EXPECT_EQ(maker.GetSql(), "insert into tbljob () values ()");
    maker.SetUpdateMode();
    EXPECT_EQ(maker.GetSql(), "update tbljob ");

    maker.Clear();
    EXPECT_EQ(maker.GetSql(), "insert into tbljob () values ()");  // Clear returns to insert mode
    maker.AddString("Name", "O'Neil");
    maker.AddInteger("jobtype", -2);
    maker.AddString("name", "x");  // same column, any case
    maker.AddDateTime("lastruntime", EncodeDate(2020, 4, 4) + EncodeTime(8, 5, 9));
    EXPECT_EQ(maker.GetSql(),
              "insert into tbljob ([Name],[jobtype],[lastruntime]) values ('x',-2,'2020-04-04 08:05:09')");
    maker.SetUpdateMode();
    EXPECT_EQ(maker.GetSql(), "update tbljob  set [Name]='x',[jobtype]=-2,[lastruntime]='2020-04-04 08:05:09'");
    maker.SetInsertMode();
    EXPECT_EQ(maker.GetSql(),
              "insert into tbljob ([Name],[jobtype],[lastruntime]) values ('x',-2,'2020-04-04 08:05:09')");
}

TEST(SqlMaker, QuotedTextsRunUnchangedInTheCatalogue)
{
    halvora::test::TempDir dir;
    TSqliteConnection conn;
    CatalogOpenError error;
    ASSERT_TRUE(open_catalog_file(conn, dir.file("catalog.dat"), error)) << error.text();
    const std::vector<std::string> texts = {
        "O'Neil",     "''", "a:b :name ?", "100%_%s%d", "back\\slash", "line\r\nbreak", "'); drop table tbljob; --",
        "caf\xc3\xa9"};
    for (const auto& text : texts) {
        TSqlMaker maker("tbljob", 0);
        maker.AddString("jobname", text);
        maker.AddString("databases", text);
        maker.AddDateTime("lastruntime", EncodeDate(2021, 12, 31) + EncodeTime(23, 59, 59));
        conn.Execute(maker.GetSql());
        const int64_t id = conn.LastInsertId();
        auto q = conn.Query("select * from tbljob where id=?", {id});
        EXPECT_EQ(q->FieldByName("jobname").AsString(), text);
        EXPECT_EQ(q->FieldByName("databases").AsString(), text);
        EXPECT_EQ(DateTimeText(q->FieldByName("lastruntime").AsDateTime()), "2021-12-31 23:59:59");

        maker.Clear();
        maker.AddString("description", text);
        maker.SetUpdateMode();
        conn.Execute(maker.GetSql() + " where id=" + std::to_string(id));
        EXPECT_EQ(conn.Query("select description from tbljob where id=?", {id})->Field(0).AsString(), text);
    }
    EXPECT_EQ(conn.Query("select count(*) from tbljob")->Field(0).AsInteger(), static_cast<int>(texts.size()));
}

TEST(SqlMaker, BoundValuesStandAsMarksInColumnOrder)
{
    halvora::test::TempDir dir;
    TSqliteConnection conn;
    CatalogOpenError error;
    ASSERT_TRUE(open_catalog_file(conn, dir.file("catalog.dat"), error)) << error.text();

    TSqlMaker maker("tbljob", 0);
    maker.AddValue("jobname", "first");
    maker.AddInteger("jobtype", 0);
    maker.AddValue("databases", "'); drop table tbljob; --");
    maker.AddValue("JobName", "O'Neil ?");  // replaces the first column's value in place
    EXPECT_EQ(maker.GetSql(), "insert into tbljob ([jobname],[jobtype],[databases]) values (?,0,?)");
    ASSERT_EQ(maker.Values().size(), 2u);
    EXPECT_EQ(maker.Values()[0].text(), "O'Neil ?");
    conn.Execute(maker.GetSql(), maker.Values());
    const int64_t id = conn.LastInsertId();
    auto q = conn.Query("select * from tbljob where id=?", {id});
    EXPECT_EQ(q->FieldByName("jobname").AsString(), "O'Neil ?");
    EXPECT_EQ(q->FieldByName("databases").AsString(), "'); drop table tbljob; --");

    // A column added bound and then typed is no longer bound.
    maker.AddString("databases", "typed");
    maker.SetUpdateMode();
    EXPECT_EQ(maker.GetSql(), "update tbljob  set [jobname]=?,[jobtype]=0,[databases]='typed'");
    SqlValues values = maker.Values();
    values.push_back(id);
    conn.Execute(maker.GetSql() + " where id=?", values);
    EXPECT_EQ(conn.Query("select databases from tbljob where id=?", {id})->Field(0).AsString(), "typed");
    maker.Clear();
    EXPECT_TRUE(maker.Values().empty());
}
