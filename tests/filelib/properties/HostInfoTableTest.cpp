// The adapter to the host's image-information table, over a scripted table
// object and over the host library itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filelib/properties/CZrHostInfoTable.h"
#include "filelib/core/CZrImageInfo.h"
#include "tamblin/IJivImgInfo.h"
#include "zrwin/zrabi.h"

namespace {

// A table object with given dimensions and cells "r<row>c<col>" padded to
// seven characters; counts the attribute fetches.
class ScriptedTable : public IJivImgInfo {
 public:
  // The accept value is what AttachInfo answers, 0 standing for a refused store. The release
  // counter belongs to the caller because it must outlive this object.
  ScriptedTable(uint32_t rows, uint32_t columns, int32_t accept, int* released)
      : m_rows(rows), m_columns(columns), m_accept(accept), m_released(released) {}
  int32_t AttachInfo(IZrImageInfo* store) override {
    attachedStore = store;
    return m_accept;
  }
  void DetachInfo() override {}
  uint32_t GetVersion() override { return 1; }
  uint32_t GetRowCount() override { return m_rows; }
  uint32_t GetColumnCount() override { return m_columns; }
  const char* GetCellText(uint32_t row, uint32_t column) override {
    // The one empty text in the table, for the case where there is nothing to copy.
    if (row == 0 && column == 2) return "";
    // The member keeps the returned pointer valid until the next call for a text. Row 1, column 1
    // gives "r1c1xxx", seven characters as long as both indexes have one digit.
    m_text = "r" + std::to_string(row) + "c" + std::to_string(column) + "xxx";
    return m_text.c_str();
  }
  uint32_t GetCellNumber(uint32_t row, uint32_t column) override { return 100 * row + column; }
  uint32_t GetRowKey(uint32_t) override { return 0; }
  const char* GetColumnName(uint32_t) override { return ""; }
  void Release() override {
    // Counted before the delete, since the pointer to the counter is a member of the object that
    // goes away.
    ++*m_released;
    delete this;
  }
  uint32_t GetColumnAttribute(uint32_t row, uint32_t column, uint32_t reserved) override {
    ++attributeFetches;
    // The row is part of the value, so a cached attribute shows which row it was fetched for:
    // column 1 gives 0x51 from row 1 but 0x41 from row 0.
    return 0x40 + column + 16 * row + reserved;
  }
  virtual ~ScriptedTable() {}

  IZrImageInfo* attachedStore = nullptr;
  int attributeFetches = 0;

 private:
  uint32_t m_rows, m_columns;
  int32_t m_accept;
  int* m_released;
  std::string m_text;
};

// The seven-word block that GetCell takes. Word 0 is its size in bytes, 7 * 4 = 28. Word 4 goes in
// as the buffer's capacity and comes back as the text length, or as the cell's number when there
// is no buffer; word 5 receives the attribute and word 6 carries the buffer's address.
struct Cell {
  uint32_t w[7];
  Cell(uint32_t row, uint32_t column, uint32_t capacity, uint32_t attr, void* buffer) {
    w[0] = 28; w[1] = 1; w[2] = row; w[3] = column; w[4] = capacity; w[5] = attr;
    w[6] = ZrPtrToWord(buffer);
  }
};

class HostInfoTable : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CZrImageInfo::Create(&store), nullptr); }
  void TearDown() override { store->Release(); }
  // The adapter takes over the scripted object and releases it, so the tests never delete it. A
  // second call in one test replaces the previous adapter, and the raw pointer then refers to the
  // new object.
  CZrHostInfoTable* Make(uint32_t rows, uint32_t columns, int32_t accept = 1) {
    scripted = new ScriptedTable(rows, columns, accept, &released);
    table.reset(new CZrHostInfoTable(scripted));
    return table.get();
  }
  CZrImageInfo* store = nullptr;
  ScriptedTable* scripted = nullptr;
  std::unique_ptr<CZrHostInfoTable> table;
  int released = 0;
};

}  // namespace

TEST_F(HostInfoTable, InitHandsTheStoreOrAnswersNoData) {
  CZrHostInfoTable* t = Make(2, 3);
  // A null store is refused but does not spoil the adapter: the next Init on the same object
  // succeeds.
  EXPECT_EQ(t->Init(nullptr), kZrflNoData);
  EXPECT_EQ(t->Init(store), kZrflOk);
  EXPECT_EQ(scripted->attachedStore, store);
  EXPECT_TRUE(t->IsAvailable());
}

TEST_F(HostInfoTable, RefusedStoreMakesBothCommandsAnswerTen) {
  CZrHostInfoTable* t = Make(2, 3, 0);
  // Init answers success even though the object refused the store; the refusal shows only in the
  // commands that follow.
  EXPECT_EQ(t->Init(store), kZrflOk);
  // The 77s must survive, as no dimensions are written when there is no table.
  uint32_t dims[4] = {16, 1, 77, 77};
  EXPECT_EQ(t->GetDimensions(dims), kZrflNoHostTable);
  EXPECT_EQ(dims[2], 77u);
  Cell c(0, 0, 0, 0, nullptr);
  EXPECT_EQ(t->GetCell(c.w), kZrflNoHostTable);
}

