/*
 * Chooses the user's home from a given path or the environment, creates it, and finds the
 * installed data. user_home only computes a path; make_home does the writing.
 */
#include "app/home.hpp"

#include <system_error>

namespace app {

namespace fs = std::filesystem;

fs::path user_home(const std::string& given, const fs::path& start, const Getenv& env) {
  // A variable set to an empty string counts as unset, so the next one is tried.
  auto set = [&env](const char* name) -> std::string {
    const char* v = env(name);
    return v ? v : "";
  };
  fs::path home;
  if (!given.empty())
    home = given;
  else if (const std::string v = set("KVR350_HOME"); !v.empty())
    home = v;
  else if (const std::string x = set("XDG_DATA_HOME"); !x.empty())
    home = fs::path(x) / "kvr350";
  else if (const std::string h = set("HOME"); !h.empty())
    home = fs::path(h) / ".local" / "share" / "kvr350";
  else
    return {};
  // An absolute home replaces start here; from /srv, a home of ../x becomes /x.
  return (start / home).lexically_normal();
}

bool make_home(const fs::path& home, std::string& why) {
  std::error_code ec;
  if (fs::exists(home, ec)) return true;
  fs::create_directories(home, ec);
  // The first failure ends the loop, so ec still holds its reason below.
  for (char c = 'A'; !ec && c <= 'E'; ++c)
    fs::create_directories(home / "drives" / std::string(1, c), ec);
  if (ec) why = ec.message();
  return !ec;
}

fs::path data_dir(const fs::path& exe) {
  std::error_code ec;
  const fs::path bin = exe.parent_path();
  // With the program at /usr/bin/kvr350 this is /usr/share/kvr350.
  if (const fs::path shared = (bin / ".." / "share" / "kvr350").lexically_normal();
      fs::is_directory(shared, ec))
    return shared;
#if defined(KVR_BUILD_DIR) && defined(KVR_SOURCE_DATA_DIR)
  if (fs::equivalent(bin, KVR_BUILD_DIR, ec) && fs::is_directory(KVR_SOURCE_DATA_DIR, ec))
    return KVR_SOURCE_DATA_DIR;
#endif
  return {};
}

}  // namespace app
