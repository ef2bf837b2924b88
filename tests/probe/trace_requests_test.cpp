// The bookkeeping of a route trace with requests in flight: what goes out, which answer belongs
// to which request, when a wait ends, and the hop reports in the one-at-a-time order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "trace_requests.h"

namespace {

using namespace qv::probe;
using Kind = TraceRequests::Report::Kind;
using Answer = TraceRequests::Answer;

constexpr std::uint64_t kSecond = 1000000;

// Sends everything the window allows at `now`; the requests sent.
std::vector<TraceRequests::Request> sendAll(TraceRequests& t, std::uint64_t now) {
  std::vector<TraceRequests::Request> sent;
  while (const auto next = t.nextToSend()) {
    sent.push_back(*next);
    t.sent(now);
  }
  return sent;
}

// The reports available now, as text: "S1" hop start, "H1:mean@responder", "F3", "E24".
std::string reports(TraceRequests& t) {
  std::string text;
  for (;;) {
    const auto r = t.nextReport();
    if (r.kind == Kind::None) return text;
    if (!text.empty()) text += ' ';
    switch (r.kind) {
      case Kind::HopStart: text += "S" + std::to_string(r.ttl); break;
      case Kind::Hop:
        text += "H" + std::to_string(r.ttl) + ":" + std::to_string(r.meanMs) + "@" + std::to_string(r.responder);
        break;
      case Kind::Finished: text += "F" + std::to_string(r.ttl); break;
      case Kind::Failed: text += "E" + std::to_string(r.error); break;
      case Kind::None: break;
    }
  }
}

std::uint16_t sequenceOf(const std::vector<TraceRequests::Request>& sent, int ttl, int index) {
  int seen = 0;
  for (const auto& r : sent)
    if (r.ttl == ttl && seen++ == index) return r.sequence;
  ADD_FAILURE() << "no request " << index << " at ttl " << ttl;
  return 0;
}

TEST(TraceRequests, AnswersInAnyOrderAreReportedHopByHopUpToTheDestination) {
  TraceRequests t(3, 30, kSecond);
  EXPECT_EQ(reports(t), "S1");
  const auto sent = sendAll(t, 0);
  ASSERT_EQ(sent.size(), TraceRequests::kWindow) << "the window bounds what is in flight";
  EXPECT_EQ(sent[0].ttl, 1);
  EXPECT_EQ(sent[3].ttl, 2);
  // Hop 2 answers first, and the destination (hop 3) answers before either.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(t.answered(sequenceOf(sent, 3, i), Answer::Reply, 3, 3000));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(t.answered(sequenceOf(sent, 2, i), Answer::TimeExceeded, 2, 2000));
  EXPECT_EQ(reports(t), "") << "hop 1 comes first";
  EXPECT_TRUE(t.answered(sequenceOf(sent, 1, 0), Answer::TimeExceeded, 1, 1000));
  EXPECT_TRUE(t.answered(sequenceOf(sent, 1, 1), Answer::TimeExceeded, 1, 1000));
  EXPECT_TRUE(t.answered(sequenceOf(sent, 1, 2), Answer::TimeExceeded, 1, 4000));
  // The destination's hop ends at its first answer, with that answer's time alone.
  EXPECT_EQ(reports(t), "H1:2@1 S2 H2:2@2 S3 H3:3@3 F3");
  EXPECT_TRUE(t.ended());
  EXPECT_FALSE(t.nextToSend());
  EXPECT_EQ(reports(t), "");
}

TEST(TraceRequests, NothingIsSentBeyondTheDestinationOnceItAnswered) {
  TraceRequests t(1, 30, kSecond);
  reports(t);
  auto sent = sendAll(t, 0);
  ASSERT_EQ(sent.size(), TraceRequests::kWindow);
  EXPECT_TRUE(t.answered(sequenceOf(sent, 2, 0), Answer::Reply, 9, 100));
  EXPECT_TRUE(t.answered(sequenceOf(sent, 1, 0), Answer::TimeExceeded, 1, 100));
  EXPECT_EQ(reports(t), "H1:0@1 S2 H2:0@9 F2");
  EXPECT_TRUE(sendAll(t, 200).empty());
  EXPECT_FALSE(t.answered(sequenceOf(sent, 3, 0), Answer::Reply, 9, 300)) << "an ended trace takes nothing";
}

TEST(TraceRequests, TheMeanAndTheResponderAreThoseOfTheHopsRequestsInTheirOrder) {
  TraceRequests t(3, 1, kSecond);
  reports(t);
  const auto sent = sendAll(t, 0);
  ASSERT_EQ(sent.size(), 3u) << "maxHops 1: exactly the requests of hop 1";
  EXPECT_TRUE(t.answered(sent[2].sequence, Answer::TimeExceeded, 7, 31000));
  EXPECT_TRUE(t.answered(sent[0].sequence, Answer::TimeExceeded, 5, 10000));
  EXPECT_TRUE(t.answered(sent[1].sequence, Answer::TimeExceeded, 6, 20500));
  EXPECT_EQ(reports(t), "H1:20@7 F1") << "(10 + 20 + 31) / 3, and the last request's responder";
}

TEST(TraceRequests, AHopThatNeverAnswersWaitsItsTimeOutWhenNothingBeyondAnswers) {
  TraceRequests t(2, 2, kSecond);
  reports(t);
  const auto sent = sendAll(t, 0);
  ASSERT_EQ(sent.size(), 4u);
  ASSERT_TRUE(t.nextDeadline());
  EXPECT_EQ(*t.nextDeadline(), kSecond);
  t.expire(kSecond - 1);
  EXPECT_EQ(reports(t), "");
  t.expire(kSecond);
  EXPECT_EQ(reports(t), "H1:0@0 S2 H2:0@0 F2");
  EXPECT_FALSE(t.nextDeadline());
}

TEST(TraceRequests, ARequestGivesUpAfterAMultipleOfTheRoundTripsBeyondIt) {
  TraceRequests t(1, 3, kSecond);
  reports(t);
  const auto sent = sendAll(t, 0);
  ASSERT_EQ(sent.size(), 3u);
  // Hop 1 is silent; hop 2 answers in 1 ms and the destination in 3 ms.
  EXPECT_TRUE(t.answered(sent[1].sequence, Answer::TimeExceeded, 2, 1000));
  EXPECT_EQ(*t.nextDeadline(), TraceRequests::kGiveUpMultiple * 1000);
  EXPECT_TRUE(t.answered(sent[2].sequence, Answer::Reply, 3, 3000));
  EXPECT_EQ(*t.nextDeadline(), TraceRequests::kGiveUpMultiple * 3000) << "the longest round trip beyond it";
  t.expire(TraceRequests::kGiveUpMultiple * 3000 - 1);
  EXPECT_EQ(reports(t), "");
  t.expire(TraceRequests::kGiveUpMultiple * 3000);
  EXPECT_EQ(reports(t), "H1:0@0 S2 H2:1@2 S3 H3:3@3 F3");
}

TEST(TraceRequests, GivingUpNeverComesBeforeTheFloorNorAfterTheTimeOut) {
  {
    TraceRequests t(1, 2, kSecond);
    const auto sent = sendAll(t, 0);
    t.answered(sent[1].sequence, Answer::Reply, 2, 10);  // 10 us: far too quick to judge by
    EXPECT_EQ(*t.nextDeadline(), TraceRequests::kGiveUpFloorMicros);
  }
  {
    TraceRequests t(1, 2, 5000);
    const auto sent = sendAll(t, 0);
    t.answered(sent[1].sequence, Answer::Reply, 2, 4000);
    EXPECT_EQ(*t.nextDeadline(), 5000u) << "the time-out still bounds the wait";
  }
}

TEST(TraceRequests, ALateOrForeignAnswerIsIgnored) {
  TraceRequests t(1, 2, 1000);
  reports(t);
  const auto sent = sendAll(t, 0);
  t.expire(1000);
  EXPECT_FALSE(t.answered(sent[0].sequence, Answer::TimeExceeded, 1, 1500)) << "after its time-out";
  EXPECT_FALSE(t.answered(999, Answer::TimeExceeded, 1, 1500)) << "no such request";
  EXPECT_EQ(reports(t), "H1:0@0 S2 H2:0@0 F2");
}

TEST(TraceRequests, AnUnreachableMessageEndsTheWaitWithoutAnAnswer) {
  TraceRequests t(2, 1, kSecond);
  reports(t);
  const auto sent = sendAll(t, 0);
  EXPECT_TRUE(t.answered(sent[0].sequence, Answer::Unreachable, 4, 100));
  EXPECT_TRUE(t.answered(sent[1].sequence, Answer::TimeExceeded, 5, 2000));
  EXPECT_EQ(reports(t), "H1:2@5 F1");
}

TEST(TraceRequests, AFailedSendEndsTheTraceWhereTheOneAtATimeTraceWouldHaveFailed) {
  TraceRequests t(3, 30, kSecond);
  EXPECT_EQ(reports(t), "S1");
  for (int i = 0; i < 4; ++i) t.sent(0);
  t.sendFailed(10051);
  EXPECT_FALSE(t.nextToSend()) << "nothing goes out after a failed send";
  EXPECT_EQ(reports(t), "");
  t.expire(kSecond);
  EXPECT_EQ(reports(t), "H1:0@0 S2 E10051") << "hop 2 is started and never reported";
  EXPECT_TRUE(t.ended());
}

TEST(TraceRequests, AFirstSendThatFailsEndsAfterTheFirstHopStart) {
  TraceRequests t(3, 30, kSecond);
  EXPECT_EQ(reports(t), "S1");
  t.sendFailed(24);
  EXPECT_EQ(reports(t), "E24");
}

TEST(TraceRequests, MoreRequestsPerHopThanTheWindowStillMoveOn) {
  TraceRequests t(40, 2, kSecond);
  reports(t);
  std::string all;
  for (std::uint64_t now = 0; !t.ended() && now < 100; ++now) {
    for (const auto& r : sendAll(t, now))
      t.answered(r.sequence, r.ttl == 2 ? Answer::Reply : Answer::TimeExceeded, 1, now);
    const std::string text = reports(t);
    if (!text.empty()) all += (all.empty() ? "" : " ") + text;
  }
  EXPECT_EQ(all, "H1:0@1 S2 H2:0@1 F2");
}

TEST(TraceRequests, SequenceNumbersAreNeverZeroAndNeverRepeatWithinTheWindow) {
  TraceRequests t(255, 255, kSecond);
  reports(t);
  std::vector<std::uint16_t> inFlight;
  for (int round = 0; round < 5000 && !t.ended(); ++round) {
    for (const auto& r : sendAll(t, 0)) {
      EXPECT_NE(r.sequence, 0);
      inFlight.push_back(r.sequence);
    }
    std::sort(inFlight.begin(), inFlight.end());
    ASSERT_EQ(std::adjacent_find(inFlight.begin(), inFlight.end()), inFlight.end()) << "round " << round;
    for (auto s : inFlight) t.answered(s, Answer::TimeExceeded, 1, 0);
    inFlight.clear();
    reports(t);
  }
}

}  // namespace
