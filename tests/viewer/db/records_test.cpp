#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <algorithm>
#include <functional>
#include <thread>

#include "tests/support/interrupted_write.h"
#include "viewer/db/model/odbc.h"
#include "viewer/db/model/query.h"
#include "viewer/db/model/repository.h"

namespace skylarq::db {
namespace {

DbColumn Column(std::string name, ColumnType type) {
  DbColumn column;
  column.name = std::move(name);
  column.type = type;
  column.displayName = column.name;
  return column;
}

// One user column of each type, as the wizard makes them.
std::vector<DbColumn> AllTypes() {
  std::vector<DbColumn> columns = DefaultColumns();
  DbColumn note = Column("Note", ColumnType::Text);
  note.valueList = JoinValueList({"a;b", "c"});
  note.hasIndex = true;
  columns.push_back(note);
  columns.push_back(Column("Small", ColumnType::SmallInt));
  columns.push_back(Column("Count", ColumnType::Int));
  columns.push_back(Column("Big", ColumnType::BigInt));
  columns.push_back(Column("Ratio", ColumnType::Double));
  DbColumn price = Column("Price", ColumnType::Decimal);
  price.scale = 2;
  columns.push_back(price);
  columns.push_back(Column("Sheet", ColumnType::File));
  columns.push_back(Column("Taken", ColumnType::Timestamp));
  columns.push_back(Column("Day", ColumnType::Date));
  columns.push_back(Column("Done", ColumnType::Bool));
  return columns;
}

// Each test runs on a fresh schema in SQLite and, where the test run gives one, on a PostgreSQL server.
class RecordsTest : public ::testing::TestWithParam<DbKind> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    ConnectionSettings settings{"SQLite3", "", "", "", "DIMAGE", folder_.filePath("DIMAGE.sqlite").toStdString()};
    if (GetParam() == DbKind::PostgreSql) {
      // The run that starts the server names its folder; without a server there, the test fails.
      const char* socket = std::getenv("DB_TEST_POSTGRES_SOCKET");
      if (!socket) {
        GTEST_SKIP() << "DB_TEST_POSTGRES_SOCKET names no PostgreSQL server to test with";
      }
      const std::string path = socket;
      ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(path + "/.s.PGSQL.5432")))
          << "no PostgreSQL server listens in " << path;
      settings = {"PostgreSQL Unicode", path, "postgres", "", "postgres", ""};
    }
    settings_ = settings;
    connectionText_ = ConnectionText(dialect_, settings, true, true);
    connection_ = std::make_unique<Connection>(environment_, connectionText_);
    repository_ = std::make_unique<Repository>(*connection_, dialect_);
    if (GetParam() == DbKind::PostgreSql) {
      try {
        repository_->Drop();
      } catch (const OdbcError&) {
        // A fresh cluster has nothing to drop.
      }
    }
    repository_->Create(AllTypes());
    columns_ = repository_->LoadColumns();
  }

  const DbColumn& Named(std::string_view name) const {
    return *std::find_if(columns_.begin(), columns_.end(), [&](const DbColumn& c) { return c.name == name; });
  }

  std::int64_t Insert(std::vector<Param> values, std::vector<StoredFile>& images,
                      std::vector<std::optional<StoredFile>> files = {}) {
    return repository_->Insert(columns_, std::move(values), images, std::move(files));
  }
  std::int64_t Insert(std::vector<Param> values) {
    std::vector<StoredFile> none;
    return Insert(std::move(values), none);
  }

  std::int64_t Matches(const std::string& field, const std::string& text) {
    const SearchResult result = BuildSearch(dialect_, columns_, {field, text});
    EXPECT_TRUE(result.clause) << text << ": " << result.error;
    return result.clause ? repository_->Count(CountSql(*result.clause), result.clause->params) : -1;
  }

  // A trigger that refuses to delete the blob of this file name.
  void RefuseDeleting(const std::string& fileName) {
    if (GetParam() == DbKind::PostgreSql) {
      connection_->Execute("CREATE OR REPLACE FUNCTION refuse() RETURNS trigger AS $$ BEGIN IF OLD.CFNAME = '" +
                           fileName + "' THEN RAISE EXCEPTION 'kept'; END IF; RETURN OLD; END $$ LANGUAGE plpgsql");
      connection_->Execute("CREATE TRIGGER refuse BEFORE DELETE ON TBIMGTX FOR EACH ROW EXECUTE FUNCTION refuse()");
    } else {
      connection_->Execute("CREATE TRIGGER refuse BEFORE DELETE ON TBIMGTX WHEN OLD.CFNAME = '" + fileName +
                           "' BEGIN SELECT RAISE(ABORT, 'kept'); END");
    }
  }
  void AllowDeleting() {
    connection_->Execute(GetParam() == DbKind::PostgreSql ? "DROP TRIGGER refuse ON TBIMGTX" : "DROP TRIGGER refuse");
  }
  std::string NewId() const { return GetParam() == DbKind::PostgreSql ? "NEXTVAL('SMAINXL')" : "NULL"; }

  // The same database through the stand-in for SQLite's driver, which holds no transactions.
  std::string StandInText() const {
    ConnectionSettings standIn = settings_;
    standIn.driver = "SQLite3 Stand-in";
    return ConnectionText(dialect_, standIn, true, true);
  }

  QTemporaryDir folder_;
  Environment environment_;
  ConnectionSettings settings_;
  std::string connectionText_;
  const Dialect& dialect_ = DialectOf(GetParam());
  std::unique_ptr<Connection> connection_;
  std::unique_ptr<Repository> repository_;
  std::vector<DbColumn> columns_;
};

INSTANTIATE_TEST_SUITE_P(Sqlite, RecordsTest, ::testing::Values(DbKind::Sqlite));
INSTANTIATE_TEST_SUITE_P(Postgres, RecordsTest, ::testing::Values(DbKind::PostgreSql));

TEST_P(RecordsTest, TheDriverListOffersTheWideDriversOnly) {
  std::vector<std::string> offered;
  for (const std::string& driver : environment_.Drivers()) {
    if (IsOfferedDriver(driver)) {
      offered.push_back(driver);
    }
  }
  // In the order the system lists its drivers, which depends on the order they were installed in.
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, (std::vector<std::string>{"PostgreSQL Unicode", "SQLite3", "SQLite3 Stand-in"}));
}

TEST_P(RecordsTest, AllTenTypesComeBackAfterReconnecting) {
  Repository again(*connection_, dialect_);
  ASSERT_TRUE(again.CheckVersion());
  const std::vector<DbColumn> loaded = again.LoadColumns();
  const std::vector<DbColumn> made = AllTypes();
  ASSERT_EQ(loaded.size(), made.size());
  for (std::size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(made[i].name);
    EXPECT_EQ(loaded[i].name, made[i].name);
    EXPECT_EQ(loaded[i].type, made[i].type);
    EXPECT_EQ(loaded[i].scale, made[i].scale);
    EXPECT_EQ(loaded[i].valueList, made[i].valueList);
    if (i >= kFixedColumns) {
      EXPECT_EQ(loaded[i].hasIndex, made[i].hasIndex);
    }
  }
  EXPECT_EQ(SplitValueList(Named("Note").valueList), (std::vector<std::string>{"a;b", "c"}));
}

TEST_P(RecordsTest, ADatabaseWithoutTheVersionRowIsRefused) {
  connection_->Execute("UPDATE TBCFGPZ SET CVLIST = ? WHERE CID = '@VER'", {std::string("{C4F30363}")});
  EXPECT_FALSE(repository_->CheckVersion());
  connection_->Execute("DELETE FROM TBCFGPZ WHERE CID = '@VER'");
  EXPECT_FALSE(repository_->CheckVersion());
}

