#include "platform/decimal_text.h"

#include <gtest/gtest.h>

namespace kelpday {
namespace {

TEST(DecimalValue, DigitsAloneUpTo64Bits) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"0", 0},
      {"007", 7},
      {"12345678901", 12345678901u},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},  // one beyond
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1a", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decimal_value(c.text), c.value) << c.text;
}

TEST(AppendDecimal, ReadsBackAsWritten) {
  for (const std::uint64_t n : {std::uint64_t{0}, std::uint64_t{42}, std::uint64_t{UINT64_MAX}}) {
    std::string text = "x";
    append_decimal(text, n);
    EXPECT_EQ(text, "x" + std::to_string(n));
    EXPECT_EQ(decimal_value(std::string_view(text).substr(1)), n);
  }
}

}  // namespace
}  // namespace kelpday
