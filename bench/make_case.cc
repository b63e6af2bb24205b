// Writes a synthetic case for the benchmark: an export of N control points,
// and existing .DAT and .DIS files whose CP and WP records are interleaved
// with other lines. About a fifth of the export's identifiers are new to the
// files, and the files hold about a fifth that the export no longer has.
// The same seed always gives the same bytes, on any platform.
//
// With `crafted`, the identifiers are instead six characters long and chosen
// so that the identifier hash the index used before it was seeded gives them
// all the same top bits: a look-up then walked past every identifier added
// before it, which made the run quadratic.
//
// Usage: quorvane-make-case N SEED DIRECTORY [crafted]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "crafted_identifiers.h"

namespace {

class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  // Uniform enough in [0, bound) for test data; the engine's raw output is
  // specified exactly, unlike the standard distributions.
  std::uint64_t Below(std::uint64_t bound) { return engine_() % bound; }
  bool Chance(unsigned percent) { return Below(100) < percent; }

 private:
  std::mt19937_64 engine_;
};

// Identifiers 1..900000 are numbers; later ones are a letter and five digits,
// so that a million of them still fit the six-column identifier field.
std::string Identifier(std::uint64_t k) {
  if (k < 900000) return std::to_string(k + 1);
  k -= 900000;
  char text[8];
  std::snprintf(text, sizeof text, "%c%05u", static_cast<char>('A' + k / 100000),
                static_cast<unsigned>(k % 100000));
  return text;
}

// A decimal with `whole_max` as the bound of its whole part and up to
// `max_decimals` fraction digits, trailing zeros dropped as a GIS would.
std::string Decimal(Random& random, std::uint64_t whole_min, std::uint64_t whole_max,
                    unsigned max_decimals) {
  std::string text = std::to_string(whole_min + random.Below(whole_max - whole_min + 1));
  const unsigned decimals = static_cast<unsigned>(random.Below(max_decimals + 1));
  if (decimals == 0) return text;
  std::string fraction;
  for (unsigned i = 0; i < decimals; ++i) fraction += static_cast<char>('0' + random.Below(10));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? text : text + "." + fraction;
}

std::string Column(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string FixedDecimal(Random& random, std::uint64_t whole_max, unsigned decimals) {
  std::string text = std::to_string(random.Below(whole_max + 1)) + ".";
  for (unsigned i = 0; i < decimals; ++i) text += static_cast<char>('0' + random.Below(10));
  return text;
}

class Output {
 public:
  explicit Output(const std::filesystem::path& path) : path_(path), out_(path, std::ios::binary) {
    if (!out_) Fail("cannot create");
  }
  Output& operator<<(const std::string& text) {
    buffer_ += text;
    if (buffer_.size() >= (1 << 20)) Flush();
    return *this;
  }
  void Close() {
    Flush();
    out_.close();
    if (!out_) Fail("cannot write");
  }

 private:
  void Flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }
  [[noreturn]] void Fail(const char* what) const {
    std::fprintf(stderr, "quorvane-make-case: %s %s\n", what, path_.string().c_str());
    std::exit(1);
  }
  std::filesystem::path path_;
  std::ofstream out_;
  std::string buffer_;
};

void WriteExport(Random& random, const std::vector<std::string>& ids,
                 const std::filesystem::path& path) {
  Output out(path);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<!-- Synthetic watershed for the Quorvane benchmark -->\n"
      << "<Watershed name=\"Synthetic\" units=\"square miles, inches\">\n";
  const std::size_t n = ids.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 500 == 0) {
      if (i != 0) out << "  </Reach>\n";
      out << "  <Reach name=\"R" + std::to_string(i / 500 + 1) + "\">\n";
    }
    // Water flows to a later point of the export, or leaves at an outlet.
    const bool outlet = i + 1 == n || random.Chance(1);
    const std::string next =
        outlet ? "-1" : ids[i + 1 + random.Below(std::min<std::size_t>(50, n - i - 1))];
    out << "    <ControlPoint OBJECTID=\"" + std::to_string(i + 1) + "\" ControlPointID=\"" +
               ids[i] + "\" NextDownCP=\"" + next + "\" DrainageArea=\"" +
               Decimal(random, 0, 4999, 6) + "\" CurveNumber=\"" + Decimal(random, 30, 97, 2) +
               "\" MeanPrecip=\"" + Decimal(random, 10, 59, 2) + "\" Multiplier=\"" +
               Decimal(random, 0, 1, 3) + "\" Shape_Length=\"" + Decimal(random, 100, 99999, 4) +
               "\"/>\n";
  }
  if (n != 0) out << "  </Reach>\n";
  out << "</Watershed>\n";
  out.Close();
}

