#include "app/home.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/files.hpp"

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
  // Made whole beside its place and then moved there, so that a run that
  // finds the home finds its drives too, even while another run is making it.
  const fs::path parent = home.parent_path();
  fs::create_directories(parent, ec);
  fs::path made;
  for (int n = 0; !ec && made.empty() && n < 100; ++n) {
    const fs::path p = parent / ("." + home.filename().string() + "-new-" +
                                 std::to_string(::getpid()) + "-" + std::to_string(n));
    if (const int e = platform::files::make_new_directory(p); e == 0)
      made = p;
    else if (e != EEXIST)
      ec = std::error_code(e, std::generic_category());
  }
  for (char c = 'A'; !ec && !made.empty() && c <= 'E'; ++c)
    fs::create_directories(made / "drives" / std::string(1, c), ec);
  bool moved = false;
  if (!ec && !made.empty()) {
    fs::rename(made, home, ec);
    moved = !ec;
    // Another run's home got there first: that one is the home.
    std::error_code there;
    if (ec && fs::is_directory(home, there)) ec.clear();
  }
  // Only a directory still ours is removed: once moved, its name is free and
  // may be another run's (a thread of this process takes the same names).
  std::error_code gone;
  if (!made.empty() && !moved) fs::remove_all(made, gone);
  if (!ec && made.empty()) ec = std::make_error_code(std::errc::file_exists);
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
