// store/store.cpp: the records' words and which store to use.
#include "store/store.hpp"

#include <openssl/evp.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace store {
namespace {

// Turns the records' enums, identities, times and store location into the texts that are kept, and
// some of them back. Two tables drive the conversion of kinds and states in both directions
// through a pair of templates. The content_uid overloads feed a record's fields one by one into a
// Digest, whose order and choice of fields thus fix the identity of records without a uid. Time
// texts have one canonical form, written by utc_text; both parsers lead back to it, the strict one
// by comparing its input with the result.
constexpr std::pair<EventKind, std::string_view> kinds[] = {
    {EventKind::read, "read"},   {EventKind::program, "program"},   {EventKind::apply, "apply"},
    {EventKind::bench, "bench"}, {EventKind::softpots, "softpots"}, {EventKind::restore, "restore"},
};
constexpr std::pair<JobState, std::string_view> states[] = {
    {JobState::waiting, "waiting"},
    {JobState::running, "running"},
    {JobState::done, "done"},
    {JobState::failed, "failed"},
};

template <class E, std::size_t N>
std::string_view name_of(const std::pair<E, std::string_view> (&table)[N], E e) {
  for (const auto& [value, name] : table)
    if (value == e) return name;
  // A value missing from the table gives an empty name, so a new enumerator needs its entry there
  // too.
  return {};
}

// The match is exact, case included: "read" is found, "Read" gives none.
template <class E, std::size_t N>
std::optional<E> value_of(const std::pair<E, std::string_view> (&table)[N], std::string_view name) {
  for (const auto& [value, n] : table)
    if (n == name) return value;
  return std::nullopt;
}

// A digest of fields, each with its length before it so that no two lists of fields give the same
// bytes; 128 bits of SHA-256 in hexadecimal, as long as a new uid.
class Digest {
 public:
  // The fields "ab" and "c" become "2:ab1:c", while "a" and "bc" become "1:a2:bc".
  Digest& add(std::string_view field) {
    const std::string len = std::to_string(field.size()) + ":";
    bytes_ += len;
    bytes_ += field;
    return *this;
  }
  // A missing image still takes its place as a field, so an image known only before a write and
  // the same image known only after it give different digests.
  Digest& add(const std::optional<codeplug::Image>& image) {
    if (!image) return add("-");
    return add(std::string_view(reinterpret_cast<const char*>(image->data()), image->size()));
  }
  // Sixteen bytes at two digits each make 32 characters. A failing digest gives an empty text.
  std::string hex() const {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes_.data(), bytes_.size(), md, &len, EVP_sha256(), nullptr) != 1) return {};
    std::string out;
    char two[3];
    for (unsigned int i = 0; i < 16 && i < len; ++i) {
      std::snprintf(two, sizeof two, "%02x", md[i]);
      out += two;
    }
    return out;
  }

 private:
  std::string bytes_;
};

}  // namespace

// Never the store's own numbers of rows an event names (a roster row's number differs from store
// to store); the rest is the same wherever the event is.
std::string content_uid(const Event& e) {
  // take_in stores this digest as the copy's uid. Changing the fields, their order or the leading
  // tag would give old records a new identity, and copying them again would add them twice.
  return Digest()
      .add("event")
      .add(e.serial)
      .add(e.model)
      .add(e.software)
      .add(e.time)
      .add(e.bench)
      .add(e.user)
      .add(e.program_version)
      .add(kind_name(e.kind))
      .add(e.outcome)
      .add(e.before)
      .add(e.after)
      .add(e.plan_name)
      .add(e.plan_digest)
      .add(e.backup_file)
      .add(e.writing_blocks)
      .hex();
}

// Not its state, bench or times, which change while the job runs.
std::string content_uid(const Job& j) {
  // The number tells apart two jobs of the same plan for the same radio.
  return Digest()
      .add("job")
      .add(std::to_string(j.id))
      .add(j.serial)
      .add(j.plan_name)
      .add(j.plan_digest)
      .hex();
}

std::string content_uid(const RosterRow& r) {
  Digest d;
  d.add("roster row").add(std::to_string(r.id)).add(r.roster).add(r.serial);
  // Keys and values go in as they are ordered in the row, so the same pairs in another order give
  // another uid.
  for (const auto& [key, value] : r.values) d.add(key).add(value);
  return d.hex();
}

std::string_view kind_name(EventKind kind) { return name_of(kinds, kind); }
std::optional<EventKind> kind_from_name(std::string_view name) { return value_of(kinds, name); }
std::string_view state_name(JobState state) { return name_of(states, state); }
std::optional<JobState> state_from_name(std::string_view name) { return value_of(states, name); }

