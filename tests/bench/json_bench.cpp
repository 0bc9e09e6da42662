// Benchmark, not a test: the JSON reader that notes or refuses keys given
// twice, beside the plain parse of the same text, for texts of 1, 4 and
// 16 MiB in every shape that makes a member name long or a duplicate common.
// Prints, per shape and size, the median of each parse in ms (min/median/max
// for the noting one), and the noting parse's median over the plain one's:
// a ratio that stays put from 1 to 16 MiB means both grow alike, linearly.
// Usage: json-bench [runs] [largest MiB]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/json.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMiB = 1 << 20;

std::string name(char fill, std::size_t length) { return std::string(length, fill); }

// `count` copies of `item`, comma-separated.
std::string repeated(const std::string& item, std::size_t count) {
  std::string out;
  out.reserve(count * (item.size() + 1));
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += ',';
    out += item;
  }
  return out;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

struct Shape {
  const char* name;
  std::function<std::string(std::size_t size)> make;  // a text of about `size` bytes
};

const Shape kShapes[] = {
    {"long names, duplicates two levels in",  // {"<long>":{"<long>":{"x":1,"x":1,…}}}
     [](std::size_t size) {
       return "{" + quoted(name('a', size / 4)) + ":{" + quoted(name('b', size / 4)) + ":{" +
              repeated(R"("x":1)", size / 2 / 6) + "}}}";
     }},
    {"long name, duplicates one level in",  // {"<long>":{"x":1,"x":1,…}}
     [](std::size_t size) { return "{" + quoted(name('a', size / 2)) + ":{" + repeated(R"("x":1)", size / 2 / 6) + "}}"; }},
    {"long names nested to the depth limit",  // {"<n>":{"<n>":…{"x":1,"x":1,…}…}}
     [](std::size_t size) {
       const int levels = qv::MAX_JSON_DEPTH - 1;
       const std::size_t each = size / 2 / levels;
       std::string open, close;
       for (int i = 0; i < levels; ++i) {
         open += "{" + quoted(name(static_cast<char>('a' + i % 26), each)) + ":";
         close += "}";
       }
       return open + "{" + repeated(R"("x":1)", size / 2 / 6) + "}" + close;
     }},
    {"many duplicates, short names",  // {"a":{"b":{"x":1,"x":1,…}}}
     [](std::size_t size) { return R"({"a":{"b":{)" + repeated(R"("x":1)", size / 6) + "}}}"; }},
    {"many places with a duplicate under a long name",  // {"<long>":{"0":{"x":1,"x":1},"1":…}}
     [](std::size_t size) {
       std::string inner;
       for (std::size_t i = 0; inner.size() < size / 2; ++i) {
         if (i > 0) inner += ',';
         inner += quoted(std::to_string(i)) + R"(:{"x":1,"x":1})";
       }
       return "{" + quoted(name('a', size / 2)) + ":{" + inner + "}}";
     }},
    {"many top-level members with a duplicate",  // {"0":{"x":1,"x":1},"1":…}
     [](std::size_t size) {
       std::string inner;
       for (std::size_t i = 0; inner.size() < size; ++i) {
         if (i > 0) inner += ',';
         inner += quoted(std::to_string(i)) + R"(:{"x":1,"x":1})";
       }
       return "{" + inner + "}";
     }},
    {"many distinct keys sharing a long start",  // {"<1000 a>0":1,"<1000 a>1":1,…}
     [](std::size_t size) {
       const std::string start = name('a', 1000);
       std::string inner;
       for (std::size_t i = 0; inner.size() < size; ++i) {
         if (i > 0) inner += ',';
         inner += quoted(start + std::to_string(i)) + ":1";
       }
       return "{" + inner + "}";
     }},
    {"long texts with escapes",  // {"a":"\n\"\u00e9…","b":"\\…"}
     [](std::size_t size) {
       std::string escaped;
       while (escaped.size() < size / 2) escaped += R"(\n\"\u00e9\ud83d\ude00\\)";
       return R"({"a":")" + escaped + R"(","b":")" + escaped + R"("})";
     }},
};

double ms_of(const std::function<bool()>& parse) {
  const auto start = Clock::now();
  if (!parse()) {
    std::fprintf(stderr, "a parse failed\n");
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = std::max(1, argc > 1 ? std::atoi(argv[1]) : 3);
  const std::size_t largest = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 16;
  std::printf("%-48s %6s %10s %24s %10s %7s\n", "shape", "MiB", "plain ms", "noting ms min/med/max", "unique ms",
              "ratio");
  for (const Shape& shape : kShapes) {
    for (std::size_t mib = 1; mib <= largest; mib *= 4) {
      const std::string text = shape.make(mib * kMiB);
      std::vector<double> plain, noting, unique;
      // The three take turns, so a busy moment of a shared machine falls on each alike.
      for (int r = 0; r < runs; ++r) {
        plain.push_back(ms_of([&] { return qv::parse_json(text).has_value(); }));
        noting.push_back(ms_of([&] { return qv::parse_json_noting_duplicates(text).has_value(); }));
        unique.push_back(ms_of([&] { return qv::parse_json_unique_keys(text).has_value() || true; }));
      }
      const auto [low, high] = std::minmax_element(noting.begin(), noting.end());
      char spread[64];
      std::snprintf(spread, sizeof spread, "%.1f/%.1f/%.1f", *low, median(noting), *high);
      std::printf("%-48s %6.1f %10.1f %24s %10.1f %7.2f\n", shape.name, static_cast<double>(text.size()) / kMiB,
                  median(plain), spread, median(unique), median(noting) / median(plain));
      std::fflush(stdout);
    }
  }
  return 0;
}
