// The helper thread that writes a run's trace and files: whatever is handed
// on, to however many writers, each gets its bytes whole and in order.

#include "output/write_behind.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "output/byte_writer.h"

namespace polymill::test {
namespace {

// Each record, a byte, as its number and value: "first+i=value;".
void recordNumbers(ByteWriter& out, std::uint32_t first, const std::uint8_t* records, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    out.text(std::to_string(first + i) + "=" + std::to_string(records[i]) + ";");
  }
}
constexpr RecordText kNumbers{recordNumbers, 1};

// What one writer is handed: text, then records whose text the helper makes.
struct Handing {
  std::string text;
  std::vector<std::uint8_t> records;
};

std::string madeDirectly(const std::vector<Handing>& handings) {
  std::string out;
  {
    ByteWriter writer(&out);
    for (const Handing& each : handings) {
      writer.text(each.text);
      recordNumbers(writer, 0, each.records.data(), each.records.size());
    }
  }
  return out;
}

TEST(WriteBehind, EachWriterGetsItsBytesInOrder) {
  const std::size_t capacity = ByteWriter::kCapacity;
  const std::vector<Handing> first = {
      {"a", {}}, {std::string(capacity, 'b'), {1, 2, 3}}, {"c", std::vector<std::uint8_t>(3 * capacity + 5, 7)}};
  const std::vector<Handing> second = {{std::string(5 * capacity + 1, 'x'), {9}}, {"", {}}, {"y", {4, 5}}};
  WriteBehind behind;
  if (!behind.start()) {
    GTEST_SKIP() << "the system gives no thread";
  }
  std::string firstOut;
  std::string secondOut;
  {
    ByteWriter firstWriter(&firstOut);
    ByteWriter secondWriter(&secondOut);
    WriteBehind::Lane firstLane(behind, firstWriter);
    WriteBehind::Lane secondLane(behind, secondWriter);
    ByteWriter firstFront(firstLane.target());
    ByteWriter secondFront(secondLane.target());
    for (std::size_t i = 0; i < first.size(); ++i) {
      for (auto [handing, front, lane] :
           {std::tuple{&first[i], &firstFront, &firstLane}, std::tuple{&second[i], &secondFront, &secondLane}}) {
        front->text(handing->text);
        front->flush();  // the text goes before the records
        lane->records(kNumbers, 0, handing->records.data(), handing->records.size());
      }
    }
    firstFront.flush();
    secondFront.flush();
    behind.wait();
  }
  EXPECT_EQ(firstOut, madeDirectly(first));
  EXPECT_EQ(secondOut, madeDirectly(second));
}

}  // namespace
}  // namespace polymill::test
