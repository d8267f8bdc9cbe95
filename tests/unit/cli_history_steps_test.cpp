// What a radio's history shows changed at each event, worked out on a codeplug state alone: the
// records' reads need no program around them (no screen, no link, no store).
#include <gtest/gtest.h>

#include <vector>

#include "cli/records.hpp"
#include "cli/report.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/state.hpp"
#include "sim/default_codeplug.hpp"
#include "store/store.hpp"

namespace {

namespace L = codeplug::layout;

TEST(HistorySteps, EachEventIsComparedWithTheImageBeforeIt) {
  const codeplug::Image factory = sim::default_codeplug(5);
  codeplug::Image retimed = factory;
  retimed[L::system_block_at(1) + 0x0B] = 90;  // system 1's timeout timer
  sim::fix_checksums(retimed);

  std::vector<store::Event> events(3);
  events[0].after = factory;  // a read: nothing before it
  events[1].before = factory;
  events[1].after = retimed;  // a program that changed the timer
  events[2].after = retimed;  // a read that found it so

  codeplug::State scratch;
  const std::vector<cli::Step> steps = cli::steps(scratch, events);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_FALSE(steps[0].diff);
  ASSERT_TRUE(steps[1].diff);
  ASSERT_EQ(steps[1].diff->changes.size(), 1u);
  EXPECT_EQ(steps[1].diff->changes[0].name, "TIMEOUT TIMER");
  EXPECT_EQ(steps[1].diff->changes[0].b, "90");
  ASSERT_TRUE(steps[2].diff);  // against the image after the event before it
  EXPECT_TRUE(steps[2].diff->equal());

  EXPECT_TRUE(cli::compare(scratch, retimed, retimed).equal());
  EXPECT_FALSE(cli::compare(scratch, factory, retimed).equal());
}

}  // namespace