std::string utc_text(std::chrono::system_clock::time_point t) {
  const std::time_t s = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&s, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::optional<std::string> utc_from_iso8601(std::string_view text, bool zoned) {
  // Fields at fixed places: YYYY-MM-DD[(T| )HH:MM[:SS[.fff]][Z|(+|-)HH[[:]MM]]].
  auto digits = [&](std::size_t at, std::size_t n) -> std::optional<int> {
    // Checked before any character is read, so a text that ends early gives none rather than a
    // read past its end.
    if (at + n > text.size()) return std::nullopt;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  const auto y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2);
  if (!y || !mo || !d || text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int h = 0, mi = 0, sec = 0, offset_min = 0;
  bool zone = false;
  std::size_t at = 10;
  // A date alone skips this block and keeps midnight; it has no zone, so it fails below when
  // `zoned` is set.
  if (at < text.size()) {
    if (text[at] != 'T' && text[at] != 't' && text[at] != ' ') return std::nullopt;
    const auto hh = digits(at + 1, 2), mm = digits(at + 4, 2);
    if (!hh || !mm || text.size() < at + 6 || text[at + 3] != ':') return std::nullopt;
    h = *hh;
    mi = *mm;
    at += 6;
    if (at < text.size() && text[at] == ':') {
      const auto ss = digits(at + 1, 2);
      if (!ss) return std::nullopt;
      sec = *ss;
      at += 3;
      // Fractions of a second are dropped.
      if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        // Steps over the separator and remembers the first digit's place: "10:00:00." without a
        // digit after it is refused.
        const std::size_t first = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        if (at == first) return std::nullopt;
      }
    }
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
      ++at;
      zone = true;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      const int sign = text[at] == '-' ? -1 : 1;
      const auto oh = digits(at + 1, 2);
      std::size_t m_at = at + 3;
      std::optional<int> om = 0;  // "+01" alone
      // Minutes may follow with or without a colon. For "+0100" they are read right after the
      // hours, for "+01:00" one place further on.
      if (m_at < text.size()) {
        if (text[m_at] == ':') ++m_at;
        om = digits(m_at, 2);
        at = m_at + 2;
      } else {
        at = m_at;
      }
      if (!oh || !om || *oh > 23 || *om > 59) return std::nullopt;
      offset_min = sign * (*oh * 60 + *om);
      zone = true;
    }
    // Anything left over, such as a second zone or a trailing space, makes the whole text invalid.
    if (at != text.size()) return std::nullopt;
  }
  if (zoned && !zone) return std::nullopt;
  using namespace std::chrono;
  const year_month_day day{year(*y), month(static_cast<unsigned>(*mo)),
                           std::chrono::day(static_cast<unsigned>(*d))};
  // day.ok() refuses days like 2027-02-29, and a leap second written as :60 is refused as well.
  if (!day.ok() || h > 23 || mi > 59 || sec > 59) return std::nullopt;
  // The offset is subtracted to reach UTC, which can change the date: "2027-01-05T00:30+01:00"
  // becomes "2027-01-04T23:30:00Z".
  const sys_seconds t = sys_days(day) + hours(h) + minutes(mi) + seconds(sec) - minutes(offset_min);
  return utc_text(t);
}

std::optional<std::chrono::sys_seconds> time_from_utc(std::string_view text) {
  if (text.size() != 20 || text[19] != 'Z') return std::nullopt;
  const std::optional<std::string> again = utc_from_iso8601(text, true);
  // Only the canonical spelling survives the round trip. "2026-12-22 09:30:00Z" has the right
  // length but comes back with a "T", so it is refused.
  if (!again || *again != text) return std::nullopt;
  // Needs no checks of its own, as the comparison above has proved that digits stand at these
  // places.
  const auto field = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  const std::chrono::year_month_day day{std::chrono::year(field(0, 4)),
                                        std::chrono::month(static_cast<unsigned>(field(5, 2))),
                                        std::chrono::day(static_cast<unsigned>(field(8, 2)))};
  return std::chrono::sys_days(day) + std::chrono::hours(field(11, 2)) +
         std::chrono::minutes(field(14, 2)) + std::chrono::seconds(field(17, 2));
}

std::string store_url(const std::optional<std::string>& given, const char* env_db,
                      const std::string& home) {
  // A given URL wins even when it is empty, whereas an empty environment value counts as unset.
  // With neither, the home "/srv/kvr" gives "sqlite:/srv/kvr/kvr350.db".
  if (given) return *given;
  if (env_db && *env_db) return env_db;
  return "sqlite:" + (std::filesystem::path(home) / "kvr350.db").string();
}

}  // namespace store
