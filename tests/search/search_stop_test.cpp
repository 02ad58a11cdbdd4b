// The one stop of a search: what a request, a passed deadline, arming and
// disarming leave raised or requested.
#include "search/search_stop.h"

#include <gtest/gtest.h>

namespace {

// Long past: the first look at the clock raises the stop.
constexpr int64_t kPastDeadline = 0;

TEST(SearchStop, RequestOutlivesArmingAndDisarmingUntilForgotten) {
  CSearchStop stop;
  stop.Request();
  EXPECT_TRUE(stop.Stopped());
  // A stop asked for before the search armed its clock is still meant for it.
  stop.Arm(search::kNoDeadline);
  EXPECT_TRUE(stop.Stopped());
  EXPECT_TRUE(stop.Requested());
  // The driver has answered: its probes are free again, the request is kept
  // for whoever runs the search (an EPD run ends its loop on it).
  stop.Disarm();
  EXPECT_FALSE(stop.Stopped());
  EXPECT_TRUE(stop.Requested());
  stop.SetRequested(false);
  stop.Arm(search::kNoDeadline);
  EXPECT_FALSE(stop.Stopped());
}

TEST(SearchStop, DeadlineIsSeenOnlyAtAPollAndIsNoRequest) {
  CSearchStop stop;
  stop.Arm(kPastDeadline);
  // Between two looks at the clock the stop is not raised yet.
  EXPECT_FALSE(stop.MustStop(search::kStopPollNodes - 1));
  EXPECT_TRUE(stop.MustStop(search::kStopPollNodes));
  EXPECT_TRUE(stop.MustStop(search::kStopPollNodes + 1));
  EXPECT_FALSE(stop.Requested());
  // The next search's arming clears what the deadline raised.
  stop.Arm(search::kNoDeadline);
  EXPECT_FALSE(stop.MustStop(search::kStopPollNodes));
  // A ponderhit moving the deadline into the past is seen at the next poll.
  stop.SetDeadline(kPastDeadline);
  EXPECT_TRUE(stop.PollDeadline());
}

TEST(SearchStop, NeverStopIsNeverRaised) {
  EXPECT_FALSE(NeverStop().MustStop(0));
  EXPECT_FALSE(NeverStop().PollDeadline());
  EXPECT_FALSE(NeverStop().Requested());
}

}  // namespace