TEST_F(HostInfoTable, DimensionsAcceptedOnlyWithinRange) {
  // The cases sit on both sides of the limits: 1 and 6 rows pass while 0 and 7 do not, 3 and 5
  // columns pass while 2 and 6 do not.
  struct Row {
    uint32_t rows, columns;
    ZrflResult result;
  } rows[] = {{1, 3, kZrflOk}, {6, 5, kZrflOk}, {7, 3, kZrflTableRejected},
              {0, 3, kZrflTableRejected}, {3, 2, kZrflTableRejected}, {3, 6, kZrflTableRejected}};
  for (const Row& r : rows) {
    CZrHostInfoTable* t = Make(r.rows, r.columns);
    ASSERT_EQ(t->Init(store), kZrflOk);
    uint32_t dims[4] = {16, 1, 0, 0};
    EXPECT_EQ(t->GetDimensions(dims), r.result) << r.rows << "x" << r.columns;
    // Unlike with a refused store, the dimensions are written even when the answer is a rejection.
    EXPECT_EQ(dims[2], r.rows);
    EXPECT_EQ(dims[3], r.columns);
    // A rejected table has no accepted dimensions: cells answer 5.
    Cell c(0, 0, 0, 0, nullptr);
    EXPECT_EQ(t->GetCell(c.w), r.result == kZrflOk ? kZrflOk : kZrflNoData);
  }
}

TEST_F(HostInfoTable, CellBeforeDimensionsAnswersFive) {
  CZrHostInfoTable* t = Make(2, 3);
  ASSERT_EQ(t->Init(store), kZrflOk);
  // The cell itself would be in range; it is refused because GetDimensions has to accept the table
  // first.
  Cell c(0, 0, 0, 0, nullptr);
  EXPECT_EQ(t->GetCell(c.w), kZrflNoData);
}

TEST_F(HostInfoTable, CellsOutOfRangeAnswerFour) {
  CZrHostInfoTable* t = Make(2, 3);
  ASSERT_EQ(t->Init(store), kZrflOk);
  uint32_t dims[4] = {16, 1, 0, 0};
  ASSERT_EQ(t->GetDimensions(dims), kZrflOk);
  // An index equal to the count is the first one out of range. The largest row value would slip
  // through a check that treated it as signed or added one to it.
  Cell rowEnd(2, 0, 0, 0, nullptr), colEnd(0, 3, 0, 0, nullptr), huge(0xFFFFFFFFu, 0, 0, 0, nullptr);
  EXPECT_EQ(t->GetCell(rowEnd.w), kZrflBadParameter);
  EXPECT_EQ(t->GetCell(colEnd.w), kZrflBadParameter);
  EXPECT_EQ(t->GetCell(huge.w), kZrflBadParameter);
}

TEST_F(HostInfoTable, NumberWithoutBufferTouchesOnlyWordFour) {
  CZrHostInfoTable* t = Make(2, 3);
  ASSERT_EQ(t->Init(store), kZrflOk);
  uint32_t dims[4] = {16, 1, 0, 0};
  ASSERT_EQ(t->GetDimensions(dims), kZrflOk);
  // With a null buffer the cell's number is asked for, 100 * 1 + 2 = 102. The odd attribute value
  // must come back unchanged, as no attribute is fetched on this path.
  Cell c(1, 2, 0, 0x1234, nullptr);
  Cell before = c;
  EXPECT_EQ(t->GetCell(c.w), kZrflOk);
  EXPECT_EQ(c.w[4], 102u);
  for (int i : {0, 1, 2, 3, 5, 6}) EXPECT_EQ(c.w[i], before.w[i]) << i;
  EXPECT_EQ(scripted->attributeFetches, 0);
}

TEST_F(HostInfoTable, TextCopiedWithoutNulAndAttributeFetchedOncePerColumn) {
  CZrHostInfoTable* t = Make(2, 3);
  ASSERT_EQ(t->Init(store), kZrflOk);
  uint32_t dims[4] = {16, 1, 0, 0};
  ASSERT_EQ(t->GetDimensions(dims), kZrflOk);
  char buf[16];
  std::memset(buf, '#', sizeof buf);
  // The capacity is one more than the seven characters, so the eighth byte staying '#' proves that
  // no NUL was written.
  Cell c(1, 1, 8, 0, buf);
  EXPECT_EQ(t->GetCell(c.w), kZrflOk);
  EXPECT_EQ(c.w[4], 7u);
  EXPECT_EQ(std::string(buf, 8), "r1c1xxx#");
  EXPECT_EQ(c.w[5], 0x40u + 1 + 16);
  // Same column, another row: the cached attribute of the first fetch.
  Cell d(0, 1, 8, 0, buf);
  EXPECT_EQ(t->GetCell(d.w), kZrflOk);
  EXPECT_EQ(d.w[5], 0x40u + 1 + 16);
  EXPECT_EQ(scripted->attributeFetches, 1);
  // Not wanted: word 5 and the cache stay as they are.
  Cell e(0, 0, 8, CZrHostInfoTable::kNoAttribute, buf);
  EXPECT_EQ(t->GetCell(e.w), kZrflOk);
  EXPECT_EQ(e.w[5], CZrHostInfoTable::kNoAttribute);
  EXPECT_EQ(scripted->attributeFetches, 1);
}

