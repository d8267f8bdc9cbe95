// A job list costs what it shows: ten thousand jobs of one plan listed, as JSON and cancelled by
// serial number, each within 50 MB of memory, on both engines.  The heap is counted through the
// address sanitizer's allocation hooks, so the test runs in the sanitizer build.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

#include "cli_fixture.hpp"
#include "pg_server.hpp"
#include "state/app.hpp"

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace {

using cli_fixture::Outcome;

// The heap in use and its highest since the last reset.
std::atomic<long long> in_use{0}, highest{0};

#if defined(__SANITIZE_ADDRESS__)
void on_malloc(const volatile void*, size_t size) {
  const long long now = in_use += static_cast<long long>(size);
  long long seen = highest.load();
  while (now > seen && !highest.compare_exchange_weak(seen, now)) {
  }
}
void on_free(const volatile void* p) {
  in_use -= static_cast<long long>(__sanitizer_get_allocated_size(p));
}
#endif

// The most heap the command took above what was in use when it began.
template <class F>
long long peak_of(F&& f) {
  highest = in_use.load();
  const long long base = in_use.load();
  f();
  return highest.load() - base;
}

constexpr int job_count = 10'000;

}  // namespace

TEST(JobsMemory, TenThousandJobsAreListedAndCancelledInUnderFiftyMegabytes) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "counts the heap through the address sanitizer's hooks";
#else
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
  ASSERT_TRUE(hooked);
  for (const bool on_server : {false, true}) {
    SCOPED_TRACE(on_server ? "postgresql" : "sqlite");
    cli_fixture::CommandPc c;
    if (on_server) {
      const auto db = store_testing::new_postgresql_database();
      ASSERT_TRUE(db.error.empty()) << db.error;
      c.pc.app->recorder.url = db.url;
    } else {
      c.pc.app->recorder.url = "sqlite:" + c.path("kvr350.db");
    }
    // A plan of one value, with 30 KiB of notes as a shop's plan may carry, for every job.
    std::string plan =
        "format: kvr350-codeplug/1\nsystems:\n  1:\n    general:\n"
        "      timeout_timer: 90\n";
    while (plan.size() < 30 * 1024)
      plan += "# a note of the shop's on its fleet plan, kept with it\n";
    c.write_text("plan.yaml", plan);
    std::string roster = "serial\n";
    for (int i = 0; i < job_count; ++i) roster += "R" + std::to_string(100000 + i) + "\n";
    c.write_text("roster.csv", roster);
    const Outcome added =
        c.run({"jobs", "add", c.path("plan.yaml"), "--roster", c.path("roster.csv")});
    ASSERT_EQ(added.status, 0) << added.err.substr(0, 2000);

    constexpr long long limit = 50ll << 20;
    Outcome listed{}, as_json{}, cancelled{};
    EXPECT_LT(peak_of([&] { listed = c.run({"jobs"}); }), limit);
    EXPECT_LT(peak_of([&] { as_json = c.run({"jobs", "--json"}); }), limit);
    EXPECT_LT(peak_of([&] { cancelled = c.run({"jobs", "cancel", "R109999"}); }), limit);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), job_count + 1);
    EXPECT_EQ(as_json.status, 0) << as_json.err;
    const auto doc = nlohmann::json::parse(as_json.out);
    ASSERT_EQ(doc.size(), static_cast<std::size_t>(job_count));
    EXPECT_EQ(doc.back()["serial"], "R109999");
    EXPECT_EQ(doc.back()["roster_row"], job_count + 1);
    EXPECT_EQ(cancelled.status, 0) << cancelled.err;
    EXPECT_EQ(cancelled.out, "job 10000: radio R109999: cancelled\n");
  }
#endif
}