// A new database whose creation fails at any of its statements keeps nothing that the creation made, also where each
// change of the schema is committed by itself or the driver holds no transaction, so that it can be made again once
// what was in the way is gone.
TEST_P(RecordsTest, ACreationThatFailsPartWayLeavesNothingItMade) {
  repository_->Drop();
  const std::vector<SchemaStatement> statements = CreateStatements(dialect_, AllTypes());
  const auto stands = [](Connection& connection, const std::string& find) {
    try {
      connection.Query(find);
      return true;
    } catch (const OdbcError&) {
      return false;
    }
  };
  // SQLite's driver can be told to run every statement on its own, committed, as some servers do with their schema;
  // its stand-in refuses to begin a transaction at all.
  Dialect committingDialect = dialect_;
  committingDialect.schemaChangesCommit = true;
  const struct {
    const char* how;
    std::string connection;
    const Dialect& dialect;
    bool sqliteOnly;
  } cases[] = {
      {"in a transaction", connectionText_, dialect_, false},
      {"each change committed", connectionText_ + ";NoTXN=1", committingDialect, true},
      {"without a transaction", StandInText(), dialect_, true},
  };
  for (const auto& c : cases) {
    if (c.sqliteOnly && GetParam() != DbKind::Sqlite) {
      continue;
    }
    Connection connection(environment_, c.connection);
    Repository repository(connection, c.dialect);
    for (std::size_t failing = 0; failing < statements.size(); ++failing) {
      SCOPED_TRACE(statements[failing].sql + ", " + c.how);
      // Another program's table that takes the name of what this statement makes.
      const std::string inTheWay = "CREATE TABLE " + statements[failing].name + " (CX INT)";
      connection.Execute(inTheWay);
      std::vector<std::string> left;
      EXPECT_THROW(repository.Create(AllTypes(), &left), OdbcError);
      EXPECT_TRUE(left.empty());
      const std::string& name = statements[failing].name;
      for (const SchemaUndo& part : UndoStatements(dialect_, statements)) {
        if (part.name != name) {
          EXPECT_FALSE(stands(connection, part.find)) << part.name;
        }
      }
      // The table that was in the way stays.
      EXPECT_TRUE(stands(connection, "SELECT * FROM " + name + " WHERE 1 = 0"));
      connection.Execute("DROP TABLE " + name);
    }
    repository.Create(AllTypes());
    EXPECT_TRUE(repository.CheckVersion());
    repository.Drop();
  }
}

// What a failed creation made and cannot take out again is named, the last first: in SQLite no table is dropped while
// a statement of the same connection still reads.
TEST_P(RecordsTest, WhatAFailedCreationCannotTakeOutAgainIsNamed) {
  if (GetParam() != DbKind::Sqlite) {
    GTEST_SKIP() << "the server takes back the whole creation";
  }
  repository_->Drop();
  // Each statement committed, as some servers do; the rows of a query are read from the file one by one.
  Connection connection(environment_, connectionText_ + ";NoTXN=1;StepAPI=1");
  Dialect committingDialect = dialect_;
  committingDialect.schemaChangesCommit = true;
  Repository repository(connection, committingDialect);
  connection.Execute("CREATE TABLE TBIMGTX (CX INT)");
  connection.Execute("INSERT INTO TBIMGTX VALUES (1), (2)");
  std::vector<std::string> left;
  {
    Statement reading = connection.Query("SELECT CX FROM TBIMGTX");
    ASSERT_TRUE(reading.Fetch());
    EXPECT_THROW(repository.Create(AllTypes(), &left), OdbcError);
  }
  EXPECT_EQ(left, (std::vector<std::string>{"TBCFGPZ", "TBMAINZY"}));
}

// What a failed creation made is named where the link to the server was lost meanwhile: it could not be looked for,
// and stays for the user to remove. The driver need not know that the link is lost: the look's failure tells.
TEST_P(RecordsTest, WhatAFailedCreationMadeBeforeTheLinkWasLostIsNamed) {
  if (GetParam() != DbKind::Sqlite) {
    GTEST_SKIP() << "the stand-in driver is SQLite's";
  }
  repository_->Drop();
  const struct {
    const char* lostAt;
    std::vector<std::string> named;
  } cases[] = {
      {"CREATE TABLE TBMAINZY", {}},
      {"CREATE TABLE TBCFGPZ", {"TBMAINZY"}},
      {"INSERT INTO TBCFGPZ", {"TBIMGTX", "TBCFGPZ", "TBMAINZY"}},
  };
  for (const auto& c : cases) {
    for (const bool hidden : {false, true}) {
      SCOPED_TRACE(std::string(c.lostAt) + (hidden ? ", the driver not telling" : ""));
      qputenv("ODBC_STANDIN_LOSE_LINK_AT", c.lostAt);
      if (hidden) qputenv("ODBC_STANDIN_HIDE_LOSS", "1");
      const auto found = qScopeGuard([] {
        qunsetenv("ODBC_STANDIN_LOSE_LINK_AT");
        qunsetenv("ODBC_STANDIN_HIDE_LOSS");
      });
      std::vector<std::string> left;
      {
        Connection connection(environment_, StandInText());
        Repository repository(connection, dialect_);
        try {
          repository.Create(AllTypes(), &left);
          ADD_FAILURE() << "the creation went through";
        } catch (const OdbcError& error) {
          EXPECT_TRUE(error.HasState("08S01")) << error.Text();
        }
      }
      EXPECT_EQ(left, c.named);
      // What is named is what stays.
      for (const char* table : {"TBMAINZY", "TBCFGPZ", "TBIMGTX"}) {
        const bool stays = std::ranges::find(left, table) != left.end();
        try {
          connection_->Execute(std::string("DROP TABLE ") + table);
          EXPECT_TRUE(stays) << table;
        } catch (const OdbcError&) {
          EXPECT_FALSE(stays) << table;
        }
      }
    }
  }
}

// A transaction goes without where the driver refuses to hold one, and nowhere else: where the driver fails
// otherwise, as over a link that is lost, that is the failure.
TEST_P(RecordsTest, ATransactionGoesWithoutOnlyWhereTheDriverRefusesOne) {
  if (GetParam() != DbKind::Sqlite) {
    GTEST_SKIP() << "the stand-in driver is SQLite's";
  }
  {
    Transaction held(*connection_);
    EXPECT_TRUE(held.Held());
  }
  qputenv("ODBC_STANDIN_LOSE_LINK_AT", "SELECT");
  const auto found = qScopeGuard([] { qunsetenv("ODBC_STANDIN_LOSE_LINK_AT"); });
  Connection connection(environment_, StandInText());
  {
    Transaction refused(connection);
    EXPECT_FALSE(refused.Held());
  }
  EXPECT_THROW(connection.Query("SELECT 1"), OdbcError);
  try {
    const Transaction lost(connection);
    ADD_FAILURE() << "a transaction was gone without over a lost link";
  } catch (const OdbcError& error) {
    EXPECT_TRUE(error.HasState("08S01")) << error.Text();
  }
}

// A statement that fails over a lost link without the driver's saying why, where the driver knows its link to be
// lost, says that the link is lost, and counts as such.
TEST_P(RecordsTest, AStatementThatFailsWithoutAReasonOverALostLinkSaysSo) {
  if (GetParam() != DbKind::Sqlite) {
    GTEST_SKIP() << "the stand-in driver is SQLite's";
  }
  qputenv("ODBC_STANDIN_LOSE_LINK_AT", "SELECT");
  qputenv("ODBC_STANDIN_SILENT_LOSS", "1");
  const auto found = qScopeGuard([] {
    qunsetenv("ODBC_STANDIN_LOSE_LINK_AT");
    qunsetenv("ODBC_STANDIN_SILENT_LOSS");
  });
  Connection connection(environment_, StandInText());
  for (const char* sql : {"SELECT 1", "INSERT INTO TBIMGTX (CID, CFNAME, CVAL) VALUES (?, ?, ?)"}) {
    try {
      connection.Execute(sql, std::string_view(sql).starts_with("INSERT") ? std::vector<Param>{"a", "b", Blob{1, 2}}
                                                                          : std::vector<Param>{});
      ADD_FAILURE() << sql << " ran over a lost link";
    } catch (const OdbcError& error) {
      EXPECT_TRUE(error.LinkFailed()) << error.Text();
      EXPECT_NE(error.Text().find("lost"), std::string::npos) << error.Text();
    }
  }
}

// A transaction that ends where the driver cannot turn auto-commit back on leaves no statement after it in one that
// nothing commits: the next statement turns it on first.
TEST_P(RecordsTest, AStatementAfterATransactionIsCommittedWhereAutoCommitCameBackLate) {
  if (GetParam() != DbKind::Sqlite) {
    GTEST_SKIP() << "the stand-in driver is SQLite's";
  }
  connection_->Execute("CREATE TABLE kept (n INTEGER)");
  qputenv("ODBC_STANDIN_STICKY_MANUAL", "1");
  const auto sticky = qScopeGuard([] { qunsetenv("ODBC_STANDIN_STICKY_MANUAL"); });
  for (const bool committed : {true, false}) {
    SCOPED_TRACE(committed ? "committed" : "rolled back");
    connection_->Execute("DELETE FROM kept");
    Connection connection(environment_, StandInText());
    {
      Transaction transaction(connection);
      ASSERT_TRUE(transaction.Held());
      connection.Execute("INSERT INTO kept VALUES (1)");
      if (committed) transaction.Commit();
    }
    connection.Execute("INSERT INTO kept VALUES (2)");
    EXPECT_EQ(connection_->QueryInt("SELECT COUNT(*) FROM kept"), committed ? 2 : 1);
    EXPECT_EQ(connection_->QueryInt("SELECT MAX(n) FROM kept"), 2);
  }
}