TEST_F(HostInfoTable, TextLongerThanTheStatedBufferIsNotCopied) {
  CZrHostInfoTable* t = Make(2, 3);
  ASSERT_EQ(t->Init(store), kZrflOk);
  uint32_t dims[4] = {16, 1, 0, 0};
  ASSERT_EQ(t->GetDimensions(dims), kZrflOk);
  char buf[16];
  std::memset(buf, '#', sizeof buf);
  // The buffer really has 16 bytes, so the refusal depends on the stated capacity alone; 6 is one
  // short of the text. Word 4 still reports the length needed.
  for (uint32_t capacity : {0u, 6u}) {
    Cell c(1, 0, capacity, 0, buf);
    EXPECT_EQ(t->GetCell(c.w), kZrflBadParameter);
    EXPECT_EQ(c.w[4], 7u);
    EXPECT_EQ(buf[0], '#');
  }
  // An empty text copies nothing and leaves word 4 alone.
  Cell empty(0, 2, 5, CZrHostInfoTable::kNoAttribute, buf);
  EXPECT_EQ(t->GetCell(empty.w), kZrflOk);
  EXPECT_EQ(empty.w[4], 5u);
  EXPECT_EQ(buf[0], '#');
}

TEST_F(HostInfoTable, ReleaseReleasesTheInnerObjectOnce) {
  CZrHostInfoTable* t = Make(2, 3);
  ASSERT_EQ(t->Init(store), kZrflOk);
  t->Release();
  EXPECT_EQ(released, 1);
  // The adapter outlives its inner object: after Release it answers as if there were no table, and
  // its destructor must not release a second time.
  uint32_t dims[4] = {16, 1, 0, 0};
  EXPECT_EQ(t->GetDimensions(dims), kZrflNoHostTable);
  table.reset();
  EXPECT_EQ(released, 1);
}

TEST_F(HostInfoTable, HostLibraryShowsTheStoresItems) {
  // The key is declared before its value is set. An ASSERT in here leaves only the lambda, not the
  // test.
  auto setInt = [&](uint32_t key, uint32_t v) {
    ASSERT_EQ(store->DeclareKey(key), nullptr);
    ASSERT_EQ(store->SetValue(key, 3, 4, &v, 0), nullptr);
  };
  // Built without a scripted object, the adapter works on the host library. An empty store is no
  // error for Init, but leaves the table unavailable.
  CZrHostInfoTable empty;
  ASSERT_EQ(empty.Init(store), kZrflOk);
  EXPECT_FALSE(empty.IsAvailable());  // nothing to show

  const char model[] = "ZERIN R7Q  ";
  ASSERT_EQ(store->DeclareKey(0x0110), nullptr);
  // The size counts the closing NUL, 12 bytes in all. The two trailing spaces are stored too, yet
  // the table shows the model without them.
  ASSERT_EQ(store->SetValue(0x0110, 2, sizeof model, model, 0), nullptr);
  setInt(0x10000, 640);
  setInt(0x10001, 480);
  double t = 0.004;
  ASSERT_EQ(store->DeclareKey(0x829A), nullptr);
  ASSERT_EQ(store->SetValue(0x829A, 4, 8, &t, 0), nullptr);

  CZrHostInfoTable table;
  ASSERT_EQ(table.Init(store), kZrflOk);
  uint32_t dims[4] = {16, 1, 0, 0};
  ASSERT_EQ(table.GetDimensions(dims), kZrflOk);
  EXPECT_EQ(dims[2], 4u);
  EXPECT_EQ(dims[3], 3u);
  // One row for each of the four items set above. They are not sorted by key, as 0x829A comes
  // after 0x10001, and the last column shows the key with five hex digits.
  const char* expected[4][3] = {{"Model", "ZERIN R7Q", "0x00110"},
                                {"Width", "640", "0x10000"},
                                {"Height", "480", "0x10001"},
                                {"Exposure time", "0.004 s", "0x0829A"}};
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t c = 0; c < 3; ++c) {
      char buf[64] = {0};
      // One byte is held back: the text arrives without a NUL, and the zeroed last byte ends the
      // string.
      Cell cell(r, c, sizeof buf - 1, 0, buf);
      ASSERT_EQ(table.GetCell(cell.w), kZrflOk);
      EXPECT_EQ(std::string(buf), expected[r][c]) << r << "," << c;
      EXPECT_EQ(cell.w[5], c + 1);
    }
  }
  // The same cell that gave the text "640" gives the number when no buffer is passed.
  Cell width(1, 1, 0, 0, nullptr);
  ASSERT_EQ(table.GetCell(width.w), kZrflOk);
  EXPECT_EQ(width.w[4], 640u);
}
