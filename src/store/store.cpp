// store/store.cpp: the records' words and which store to use.
#include "store/store.hpp"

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

}  // namespace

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
