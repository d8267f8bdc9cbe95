// store/outbox.cpp: the outbox's files: one JSON document per event, named by the time it was
// kept (so the names sort in order) and its uid.
#include "store/outbox.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

namespace store {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

std::string hex(const uint8_t* p, std::size_t n) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

std::optional<codeplug::Image> image_of(const json& j) {
  if (!j.is_string()) return std::nullopt;
  const std::string s = j.get<std::string>();
  codeplug::Image img{};
  if (s.size() != img.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < img.size(); ++i) {
    const char* at = s.data() + 2 * i;
    const auto [end, ec] = std::from_chars(at, at + 2, img[i], 16);
    if (ec != std::errc{} || end != at + 2) return std::nullopt;
  }
  return img;
}

json image_json(const std::optional<codeplug::Image>& img) {
  return img ? json(hex(img->data(), img->size())) : json(nullptr);
}

json to_json(const Event& e, const std::string& place) {
  json j{{"store", place},
         {"uid", e.uid},
         {"serial", e.serial},
         {"model", e.model},
         {"software", e.software},
         {"time", e.time},
         {"bench", e.bench},
         {"user", e.user},
         {"program_version", e.program_version},
         {"kind", kind_name(e.kind)},
         {"outcome", e.outcome},
         {"before", image_json(e.before)},
         {"after", image_json(e.after)},
         {"plan_name", e.plan_name},
         {"plan_digest", e.plan_digest},
         {"roster_row", e.roster_row ? json(*e.roster_row) : json(nullptr)},
         {"backup_file", e.backup_file},
         {"writing_blocks", e.writing_blocks}};
  return j;
}

std::optional<Event> from_json(const json& j) {
  Event e;
  e.uid = j.value("uid", "");
  e.serial = j.value("serial", "");
  e.model = j.value("model", "");
  e.software = j.value("software", "");
  e.time = j.value("time", "");
  e.bench = j.value("bench", "");
  e.user = j.value("user", "");
  e.program_version = j.value("program_version", "");
  const auto kind = kind_from_name(j.value("kind", ""));
  if (!kind || e.uid.empty() || e.serial.empty()) return std::nullopt;
  e.kind = *kind;
  e.outcome = j.value("outcome", "");
  // An image that does not read makes the file no event: nothing is recorded without it.
  const json before = j.value("before", json(nullptr)), after = j.value("after", json(nullptr));
  e.before = image_of(before);
  e.after = image_of(after);
  if ((!before.is_null() && !e.before) || (!after.is_null() && !e.after)) return std::nullopt;
  e.plan_name = j.value("plan_name", "");
  e.plan_digest = j.value("plan_digest", "");
  if (const json r = j.value("roster_row", json(nullptr)); r.is_number_integer())
    e.roster_row = r.get<int64_t>();
  e.backup_file = j.value("backup_file", "");
  e.writing_blocks = j.value("writing_blocks", "");
  return e;
}

int sync_dir(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int e = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return e;
}

// Writes all of text into a new file; 0 or errno.
int write_new(const fs::path& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int e = 0;
  for (std::size_t done = 0; done < text.size() && e == 0;) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno != EINTR) e = errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (e == 0 && ::fsync(fd) != 0) e = errno;
  ::close(fd);
  if (e != 0) ::unlink(path.c_str());
  return e;
}

// The outbox's event files, oldest first: "<microseconds>-<uid>.json".
std::vector<fs::path> files(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(".") || !name.ends_with(".json")) continue;
    out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<json> read_json(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  json j = json::parse(text.str(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

}  // namespace

std::string new_event_uid() {
  uint8_t bytes[16] = {};
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0)
      got += static_cast<std::size_t>(n);
    else if (errno != EINTR)
      break;
  }
  if (got < sizeof bytes) {
    // No random source: the time and the process make it unique enough on this machine.
    const auto t = std::chrono::system_clock::now().time_since_epoch().count();
    std::memcpy(bytes, &t, sizeof t);
    const pid_t pid = ::getpid();
    std::memcpy(bytes + 8, &pid, sizeof pid);
  }
  return hex(bytes, sizeof bytes);
}

Result<std::string> Outbox::keep(const Event& event, const std::string& place) {
  using R = Result<std::string>;
  if (::mkdir(dir_.c_str(), 0777) != 0 && errno != EEXIST)
    return R::failure("cannot make " + dir_.string() + ": " + std::strerror(errno));
  const std::string text = to_json(event, place).dump(1) + "\n";
  // A name later than every one there, so the order of the names is the order kept.
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  const std::vector<fs::path> there = files(dir_);
  if (!there.empty()) {
    const std::string last = there.back().filename().string();
    us = std::max<int64_t>(us, std::strtoll(last.c_str(), nullptr, 10) + 1);
  }
  char stamp[24];
  std::snprintf(stamp, sizeof stamp, "%017lld", static_cast<long long>(us));
  const std::string name = std::string(stamp) + "-" + event.uid + ".json";
  // Written whole under a hidden name, then linked to its own (never replacing one).
  const fs::path temp = dir_ / ("." + name + ".new");
  const fs::path path = dir_ / name;
  if (const int e = write_new(temp, text); e != 0)
    return R::failure("cannot write " + path.string() + ": " + std::strerror(e));
  const int linked = ::link(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
  ::unlink(temp.c_str());
  if (linked != 0)
    return R::failure("cannot write " + path.string() + ": " + std::strerror(linked));
  if (const int e = sync_dir(dir_); e != 0)
    return R::failure("cannot write " + path.string() + ": " + std::strerror(e));
  return path.string();
}

std::size_t Outbox::waiting(const std::string& place) const {
  std::size_t n = 0;
  for (const fs::path& p : files(dir_))
    if (const auto j = read_json(p); j && j->value("store", "") == place && from_json(*j)) ++n;
  return n;
}

Outbox::Delivery Outbox::deliver(Store& store) {
  Delivery d;
  for (const fs::path& p : files(dir_)) {
    const auto j = read_json(p);
    if (!j || j->value("store", "") != store.place()) continue;
    const std::optional<Event> e = from_json(*j);
    if (!e) {
      d.error = p.string() + " is not an event kept by this program; it is left there";
      continue;
    }
    if (auto done = store.record(*e); !done) {
      d.error = done.error();
      return d;
    }
    std::error_code ec;
    fs::remove(p, ec);
    (void)sync_dir(dir_);
    ++d.delivered;
  }
  return d;
}

}  // namespace store
