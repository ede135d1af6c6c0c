/*
 * Checks against fixed tables how server version texts become numbers and how identifiers are
 * quoted in backticks.
 */
#include "mysqlclient/mysql_client.h"

#include <gtest/gtest.h>

TEST(MysqlTexts, VersionNumberFromVersionText)
{
    // The expected value is major*1000 + minor*100 + patch, so 10.11.19 gives 10000+1100+19 =
    // 11119; only the first three numbers count, and malformed or overflowing text gives 0.
    const struct {
        const char* text;
        int version;
    } cases[] = {
        {"5.5.62", 5562},
        {"5.7.30-log", 5730},
        {"8.0.19", 8019},
        {"10.11.19-MariaDB-0+deb12u1", 11119},
        {"5.5.5-10.11.19-MariaDB", 5505},
        {"8.0.19a", 8019},
        {"8.0", 0},
        {"8.0.", 0},
        {"8..19", 0},
        {"MariaDB 10.11.19", 0},
        {"5.-7.30", 0},
        {"-5.7.30", 0},
        {"", 0},
        {"99999999999.1.1", 0},
        {"9999999.1.1", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_server_version(c.text), c.version) << c.text;
}

TEST(MysqlTexts, IdentifierQuotingDoublesBackticks)
{
    EXPECT_EQ(quote_mysql_identifier("shop"), "`shop`");
    EXPECT_EQ(quote_mysql_identifier("q'uote"), "`q'uote`");
    EXPECT_EQ(quote_mysql_identifier("a`b``"), "`a``b`````");
    EXPECT_EQ(quote_mysql_identifier(""), "``");
}