// Where the transaction takes a failed creation back, nothing is dropped after it by name: a name of the creation may
// then reach a table of another schema that the connection also sees, here a database attached beside the file.
TEST_P(RecordsTest, AFailedCreationLeavesATableOfTheSameNameElsewhereAlone) {
  if (GetParam() != DbKind::Sqlite) {
    GTEST_SKIP() << "another schema on the server's search path is not made here";
  }
  repository_->Drop();
  const std::string other = folder_.filePath("other.sqlite").toStdString();
  connection_->Execute("ATTACH DATABASE '" + other + "' AS other");
  connection_->Execute("CREATE TABLE other.TBMAINZY (CX INT)");
  connection_->Execute("INSERT INTO other.TBMAINZY VALUES (7)");
  connection_->Execute("CREATE TABLE TBIMGTX (CX INT)");  // in the way of the last statement
  EXPECT_THROW(repository_->Create(AllTypes()), OdbcError);
  Statement kept = connection_->Query("SELECT CX FROM other.TBMAINZY");
  ASSERT_TRUE(kept.Fetch());
  EXPECT_EQ(kept.Int(0), 7);
}

TEST_P(RecordsTest, TextsAndBlobsReadBackExactly) {
  const std::string unicode = "it's Größe µm 測定\\";
  const std::string long_text(300, 'x');
  std::vector<StoredFile> images{{"", "a.png", Blob(200000, 7)}};
  const std::int64_t id = Insert({unicode}, images);
  const std::int64_t second = Insert({long_text});
  EXPECT_EQ(second, id + 1);
  // Longer than one piece of a read, with characters of two and three bytes across the seams.
  std::string longer;
  for (int i = 0; i < 1500; ++i) longer += "aµ測";
  const std::int64_t third = Insert({longer});

  Statement row = connection_->Query("SELECT \"Note\", CIMAGE FROM TBMAINZY WHERE CID = ?", {id});
  ASSERT_TRUE(row.Fetch());
  EXPECT_EQ(row.Text(0), unicode);
  EXPECT_EQ(row.Text(1), images[0].id);
  for (auto [record, text] : {std::pair{second, long_text}, std::pair{third, longer}}) {
    Statement note = connection_->Query("SELECT \"Note\" FROM TBMAINZY WHERE CID = ?", {record});
    ASSERT_TRUE(note.Fetch());
    EXPECT_EQ(note.Text(0), text);
  }

  const auto file = repository_->ReadFile(images[0].id);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->fileName, "a.png");
  EXPECT_EQ(file->bytes, images[0].bytes);
}

TEST_P(RecordsTest, AnInsertCutByAFullDiskOrAKillLeavesTheDatabaseConsistent) {
  if (GetParam() != DbKind::Sqlite) GTEST_SKIP() << "the server writes to a disk of its own";
  std::vector<StoredFile> kept{{"", "kept.png", Blob(1000, 1)}};
  Insert({std::string("kept")}, kept);
  const auto records = [&] { return connection_->QueryInt("SELECT COUNT(*) FROM TBMAINZY").value_or(-1); };
  // Every record's picture is there, and no picture is without its record.
  const auto consistent = [&] {
    Statement check = connection_->Query("PRAGMA integrity_check");
    return check.Fetch() && check.Text(0) == "ok" &&
           connection_->QueryInt("SELECT COUNT(*) FROM TBMAINZY WHERE CIMAGE NOT IN (SELECT CID FROM TBIMGTX)") == 0 &&
           connection_->QueryInt(
               "SELECT COUNT(*) FROM TBIMGTX WHERE CID NOT IN (SELECT CIMAGE FROM TBMAINZY WHERE CIMAGE IS NOT "
               "NULL)") == 0;
  };
  {
    const orvex::FullDisk disk(folder_.path().toStdString(), QFileInfo(folder_.filePath("DIMAGE.sqlite")).size());
    ASSERT_TRUE(disk.IsFull());
    std::vector<StoredFile> images{{"", "big.png", Blob(1 << 20, 9)}};
    EXPECT_THROW(Insert({std::string("lost")}, images), OdbcError);
  }
  EXPECT_EQ(records(), 1);
  EXPECT_TRUE(consistent());

  // The child has a connection of its own, as a second run of the program would.
  const orvex::FolderWatch watch(folder_.path().toStdString());
  std::unique_ptr<Connection> own;
  EXPECT_TRUE(orvex::KillMidWrite(
      [&] {
        if (!own) own = std::make_unique<Connection>(environment_, connectionText_);
        std::vector<StoredFile> images{{"", "big.png", Blob(1 << 20, 9)}};
        Repository(*own, dialect_).Insert(columns_, {std::string("cut")}, images);
      },
      [&] { return watch.Changed(); }));
  connection_ = std::make_unique<Connection>(environment_, connectionText_);
  repository_ = std::make_unique<Repository>(*connection_, dialect_);
  EXPECT_TRUE(consistent());
  const std::int64_t before = records();
  EXPECT_GE(before, 1);
  Insert({std::string("after")});
  EXPECT_EQ(records(), before + 1);
}

TEST_P(RecordsTest, AfterAnInsertTheDiskRefusedTheNextIsFiledOnceAndTold) {
  if (GetParam() != DbKind::Sqlite) GTEST_SKIP() << "the server writes to a disk of its own";
  const auto records = [&] { return connection_->QueryInt("SELECT COUNT(*) FROM TBMAINZY").value_or(-1); };
  const auto blobs = [&] { return connection_->QueryInt("SELECT COUNT(*) FROM TBIMGTX").value_or(-1); };
  {
    const orvex::FullDisk disk(folder_.path().toStdString(), QFileInfo(folder_.filePath("DIMAGE.sqlite")).size());
    ASSERT_TRUE(disk.IsFull());
    std::vector<StoredFile> images{{"", "big.png", Blob(1 << 20, 9)}};
    EXPECT_THROW(Insert({std::string("refused")}, images), OdbcError);
  }
  // The same connection, once there is room again: each record is filed once and its filing is not told as failed,
  // which would have the user file it again. Its picture and it go in together.
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    std::vector<StoredFile> images{{"", "big.png", Blob(1 << 20, 9)}};
    EXPECT_NO_THROW(Insert({std::string("filed")}, images));
    EXPECT_EQ(records(), i);
    EXPECT_EQ(blobs(), i);
  }
  // And a transaction still takes back together what failed together.
  RefuseDeleting("big.png");
  EXPECT_THROW(repository_->Delete(columns_, {1}), OdbcError);
  EXPECT_EQ(records(), 2);
}

TEST_P(RecordsTest, TwoProgramsWritingAtOnceLoseNothing) {
  constexpr int kEach = 40;
  std::vector<std::string> errors(2);
  const auto insertMany = [&](int writer) {
    try {
      Connection own(environment_, connectionText_);
      Repository repository(own, dialect_);
      for (int i = 0; i < kEach; ++i) {
        std::vector<StoredFile> images{{"", "p.png", Blob(20000, static_cast<std::uint8_t>(i))}};
        const std::int64_t id = repository.Insert(columns_, {std::string("w") + std::to_string(writer)}, images);
        // Reads first, then writes: the other program may hold the file's write lock in between.
        repository.ReplaceFile(id, Named("Sheet"), {"", "s.txt", Blob(100, 1)});
      }
    } catch (const OdbcError& error) {
      errors[static_cast<std::size_t>(writer)] = error.what();
    }
  };
  std::thread other(insertMany, 1);
  insertMany(0);
  other.join();
  EXPECT_EQ(errors, std::vector<std::string>(2));
  EXPECT_EQ(connection_->QueryInt("SELECT COUNT(*) FROM TBMAINZY"), 2 * kEach);
  EXPECT_EQ(connection_->QueryInt("SELECT COUNT(*) FROM TBIMGTX"), 2 * 2 * kEach) << "a picture and a sheet each";
}

