// store/store.cpp: the records' words and which store to use.
#include "store/store.hpp"

#include <openssl/evp.h>

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace store {
namespace {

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
  return {};
}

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
  Digest& add(std::string_view field) {
    const std::string len = std::to_string(field.size()) + ":";
    bytes_ += len;
    bytes_ += field;
    return *this;
  }
  Digest& add(const std::optional<codeplug::Image>& image) {
    if (!image) return add("-");
    return add(std::string_view(reinterpret_cast<const char*>(image->data()), image->size()));
  }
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
  return Digest()
      .add("job")
      .add(std::to_string(j.id))
      .add(j.serial)
      .add(j.plan_name)
      .add(j.plan_text)
      .hex();
}

std::string content_uid(const RosterRow& r) {
  Digest d;
  d.add("roster row").add(std::to_string(r.id)).add(r.roster).add(r.serial);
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

std::string store_url(const std::optional<std::string>& given, const char* env_db,
                      const std::string& home) {
  if (given) return *given;
  if (env_db && *env_db) return env_db;
  return "sqlite:" + (std::filesystem::path(home) / "kvr350.db").string();
}

}  // namespace store