void WriteDat(Random& random, const std::vector<std::string>& ids,
              const std::filesystem::path& path) {
  Output out(path);
  out << "T1 Synthetic watershed\r\nT2 Quorvane benchmark case\r\nT3 Units: square miles, "
         "inches\r\nJD       2     1.0\r\n";
  static const char* const kSoils[] = {"A", "B", "C", "D"};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (random.Chance(10)) out << "** Reach note " + std::to_string(i) + "\r\n";
    const std::string downstream = random.Chance(2) ? "OUT" : ids[random.Below(ids.size())];
    out << "CP" + Column(ids[i], 6) + Column(downstream, 8) +
               Column(FixedDecimal(random, 99, 2), 8) + Column(FixedDecimal(random, 9, 4), 8) +
               Column(kSoils[random.Below(4)], 8) + Column(std::to_string(random.Below(9)), 8) +
               Column(std::to_string(random.Below(5)), 8) + Column(FixedDecimal(random, 1, 2), 8) +
               Column(FixedDecimal(random, 1, 2), 8) +
               Column("R" + std::to_string(1 + random.Below(40)), 8) + "\r\n";
    if (random.Chance(5)) out << "RT" + Column(ids[i], 6) + "     0.5     1.2\r\n";
  }
  out << "ED\r\n";
  out.Close();
}

void WriteDis(Random& random, const std::vector<std::string>& ids,
              const std::filesystem::path& path) {
  Output out(path);
  out << "T1 Synthetic distribution\r\nDS       4\r\n";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (random.Chance(10)) out << "** Distribution note " + std::to_string(i) + "\r\n";
    out << "WP" + Column(ids[i], 6) + Column(FixedDecimal(random, 4999, 1), 8) +
               Column(FixedDecimal(random, 97, 1), 8) + Column(FixedDecimal(random, 59, 1), 8) +
               Column(FixedDecimal(random, 1, 2), 8) + "\r\n";
  }
  out << "ZZ end of distribution records\r\n";
  out.Close();
}

void Shuffle(Random& random, std::vector<std::string>& items) {
  for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[random.Below(i)]);
}

}  // namespace

int main(int argc, char** argv) {
  const bool crafted = argc == 5 && std::string_view(argv[4]) == "crafted";
  if (argc != 4 && !crafted) {
    std::fprintf(stderr, "usage: quorvane-make-case N SEED DIRECTORY [crafted]\n");
    return 2;
  }
  const std::uint64_t n = std::strtoull(argv[1], nullptr, 10);
  const std::uint64_t seed = std::strtoull(argv[2], nullptr, 10);
  const std::filesystem::path dir = argv[3];
  try {
    std::filesystem::create_directories(dir);
    Random random(seed);
    std::vector<std::string> pool;
    const std::uint64_t removed = n / 5;
    if (crafted) {
      pool = quorvane::bench::CraftedIdentifiers(n + removed, 10);
    } else {
      for (std::uint64_t k = 0; k < n + removed; ++k) pool.push_back(Identifier(k));
    }
    Shuffle(random, pool);
    // The export has the first n identifiers, the files all but the first fifth.
    std::vector<std::string> gis(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(n));
    std::vector<std::string> file(pool.begin() + static_cast<std::ptrdiff_t>(removed), pool.end());
    Shuffle(random, file);
    WriteExport(random, gis, dir / "export.xml");
    WriteDat(random, file, dir / "in.dat");
    WriteDis(random, file, dir / "in.dis");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quorvane-make-case: %s\n", error.what());
    return 1;
  }
  return 0;
}