TEST_P(RecordsTest, ABlobWhoseRowIsGoneIsNotWrittenBack) {
  std::vector<StoredFile> images{{"", "", Blob{1, 2, 3}}};
  Insert({}, images);
  EXPECT_TRUE(repository_->UpdateFile(images[0].id, Blob{4, 5}));
  EXPECT_EQ(repository_->ReadFile(images[0].id)->bytes, (Blob{4, 5}));
  connection_->Execute("DELETE FROM TBIMGTX");
  EXPECT_FALSE(repository_->UpdateFile(images[0].id, Blob{6}));
}

TEST_P(RecordsTest, TypedValuesAreStoredAsTheirType) {
  std::vector<Param> values;
  const std::vector<std::string> typed{
      "n", "-12", "70000", "9000000000", "2.5e3", "12.345", "", "2024-02-07 10:05:09", "2024-02-07", "1"};
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const auto param = ValueParam(columns_[kFixedColumns + i].type, typed[i]);
    ASSERT_TRUE(param) << typed[i];
    values.push_back(*param);
  }
  const std::int64_t id = Insert(values);
  Statement row = connection_->Query(
      "SELECT \"Small\", \"Count\", \"Big\", \"Ratio\", \"Taken\", \"Day\", \"Done\" FROM TBMAINZY WHERE CID = ?",
      {id});
  ASSERT_TRUE(row.Fetch());
  EXPECT_EQ(row.Int(0), -12);
  EXPECT_EQ(row.Int(1), 70000);
  EXPECT_EQ(row.Int(2), 9000000000LL);
  EXPECT_EQ(row.Double(3), 2500.0);
  EXPECT_EQ(row.Text(4), "2024-02-07 10:05:09");
  EXPECT_EQ(row.Text(5), "2024-02-07");
  EXPECT_EQ(row.Int(6), 1);
  for (auto [type, text] : std::initializer_list<std::pair<ColumnType, const char*>>{{ColumnType::SmallInt, "40000"},
                                                                                     {ColumnType::Int, "0x10"},
                                                                                     {ColumnType::Double, "nan"},
                                                                                     {ColumnType::Double, "inf"},
                                                                                     {ColumnType::Decimal, "1e"},
                                                                                     {ColumnType::Date, "2024-02"},
                                                                                     {ColumnType::Bool, "yes"}}) {
    EXPECT_FALSE(ValueParam(type, text)) << text;
  }
}

TEST_P(RecordsTest, ADecimalIsStoredWithEveryDigitOrRefused) {
  const std::size_t price =
      std::find_if(columns_.begin(), columns_.end(), [](const DbColumn& c) { return c.name == "Price"; }) -
      columns_.begin() - kFixedColumns;
  const auto record = [&](const std::string& text) {
    std::vector<Param> values(price + 1);
    values[price] = text;
    return values;
  };
  const auto stored = [&](std::int64_t id) {
    Statement row = connection_->Query("SELECT \"Price\" FROM TBMAINZY WHERE CID = ?", {id});
    return row.Fetch() ? row.Text(0).value_or("null") : "none";
  };
  const auto records = [&] { return connection_->QueryInt("SELECT COUNT(*) FROM TBMAINZY").value_or(-1); };
  // SQLite keeps a decimal as a double, which holds fifteen digits; a server keeps all thirty-eight. Past its scale
  // a value is rounded, and the digits it rounds away do not count.
  const bool sqlite = GetParam() == DbKind::Sqlite;
  for (auto [text, rounded, keptEverywhere] : std::initializer_list<std::tuple<const char*, const char*, bool>>{
           {"1234567890123.45", "1234567890123.45", true},
           {"-1234567890123.4512", "-1234567890123.45", true},
           {"0.001234567890123456789", "0", true},
           {"123456789012345000000", "123456789012345000000", true},
           {"1234567890123.456", "1234567890123.46", true},
           {"9999999999999999.996", "10000000000000000", true},
           {"12345678901234.567", "12345678901234.57", false},
           {"12345678901234567890123456789012.34", "12345678901234567890123456789012.34", false},
           {"1234567890123456", "1234567890123456", false}}) {
    SCOPED_TRACE(text);
    const std::int64_t before = records();
    std::vector<StoredFile> images{{"", "a.png", Blob(10, 1)}};
    if (keptEverywhere || !sqlite) {
      const std::int64_t id = Insert(record(text), images);
      EXPECT_EQ(CompareNumbers(stored(id), rounded), std::strong_ordering::equal) << stored(id);
      continue;
    }
    try {
      Insert(record(text), images);
      ADD_FAILURE() << "stored as " << stored(records());
    } catch (const DigitsNotKept& refused) {
      EXPECT_EQ(refused.column, "Price");
      EXPECT_EQ(refused.digits, 15);
    }
    EXPECT_EQ(records(), before);
    EXPECT_EQ(connection_->QueryInt("SELECT COUNT(*) FROM TBIMGTX WHERE CFNAME = 'a.png'"), before);
  }
  // A field changed in place is refused alike, and keeps its value.
  const std::int64_t id = Insert(record("12.5"));
  if (sqlite) {
    EXPECT_THROW(repository_->UpdateField(id, Named("Price"), std::string("1234567890123456.78")), DigitsNotKept);
  } else {
    EXPECT_TRUE(repository_->UpdateField(id, Named("Price"), std::string("1234567890123456.78")));
  }
  EXPECT_EQ(CompareNumbers(stored(id), sqlite ? "12.5" : "1234567890123456.78"), std::strong_ordering::equal)
      << stored(id);
}

TEST_P(RecordsTest, SearchesSelectTheRecordsTheySay) {
  for (int i = 0; i < 12; ++i) {
    Insert({std::string(i % 2 ? "a_b" : "axb") + std::to_string(i),
            std::int64_t{i},
            std::int64_t{i},
            {},
            double(i),
            {},
            {},
            SqlTime{"2024-0" + std::to_string(1 + i % 3) + "-" + (i < 6 ? "29" : "01") + " 23:59:59"}});
  }
  EXPECT_EQ(Matches("Note", "a_b*"), 6);
  EXPECT_EQ(Matches("Note", "a*"), 12);
  // A backslash is the character typed, on servers whose LIKE takes it as an escape as well.
  for (const char* text : {"C:\\data\\", "C:\\data\\plate 1", "50% done"}) {
    Insert({std::string(text)});
  }
  for (auto [text, count] : std::initializer_list<std::pair<const char*, int>>{
           {"C:\\data*", 2}, {"*\\", 1}, {"*\\p*", 1}, {"C:\\data\\", 1}, {"50%*", 1}, {"*%*", 1}}) {
    EXPECT_EQ(Matches("Note", text), count) << text;
  }
  EXPECT_EQ(Matches("Count", "5,10"), 6);
  EXPECT_EQ(Matches("Count", "10;5"), 6);
  EXPECT_EQ(Matches("Count", "7;7"), 1);
  EXPECT_EQ(Matches("Count", ">5;<10"), 4);
  EXPECT_EQ(Matches("Ratio", "1,5"), 5);
  // A decimal compares to every digit typed, where the server keeps more of them than a double does; SQLite, which
  // keeps fifteen, refuses the two longer ones.
  const std::string high = "12345678901234567890.12", higher = "12345678901234567890.13";
  const int kept = GetParam() == DbKind::PostgreSql ? 1 : 0;
  Insert({{}, {}, {}, {}, {}, std::string("12.34")});
  for (const std::string& price : {high, higher}) {
    if (kept) Insert({{}, {}, {}, {}, {}, price});
  }
  for (auto [text, count] :
       std::initializer_list<std::pair<std::string, int>>{{"12.34", 1},
                                                          {"012.340", 1},
                                                          {high, kept},
                                                          {">" + high, kept},
                                                          {std::string(higher).append(";").append(high), 2 * kept},
                                                          {"12.34," + high, 1 + kept},
                                                          {">=12.34;<=" + high, 1 + kept}}) {
    EXPECT_EQ(Matches("Price", text), count) << text;
  }
  // February 2024: the 29th at 23:59:59 is inside the span, the 1st too.
  EXPECT_EQ(Matches("Taken", "2024-02"), 4);
  EXPECT_EQ(Matches("Taken", "2024-02-29"), 2);
  EXPECT_EQ(Matches("Taken", "2024-02-29 23:59:59"), 2);
  // A month after an operator counts whole: four records in each of January, February and March.
  for (auto [text, count] : std::initializer_list<std::pair<const char*, int>>{{">=2024-02", 8},
                                                                               {"<=2024-02", 8},
                                                                               {"<>2024-02", 8},
                                                                               {">2024-02", 4},
                                                                               {"<2024-02", 4},
                                                                               {">=2024-02;<=2024-02", 4}}) {
    EXPECT_EQ(Matches("Taken", text), count) << text;
  }
  for (auto [field, text, error] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
           {"Count", "5x", "ids_inputv"},
           {"Count", "1,x", "ids_integerinvalid"},
           {"Count", "1,2,3", "ids_inputv"},
           {"Count", ">5;7", "ids_inputv"},
           {"Small", "99999", "ids_intminmax"},
           {"Taken", "2024-02 12:00", "ids_inputv"},
           {"Count", "1; DROP TABLE TBMAINZY", "ids_integerinvalid"}}) {
    EXPECT_EQ(BuildSearch(dialect_, columns_, {field, text}).error, error) << text;
  }
}

TEST_P(RecordsTest, PagesFollowTheOrderOverTenThousandRecords) {
  {
    Transaction transaction(*connection_);
    for (int i = 0; i < 10000; ++i) {
      connection_->Execute(
          "INSERT INTO TBMAINZY (CID, CTIME, CIMAGE, \"Note\", \"Count\") VALUES (" + NewId() + ", ?, '', ?, ?)",
          {SqlTime{"2024-01-01 00:00:00"}, std::string(i % 2 ? "b" : "a"), std::int64_t{i}});
    }
    transaction.Commit();
  }
  const WhereClause where = *BuildSearch(dialect_, columns_, {}).clause;
  EXPECT_EQ(repository_->Count(CountSql(where), where.params), 10000);
  const auto firstIds = [&](const Order& order, long long page) {
    std::vector<std::int64_t> ids;
    Statement rows = connection_->Query(PageSql(dialect_, where, order, page * 50, 50), where.params);
    while (rows.Fetch()) {
      ids.push_back(*rows.Int(0));
    }
    return ids;
  };
  const std::vector<std::int64_t> last = firstIds({"Note", true}, ClampPage(500, 10000, 50));
  ASSERT_EQ(last.size(), 50u);
  EXPECT_EQ(last.front(), 9901);  // the b's come first, then the a's (odd ids) by CID
  const std::vector<std::int64_t> first = firstIds({"Note", false}, 0);
  EXPECT_EQ(first.front(), 1);
  EXPECT_EQ(first[1], 3);
  EXPECT_EQ(PageCount(10000, 50), 200);
  EXPECT_EQ(ClampPage(250, 10000, 50), 199);
  EXPECT_EQ(ClampPage(3, 0, 50), 0);
}

TEST_P(RecordsTest, DeletingRecordsRemovesEveryBlobTheyReferTo) {
  std::vector<StoredFile> images{{"", "a.png", Blob{1}}, {"", "b.png", Blob{2}}};
  const std::int64_t id = Insert({}, images,
                                 {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                  StoredFile{"", "sheet.pdf", Blob{3}}});
  std::vector<StoredFile> keep{{"", "c.png", Blob{4}}};
  const std::int64_t other = Insert({}, keep);
  EXPECT_EQ(repository_->Count("SELECT COUNT(*) FROM TBIMGTX", {}), 4);

  // A file cell replaced holds one blob, not two.
  ASSERT_TRUE(repository_->ReplaceFile(id, Named("Sheet"), {"", "new.pdf", Blob{5}}));
  EXPECT_EQ(repository_->Count("SELECT COUNT(*) FROM TBIMGTX", {}), 4);

  // Emptying the cell takes its blob, or, when the blob stays, leaves the cell too.
  const auto cell = [&] {
    Statement row = connection_->Query("SELECT " + Quote(dialect_, "Sheet") + " FROM TBMAINZY WHERE CID = ?", {id});
    return row.Fetch() ? row.Text(0).value_or("") : "gone";
  };
  const std::string replaced = cell();
  RefuseDeleting("new.pdf");
  EXPECT_THROW(repository_->ClearFile(id, Named("Sheet")), OdbcError);
  EXPECT_EQ(cell(), replaced);
  AllowDeleting();
  ASSERT_TRUE(repository_->ClearFile(id, Named("Sheet")));
  EXPECT_EQ(cell(), "");
  EXPECT_EQ(repository_->Count("SELECT COUNT(*) FROM TBIMGTX", {}), 3);
  EXPECT_FALSE(repository_->ClearFile(id + 100, Named("Sheet")));
  ASSERT_TRUE(repository_->ReplaceFile(id, Named("Sheet"), {"", "new.pdf", Blob{5}}));

  // A hidden file column still gives its blob up.
  DbColumn hidden = Named("Sheet");
  hidden.visible = false;
  repository_->SaveColumn(hidden, 9);

  // A failing delete leaves records and blobs alike.
  RefuseDeleting("new.pdf");
  EXPECT_THROW(repository_->Delete(columns_, {id}), OdbcError);
  EXPECT_EQ(repository_->Count("SELECT COUNT(*) FROM TBIMGTX", {}), 4);
  EXPECT_EQ(repository_->Count("SELECT COUNT(*) FROM TBMAINZY", {}), 2);

  AllowDeleting();
  repository_->Delete(repository_->LoadColumns(), {id});
  EXPECT_EQ(repository_->Count("SELECT COUNT(*) FROM TBIMGTX", {}), 1);
  EXPECT_TRUE(repository_->ReadFile(keep[0].id));
  EXPECT_EQ(repository_->Count("SELECT COUNT(*) FROM TBMAINZY WHERE CID = ?", {other}), 1);
}

// A file cell whose change fails through a driver that holds no transactions still names a file that is there: the
// old file goes only once the cell names the new one.
TEST_P(RecordsTest, AFileCellWhoseChangeFailsWithoutATransactionKeepsTheFileItNames) {
  if (GetParam() != DbKind::Sqlite) {
    GTEST_SKIP() << "the stand-in driver is SQLite's";
  }
  std::vector<StoredFile> none;
  const std::int64_t record = Insert({}, none,
                                     {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                      std::nullopt, StoredFile{"", "sheet.pdf", Blob{3}}});
  connection_->Execute("CREATE TRIGGER refuse BEFORE UPDATE ON TBMAINZY BEGIN SELECT RAISE(ABORT, 'refused'); END");
  Connection connection(environment_, StandInText());
  Repository repository(connection, dialect_);
  const struct {
    const char* what;
    std::function<bool()> change;
  } cases[] = {
      {"replaced",
       [&] {
         return repository.ReplaceFile(record, Named("Sheet"), {"", "new.pdf", Blob{5}});
       }},
      {"emptied", [&] { return repository.ClearFile(record, Named("Sheet")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(c.change(), OdbcError);
    Statement row = connection_->Query("SELECT \"Sheet\" FROM TBMAINZY WHERE CID = ?", {record});
    ASSERT_TRUE(row.Fetch());
    const std::optional<FileCell> cell = ParseFileCell(row.Text(0).value_or(""));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->fileName, "sheet.pdf");
    const std::optional<StoredFile> file = repository_->ReadFile(cell->id);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->bytes, Blob{3});
  }
}

// Records deleted through a driver that holds no transactions go each with its blobs; one that the database refuses
// to delete keeps every one of them.
TEST_P(RecordsTest, ARecordWhoseDeleteFailsWithoutATransactionKeepsItsBlobs) {
  if (GetParam() != DbKind::Sqlite) {
    GTEST_SKIP() << "the stand-in driver is SQLite's";
  }
  const auto record = [&](std::vector<StoredFile>& images) {
    return Insert({}, images,
                  {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                   StoredFile{"", "sheet.pdf", Blob{3}}});
  };
  std::vector<StoredFile> goes{{"", "a.png", Blob{1}}};
  std::vector<StoredFile> stays{{"", "b.png", Blob{2}}};
  const std::int64_t gone = record(goes);
  const std::int64_t kept = record(stays);
  connection_->Execute("CREATE TRIGGER refuse BEFORE DELETE ON TBMAINZY WHEN OLD.CID = " + std::to_string(kept) +
                       " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  Connection connection(environment_, StandInText());
  Repository repository(connection, dialect_);
  EXPECT_THROW(repository.Delete(columns_, {gone, kept}), OdbcError);
  EXPECT_EQ(repository_->Count("SELECT COUNT(*) FROM TBMAINZY WHERE CID = ?", {gone}), 0);
  EXPECT_FALSE(repository_->ReadFile(goes[0].id));
  Statement row = connection_->Query("SELECT \"Sheet\" FROM TBMAINZY WHERE CID = ?", {kept});
  ASSERT_TRUE(row.Fetch());
  const std::optional<FileCell> sheet = ParseFileCell(row.Text(0).value_or(""));
  ASSERT_TRUE(sheet);
  for (const std::string& id : {stays[0].id, sheet->id}) {
    EXPECT_TRUE(repository_->ReadFile(id)) << id;
  }
  EXPECT_EQ(repository_->Count("SELECT COUNT(*) FROM TBIMGTX", {}), 2);
}

TEST_P(RecordsTest, ColumnSettingsSurviveReconnecting) {
  DbColumn note = Named("Note");
  note.displayName = "Remark";
  note.visible = false;
  note.width = 4000000000LL;
  repository_->SaveColumn(note, 7);
  const std::vector<DbColumn> loaded = repository_->LoadColumns();
  const auto& again = loaded[kFixedColumns];
  EXPECT_EQ(again.displayName, "Remark");
  EXPECT_FALSE(again.visible);
  EXPECT_EQ(again.width, 4000000000LL);
  EXPECT_EQ(again.order, 7);
}

TEST_P(RecordsTest, ColumnsAddedChangedAndDeletedSurviveReconnecting) {
  DbColumn extra = Column("Extra", ColumnType::Decimal);
  extra.scale = 3;
  extra.hasIndex = true;
  repository_->AddColumn(extra, static_cast<int>(columns_.size()));
  columns_ = repository_->LoadColumns();
  ASSERT_EQ(columns_.back().name, "Extra");
  EXPECT_EQ(columns_.back().scale, 3);
  EXPECT_TRUE(columns_.back().hasIndex);

  std::vector<Param> values(columns_.size() - kFixedColumns);
  values.back() = *ValueParam(ColumnType::Decimal, "1.23456");
  const std::int64_t id = Insert(values);
  const auto stored = [&] {
    Statement row = connection_->Query("SELECT \"Extra\" FROM TBMAINZY WHERE CID = ?", {id});
    EXPECT_TRUE(row.Fetch());
    return row.Double(0).value_or(-1);
  };
  EXPECT_DOUBLE_EQ(stored(), 1.235);

  DbColumn changed = columns_.back();
  changed.scale = 1;
  changed.hasIndex = false;
  changed.displayName = "it's";
  repository_->ModifyColumn(columns_.back(), changed, static_cast<int>(columns_.size()) - 1);
  columns_ = repository_->LoadColumns();
  const DbColumn& again = Named("Extra");
  EXPECT_EQ(again.scale, 1);
  EXPECT_FALSE(again.hasIndex);
  EXPECT_EQ(again.displayName, "it's");
  EXPECT_DOUBLE_EQ(stored(), 1.2);

  std::vector<DbColumn> reordered = columns_;
  std::swap(reordered[kFixedColumns].order, reordered[kFixedColumns + 1].order);
  repository_->SaveOrder(reordered);
  columns_ = repository_->LoadColumns();
  EXPECT_EQ(Named("Note").order, reordered[kFixedColumns].order);
  EXPECT_EQ(Named("Small").order, reordered[kFixedColumns + 1].order);

  repository_->DeleteColumn(Named("Extra"));
  columns_ = repository_->LoadColumns();
  EXPECT_EQ(columns_.size(), AllTypes().size());
  EXPECT_EQ(repository_->Count("SELECT COUNT(*) FROM TBCFGPZ WHERE CID = ?", {FoldName(dialect_, "Extra")}), 0);
}

// A column that another program made, or whose row went, keeps what is changed in it: its row is made then.
TEST_P(RecordsTest, ChangesToAColumnWithoutARowSurviveReconnecting) {
  connection_->Execute("ALTER TABLE TBMAINZY ADD " + ColumnDefinition(dialect_, Column("Extra", ColumnType::Text)));
  const std::string folded = FoldName(dialect_, "Extra");
  enum class Save { Definition, Settings, Order };
  struct Case {
    const char* what;
    Save save;
    std::function<void(DbColumn&)> change;
  };
  const Case cases[] = {
      {"display name", Save::Definition, [](DbColumn& c) { c.displayName = "Remark"; }},
      {"default", Save::Definition, [](DbColumn& c) { c.defaultValue = "none"; }},
      {"value list", Save::Definition,
       [](DbColumn& c) {
         c.valueList = JoinValueList({"a", "b"});
         c.enumerationOnly = true;
       }},
      {"visibility", Save::Settings, [](DbColumn& c) { c.visible = false; }},
      {"width", Save::Settings, [](DbColumn& c) { c.width = kWholeWidth / 3; }},
      {"order", Save::Order, [](DbColumn& c) { c.order = kFixedColumns; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    connection_->Execute("DELETE FROM TBCFGPZ WHERE CID = ?", {folded});
    std::vector<DbColumn> columns = repository_->LoadColumns();
    ASSERT_EQ(columns.back().name, "Extra");
    const DbColumn before = columns.back();
    DbColumn& extra = columns.back();
    c.change(extra);
    switch (c.save) {
      case Save::Definition: repository_->ModifyColumn(before, extra, extra.order); break;
      case Save::Settings: repository_->SaveColumn(extra, extra.order); break;
      case Save::Order: repository_->SaveOrder(columns); break;
    }
    Connection again(environment_, connectionText_);
    const DbColumn loaded = Repository(again, dialect_).LoadColumns().back();
    EXPECT_EQ(loaded.name, "Extra");
    EXPECT_EQ(loaded.type, ColumnType::Text);
    EXPECT_EQ(loaded.displayName, extra.displayName);
    EXPECT_EQ(loaded.defaultValue, extra.defaultValue);
    EXPECT_EQ(loaded.valueList, extra.valueList);
    EXPECT_EQ(loaded.enumerationOnly, extra.enumerationOnly);
    EXPECT_EQ(loaded.visible, extra.visible);
    EXPECT_EQ(loaded.width, extra.width);
    EXPECT_EQ(loaded.order, extra.order);
    EXPECT_EQ(repository_->Count("SELECT COUNT(*) FROM TBCFGPZ WHERE CID = ?", {folded}), 1);
  }
}

// A column that another program deleted while this one still lists it is given no row by a save: a row left over
// would stop a column added later under its name from having its own.
TEST_P(RecordsTest, SavingAColumnThatAnotherProgramDeletedLeavesNoRow) {
  repository_->AddColumn(Column("Extra", ColumnType::Text), static_cast<int>(columns_.size()));
  const std::vector<DbColumn> listed = repository_->LoadColumns();
  ASSERT_EQ(listed.back().name, "Extra");
  {
    Connection other(environment_, connectionText_);
    Repository(other, dialect_).DeleteColumn(listed.back());
  }
  const std::string folded = FoldName(dialect_, "Extra");
  DbColumn extra = listed.back();
  extra.width = kWholeWidth / 3;
  repository_->SaveColumn(extra, extra.order);
  repository_->SaveOrder(listed);
  EXPECT_EQ(repository_->Count("SELECT COUNT(*) FROM TBCFGPZ WHERE CID = ?", {folded}), 0);

  repository_->AddColumn(Column("Extra", ColumnType::Text), static_cast<int>(listed.size()) - 1);
  EXPECT_EQ(repository_->LoadColumns().back().name, "Extra");
}

// An index that another table has under the name that a column's index would have is not the column's; SQLite's
// catalogue lists the indexes of every table in the file, PostgreSQL's those of a record table in another schema.
TEST_P(RecordsTest, AnIndexOfAnotherTableIsNotTheColumns) {
  const std::string index = Quote(dialect_, IndexName(dialect_, "Small"));
  const auto indexOn = [&](const std::string& table) { return "CREATE INDEX " + index + " ON " + table + " (X)"; };
  std::vector<std::string> others{"TBOTHER"};
  if (GetParam() == DbKind::PostgreSql) {
    connection_->Execute("CREATE SCHEMA other");
    others.emplace_back("other.TBMAINZY");
  }
  for (const std::string& other : others) {
    connection_->Execute("CREATE TABLE " + other + " (X INT)");
    connection_->Execute(indexOn(other));
    columns_ = repository_->LoadColumns();
    EXPECT_FALSE(Named("Small").hasIndex) << other;
    EXPECT_TRUE(Named("Note").hasIndex) << other;
    connection_->Execute("DROP TABLE " + other);
  }
  if (GetParam() == DbKind::PostgreSql) {
    connection_->Execute("DROP SCHEMA other");
  }
}

TEST_P(RecordsTest, AColumnWhoseAddFailsLeavesTheSchemaAsItWasAndCanBeAddedAgain) {
  const std::int64_t record = Insert({});
  const std::string folded = FoldName(dialect_, "Extra");
  // A table that another program changed: an index that takes the new column's index name, or the column itself.
  const auto takeIndexName = [&](Connection& connection) {
    connection.Execute("CREATE INDEX " + Quote(dialect_, IndexName(dialect_, "Extra")) + " ON TBMAINZY (CTIME)");
  };
  const auto takeColumn = [&](Connection& connection) {
    connection.Execute("ALTER TABLE TBMAINZY ADD " + ColumnDefinition(dialect_, Column("Extra", ColumnType::Int)));
  };
  struct Case {
    const char* what;
    bool committing;  // as a server that commits each change of its schema by itself
    std::function<void(Connection&)> change;
    bool columnStays;
  };
  const Case cases[] = {
      {"the index fails after the column was made", false, takeIndexName, false},
      {"the index fails after the row and the column were committed", true, takeIndexName, false},
      {"the column fails after the row was committed", true, takeColumn, true},
  };
  for (const Case& c : cases) {
    // SQLite's driver can be told to run every statement on its own, committed, as those servers do.
    if (c.committing && GetParam() != DbKind::Sqlite) {
      continue;
    }
    SCOPED_TRACE(c.what);
    Connection connection(environment_, connectionText_ + (c.committing ? ";NoTXN=1" : ""));
    Repository repository(connection, dialect_);
    c.change(connection);
    const std::vector<DbColumn> before = repository.LoadColumns();
    DbColumn extra = Column("Extra", ColumnType::Decimal);
    extra.hasIndex = true;
    EXPECT_THROW(repository.AddColumn(extra, static_cast<int>(before.size())), OdbcError);
    const std::vector<DbColumn> after = repository.LoadColumns();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.back().name, before.back().name);
    EXPECT_EQ(after.back().type, before.back().type);
    EXPECT_EQ(repository.Count("SELECT COUNT(*) FROM TBCFGPZ WHERE CID = ?", {folded}), 0);
    EXPECT_EQ(repository.Count("SELECT COUNT(*) FROM TBMAINZY WHERE CID = ?", {record}), 1);
    EXPECT_EQ(std::ranges::count(after, "Extra", &DbColumn::name), c.columnStays ? 1 : 0);

    // Once what was in the way is gone, the same column is made.
    connection.Execute(c.columnStays ? "ALTER TABLE TBMAINZY DROP COLUMN " + Quote(dialect_, "Extra")
                                     : DropIndexSql(dialect_, "Extra"));
    repository.AddColumn(extra, static_cast<int>(before.size()));
    const std::vector<DbColumn> added = repository.LoadColumns();
    ASSERT_EQ(added.size(), before.size() + (c.columnStays ? 0 : 1));
    EXPECT_EQ(added.back().name, "Extra");
    EXPECT_TRUE(added.back().hasIndex);
    repository.DeleteColumn(added.back());
  }
}

// A column whose add fails through a driver that holds no transactions names its row where the row stays without
// the column, as where the link to the server was lost before the row could be taken out: the row shows nowhere, and
// keeps a column of its name from being added until it is removed.
TEST_P(RecordsTest, ARowThatAFailedColumnAddLeavesWithoutItsColumnIsNamed) {
  if (GetParam() != DbKind::Sqlite) {
    GTEST_SKIP() << "the stand-in driver is SQLite's";
  }
  const std::string folded = FoldName(dialect_, "Extra");
  const struct {
    const char* lostAt;
    bool indexInTheWay;  // another index takes the name of the column's
    bool named;
    bool columnStays;
    bool rowStays;
  } cases[] = {
      {"", true, false, false, false},
      {"ALTER TABLE TBMAINZY ADD", false, true, false, true},
      {"CREATE INDEX", false, false, true, true},
      {"DELETE FROM TBCFGPZ", true, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lostAt);
    if (c.indexInTheWay) {
      Connection(environment_, connectionText_)
          .Execute("CREATE INDEX " + Quote(dialect_, IndexName(dialect_, "Extra")) + " ON TBMAINZY (CTIME)");
    }
    bool rowLeft = false;
    {
      qputenv("ODBC_STANDIN_LOSE_LINK_AT", c.lostAt);
      const auto found = qScopeGuard([] { qunsetenv("ODBC_STANDIN_LOSE_LINK_AT"); });
      Connection connection(environment_, StandInText());
      Repository repository(connection, dialect_);
      DbColumn extra = Column("Extra", ColumnType::Decimal);
      extra.hasIndex = true;
      EXPECT_THROW(repository.AddColumn(extra, static_cast<int>(columns_.size()), &rowLeft), OdbcError);
    }
    EXPECT_EQ(rowLeft, c.named);
    Connection again(environment_, connectionText_);
    Repository seen(again, dialect_);
    const bool columnStays = seen.LoadColumns().back().name == "Extra";
    EXPECT_EQ(columnStays, c.columnStays);
    EXPECT_EQ(seen.Count("SELECT COUNT(*) FROM TBCFGPZ WHERE CID = ?", {folded}), c.rowStays ? 1 : 0);
    if (columnStays) {
      again.Execute("ALTER TABLE TBMAINZY DROP COLUMN " + Quote(dialect_, "Extra"));
    }
    again.Execute("DELETE FROM TBCFGPZ WHERE CID = ?", {folded});
    if (c.indexInTheWay) {
      again.Execute(DropIndexSql(dialect_, "Extra"));
    }
  }
}

TEST_P(RecordsTest, AColumnWhoseDeleteFailsKeepsItsValuesRowAndIndexAndCanBeDeletedAgain) {
  // What another program made that keeps the column from being dropped: SQLite drops no column that another index
  // names, PostgreSQL none that a view reads.
  const bool sqlite = GetParam() == DbKind::Sqlite;
  const std::string keeper = sqlite ? "INDEX" : "VIEW";
  const std::string keeps =
      "CREATE " + keeper + " keeper " + (sqlite ? "ON TBMAINZY (\"Extra\")" : "AS SELECT \"Extra\" FROM TBMAINZY");
  const std::string folded = FoldName(dialect_, "Extra");
  struct Case {
    const char* what;
    bool committing;  // as a server that commits each change of its schema by itself
    bool listed;      // added here, with its row and index, rather than by another program
  };
  const Case cases[] = {
      {"in one transaction", false, true},
      {"each change committed", true, true},
      {"each change committed, a column without a row", true, false},
  };
  for (const Case& c : cases) {
    // SQLite's driver can be told to run every statement on its own, committed, as those servers do.
    if (c.committing && !sqlite) {
      continue;
    }
    SCOPED_TRACE(c.what);
    Connection connection(environment_, connectionText_ + (c.committing ? ";NoTXN=1" : ""));
    Repository repository(connection, dialect_);
    DbColumn extra = Column("Extra", ColumnType::Text);
    extra.displayName = "Remark";
    extra.valueList = JoinValueList({"a", "b"});
    extra.hasIndex = true;
    if (c.listed) {
      repository.AddColumn(extra, static_cast<int>(columns_.size()));
    } else {
      connection.Execute("ALTER TABLE TBMAINZY ADD " + ColumnDefinition(dialect_, extra));
    }
    const std::vector<DbColumn> before = repository.LoadColumns();
    std::vector<StoredFile> images;
    const std::int64_t record = repository.Insert(before, {}, images);
    ASSERT_TRUE(repository.UpdateField(record, before.back(), std::string("kept")));
    connection.Execute(keeps);

    EXPECT_THROW(repository.DeleteColumn(before.back()), OdbcError);
    const std::vector<DbColumn> after = repository.LoadColumns();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.back().name, "Extra");
    EXPECT_EQ(after.back().type, ColumnType::Text);
    EXPECT_EQ(after.back().displayName, c.listed ? "Remark" : "Extra");
    EXPECT_EQ(after.back().valueList, c.listed ? extra.valueList : "");
    EXPECT_EQ(after.back().order, before.back().order);
    EXPECT_EQ(after.back().hasIndex, c.listed);
    EXPECT_EQ(repository.Count("SELECT COUNT(*) FROM TBCFGPZ WHERE CID = ?", {folded}), c.listed ? 1 : 0);
    {
      Statement value = repository.QueryField(record, after.back());
      ASSERT_TRUE(value.Fetch());
      EXPECT_EQ(value.Text(0), "kept");
    }

    // Once what was in the way is gone, the column goes.
    connection.Execute("DROP " + keeper + " keeper");
    repository.DeleteColumn(after.back());
    EXPECT_EQ(repository.LoadColumns().size(), before.size() - 1);
    EXPECT_EQ(repository.Count("SELECT COUNT(*) FROM TBCFGPZ WHERE CID = ?", {folded}), 0);
  }
}

// A record stored through a driver that holds no transactions stays stored where its id cannot be read back, as over
// a link lost after the insert: it is not reported failed, so that it is not filed a second time.
TEST_P(RecordsTest, ARecordInsertedWithoutATransactionWhoseIdCannotBeReadIsStored) {
  if (GetParam() != DbKind::Sqlite) {
    GTEST_SKIP() << "the stand-in driver is SQLite's";
  }
  qputenv("ODBC_STANDIN_LOSE_LINK_AT", std::string(dialect_.lastId).c_str());
  const auto found = qScopeGuard([] { qunsetenv("ODBC_STANDIN_LOSE_LINK_AT"); });
  Connection connection(environment_, StandInText());
  Repository repository(connection, dialect_);
  std::vector<StoredFile> images{{"", "a.png", Blob{1, 2}}};
  EXPECT_NO_THROW(repository.Insert(columns_, {std::string("once")}, images));
  EXPECT_TRUE(connection.Lost());
  ASSERT_FALSE(images[0].id.empty());
  EXPECT_EQ(repository_->Count("SELECT COUNT(*) FROM TBMAINZY WHERE CIMAGE = ?", {images[0].id}), 1);
}

// Every change runs through a driver that holds no transactions, each statement committed by itself: what it made
// reads back through a connection made after it.
TEST_P(RecordsTest, EachChangeIsMadeThroughADriverWithoutTransactions) {
  if (GetParam() != DbKind::Sqlite) {
    GTEST_SKIP() << "the stand-in driver is SQLite's";
  }
  Connection connection(environment_, StandInText());
  Repository repository(connection, dialect_);
  std::optional<Connection> reading;
  std::optional<Repository> seen;
  std::int64_t record = 0;
  std::vector<StoredFile> images{{"", "a.png", Blob{1, 2}}};
  const auto sheet = [&] {
    Statement row = reading->Query("SELECT \"Sheet\" FROM TBMAINZY WHERE CID = ?", {record});
    return row.Fetch() ? ParseFileCell(row.Text(0).value_or("")) : std::nullopt;
  };
  const auto blobs = [&] { return seen->Count("SELECT COUNT(*) FROM TBIMGTX", {}); };
  const auto bytes = [&](const std::string& id) {
    const std::optional<StoredFile> file = seen->ReadFile(id);
    return file ? file->bytes : Blob{};
  };
  DbColumn extra = Column("Extra", ColumnType::Decimal);
  extra.scale = 3;
  extra.hasIndex = true;
  const struct {
    const char* what;
    std::function<void()> change;
    std::function<void()> readBack;
  } cases[] = {
      {"a record inserted",
       [&] {
         std::vector<Param> values(columns_.size() - kFixedColumns);
         values[0] = std::string("it's");
         record = repository.Insert(columns_, values, images,
                                    {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                     StoredFile{"", "sheet.pdf", Blob{3}}});
       },
       [&] {
         Statement row = reading->Query("SELECT CIMAGE, \"Note\" FROM TBMAINZY WHERE CID = ?", {record});
         ASSERT_TRUE(row.Fetch());
         EXPECT_EQ(row.Text(0), images[0].id);
         EXPECT_EQ(row.Text(1), "it's");
         EXPECT_EQ(bytes(images[0].id), (Blob{1, 2}));
         ASSERT_TRUE(sheet());
         EXPECT_EQ(bytes(sheet()->id), Blob{3});
       }},
      {"a file cell replaced",
       [&] {
         EXPECT_TRUE(repository.ReplaceFile(record, Named("Sheet"), {"", "new.pdf", Blob{5}}));
       },
       [&] {
         ASSERT_TRUE(sheet());
         EXPECT_EQ(sheet()->fileName, "new.pdf");
         EXPECT_EQ(bytes(sheet()->id), Blob{5});
         EXPECT_EQ(blobs(), 2);
       }},
      {"a file cell emptied", [&] { EXPECT_TRUE(repository.ClearFile(record, Named("Sheet"))); },
       [&] {
         EXPECT_FALSE(sheet());
         EXPECT_EQ(blobs(), 1);
       }},
      {"a column added", [&] { repository.AddColumn(extra, static_cast<int>(columns_.size())); },
       [&] {
         const DbColumn added = seen->LoadColumns().back();
         EXPECT_EQ(added.name, "Extra");
         EXPECT_EQ(added.scale, 3);
         EXPECT_TRUE(added.hasIndex);
       }},
      {"a column changed",
       [&] {
         const DbColumn before = repository.LoadColumns().back();
         DbColumn after = before;
         after.displayName = "Remark";
         after.scale = 1;
         after.hasIndex = false;
         repository.ModifyColumn(before, after, before.order);
       },
       [&] {
         const DbColumn changed = seen->LoadColumns().back();
         EXPECT_EQ(changed.name, "Extra");
         EXPECT_EQ(changed.displayName, "Remark");
         EXPECT_EQ(changed.scale, 1);
         EXPECT_FALSE(changed.hasIndex);
       }},
      {"the columns reordered",
       [&] {
         std::vector<DbColumn> reordered = repository.LoadColumns();
         std::swap(reordered[kFixedColumns].order, reordered[kFixedColumns + 1].order);
         repository.SaveOrder(reordered);
       },
       [&] {
         const std::vector<DbColumn> loaded = seen->LoadColumns();
         EXPECT_EQ(loaded[kFixedColumns].order, kFixedColumns + 1);
         EXPECT_EQ(loaded[kFixedColumns + 1].order, kFixedColumns);
       }},
      {"a column deleted", [&] { repository.DeleteColumn(repository.LoadColumns().back()); },
       [&] {
         EXPECT_EQ(seen->LoadColumns().size(), columns_.size());
         EXPECT_EQ(seen->Count("SELECT COUNT(*) FROM TBCFGPZ WHERE CID = ?", {FoldName(dialect_, "Extra")}), 0);
       }},
      {"the record deleted", [&] { repository.Delete(columns_, {record}); },
       [&] {
         EXPECT_EQ(seen->Count("SELECT COUNT(*) FROM TBMAINZY", {}), 0);
         EXPECT_EQ(blobs(), 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.change();
    } catch (const OdbcError& error) {
      ADD_FAILURE() << error.Text();
      continue;
    }
    seen.reset();
    reading.emplace(environment_, connectionText_);
    seen.emplace(*reading, dialect_);
    c.readBack();
  }
}

TEST_P(RecordsTest, AnExistingDatabaseIsTakenAsItIs) {
  if (!dialect_.createDatabase) {
    GTEST_SKIP() << "this dialect makes no database on a server";
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_NO_THROW(CreateDatabase(*connection_, dialect_, "DImageMixed"));
  }
  Connection reached(environment_, ConnectionText(dialect_,
                                                  {"PostgreSQL Unicode", std::getenv("DB_TEST_POSTGRES_SOCKET"),
                                                   "postgres", "", "DImageMixed", ""},
                                                  true));
  EXPECT_EQ(reached.QueryInt("SELECT 1"), 1);
}

// A database kept in the user's own folders: letters past ASCII and a ";" in the path name that same file, once
// made and when opened again.
TEST(SqliteFile, AFolderOfAnyNameHoldsTheDatabase) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  Environment environment;
  for (const char* folder : {"Proben/Größe 1", "échantillons", "样品", "a;b c%41?#", "plain"}) {
    SCOPED_TRACE(folder);
    ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromUtf8(folder)));
    const QDir place(root.filePath(QString::fromUtf8(folder)));
    // The second as a share's name starts, with two slashes.
    for (const QString& file : {place.filePath("DIMAGE.sqlite"), "/" + place.filePath("SHARED.sqlite")}) {
      const Dialect& dialect = DialectOf(DbKind::Sqlite);
      const ConnectionSettings settings{"SQLite3", "", "", "", "DIMAGE", file.toStdString()};
      {
        Connection made(environment, ConnectionText(dialect, settings, true, true));
        Repository(made, dialect).Create(DefaultColumns());
      }
      EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
      Connection opened(environment, ConnectionText(dialect, settings, true, false));
      EXPECT_EQ(Repository(opened, dialect).LoadColumns().size(), DefaultColumns().size());
    }
  }
}

}  // namespace
}  // namespace skylarq::db
